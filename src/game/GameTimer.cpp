/*
 * Runs the game clock in two halves that meet at gameTimeCounter. Countdown, a repeating call,
 * lowers it and cancels itself at zero; Update looks at it every frame and decides what zero
 * means. The first time that is the continue panel, after that the game manager's summary, with
 * allowContinue telling the two apart.
 */
#include "game/GameTimer.h"

#include "game/GameManager.h"

namespace velquin {

void GameTimer::Start()
{
    gameTimeLimit = GAME_TIME_LIMIT_SECS;
    gameTimeCounter = GAME_TIME_LIMIT_SECS;
}

void GameTimer::Update()
{
    if (!gameTimerText)
        return;
    ended = gameTimeCounter == 0;
    if (gameTimeCounter != 0)
        return;
    // Time is up but the adult has not answered the panel yet, so zero must not end the game.
    if (ContScreen && ContScreen->ActiveInHierarchy())
        return;
    GameManager* manager = GameManager::instance.Get();
    if (manager && manager->gameSummaryScreen && manager->gameSummaryScreen->ActiveInHierarchy())
        return;

    // Countdown cancels its call at zero but leaves paused false. Setting it here lets
    // ResumeCountDown start the clock again.
    PauseCountDown();
    if (!allowContinue) {
        if (manager)
            manager->ShowGameSummary();
        return;
    }
    allowContinue = false;
    if (ContScreen)
        ContScreen->SetActive(true);
}

void GameTimer::ResetCountDown(std::int32_t gtl)
{
    if (gtl == 0)
        gtl = gameTimeLimit;
    CancelInvoke("Countdown");
    paused = true;
    gameTimeCounter = gtl;
    UpdateUI();
}

void GameTimer::ResumeCountDown()
{
    if (!paused)
        return;
    // The first tick comes a full second after resuming.
    InvokeRepeating("Countdown", 1.0, 1.0, [this] { Countdown(); });
    paused = false;
}

void GameTimer::PauseCountDown()
{
    CancelInvoke("Countdown");
    paused = true;
}

void GameTimer::RestartCountDown()
{
    // The reset leaves paused true, without which ResumeCountDown would return at once.
    ResetCountDown(0);
    ResumeCountDown();
}

void GameTimer::Countdown()
{
    // Resumed with no time left (a round opening while time is up): stay at zero, so that the
    // time-over handling still sees it, instead of counting below zero for ever.
    if (gameTimeCounter <= 0) {
        gameTimeCounter = 0;
        CancelInvoke("Countdown");
        ended = true;
        UpdateUI();
        return;
    }
    const bool bLastSecond = gameTimeCounter == 1;
    gameTimeCounter -= 1;
    if (bLastSecond) {
        CancelInvoke("Countdown");
        ended = true;
    }
    UpdateUI();
}

void GameTimer::UpdateUI()
{
    if (gameTimerText)
        gameTimerText->SetText(Format(gameTimeCounter));
}

std::string GameTimer::Format(std::int32_t seconds)
{
    std::string text = "%m:%s";
    std::string s = std::to_string(seconds % 60);
    if (s.size() < 2)
        s.insert(0, "0");
    text.replace(text.find("%m"), 2, std::to_string(seconds / 60));
    text.replace(text.find("%s"), 2, s);
    return text;
}

} // namespace velquin
