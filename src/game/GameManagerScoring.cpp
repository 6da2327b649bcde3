// GameManager: answers and gems counted and shown, the gem panel, the game summary and the two
// identity reports.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>
#include <utility>

#include "foundation/GlobalVariables.h"
#include "foundation/ObjectNames.h"
#include "foundation/Shared.h"
#include "foundation/Utils.h"
#include "game/GameEvents.h"
#include "game/GameManager.h"
#include "game/GameTimer.h"
#include "link/Messaging.h"
#include "localization/LocalizationManager.h"
#include "platform/engine/Engine.h"
#include "reporting/Reporting.h"

namespace velquin {

using platform::Engine;

namespace {

/// The label of the shown widget `name`, or of its first descendant that has one.
platform::Label* FindLabel(const char* name)
{
    // Null both when no widget of that name is found and when it has no label, so callers test the
    // result before they write to it.
    platform::GameObject* object = Engine::Get().Find(name);
    return object ? object->GetComponentInChildren<platform::Label>() : nullptr;
}

// Marks a button through the border of its panel, 10 wide when on and 0 when off. A button without
// a panel stays as it is.
void SetHighlight(const platform::Ref<platform::Button>& button, bool on)
{
    if (!button)
        return;
    if (auto* panel = button->Object().GetComponent<platform::Panel>())
        panel->borderWidth = on ? 10.0f : 0.0f;
}

void SetInteractable(const platform::Ref<platform::Button>& button, bool interactable)
{
    if (button)
        button->interactable = interactable;
}

} // namespace

// Counts the answer of a round once. scoreUpdated turns further calls away until it is cleared, so
// a repeated event cannot add the same answer twice.
void GameManager::UpdateScore()
{
    if (scoreUpdated)
        return;
    scoreUpdated = true;
    if (GlobalVariables::childWasCorrect) {
        // A count still under way would write its next step over the total set here.
        StopRoutine("CountGemsUp");
        platform::SetLabelText(gems, std::to_string(GlobalVariables::totalGems));
        GlobalVariables::numberCorrect += 1;
        platform::SetLabelText(numberCorrect, std::to_string(GlobalVariables::numberCorrect));
    } else {
        GlobalVariables::numberIncorrect += 1;
        platform::SetLabelText(numberIncorrect, std::to_string(GlobalVariables::numberIncorrect));
    }
    // Raised after the counters have changed, so a listener that reads them finds this answer
    // included.
    GameEvents::RoundAnswered(GlobalVariables::childWasCorrect);
}

// Writes the three labels from the global counters without changing the counters, so those have to
// be up to date before the call.
void GameManager::RefreshScore()
{
    StopRoutine("CountGemsUp"); // the glass's figure replaces a count under way
    platform::SetLabelText(gems, std::to_string(GlobalVariables::totalGems));
    platform::SetLabelText(numberCorrect, std::to_string(GlobalVariables::numberCorrect));
    platform::SetLabelText(numberIncorrect, std::to_string(GlobalVariables::numberIncorrect));
}

void GameManager::ResetStats()
{
    GlobalVariables::totalGems = 0;
    GlobalVariables::numberCorrect = 0;
    GlobalVariables::numberIncorrect = 0;
    GlobalVariables::time = 0.0f;
    GlobalVariables::roundNumber = 0;
    // The labels are drawn from the globals, so this comes after they are zeroed.
    RefreshScore();
    // Passing 0 asks the timer for its full limit and not for an empty clock. The timer is left
    // paused, so a new game still has to resume it.
    if (GAME_TIMELIMIT_ACTIVE)
        if (GameTimer* timer = Timer())
            timer->ResetCountDown(0);
}

// ---------------------------------------------------------------------------------------------
// Gem panel

void GameManager::ChangeToGemScreen()
{
    // Stays disabled until CloseGemScreen, so the panel cannot be opened twice. A second pass
    // would clear the remembered list and lose what the round was showing.
    SetInteractable(gemsButton, false);
    // Remember what the round shows, so that the way back can show it again.
    m_hiddenByGemScreen.clear();
    // Tests the object's own switch, not its visibility: a child that is on under a hidden parent
    // is remembered too.
    auto remember = [this](platform::GameObject& object) {
        if (object.ActiveSelf())
            m_hiddenByGemScreen.push_back(object.GetRef());
    };
    // Direct children only. Deeper objects keep their own state and come back with their parent.
    for (const platform::ObjectRef* panel : { &HUD, &promptScreen, &incorrectScreen, &makeFaceScreen })
        if (*panel)
            for (const auto& child : (*panel)->Children())
                remember(*child);
    // These are remembered as objects in their own right, because bringing back the children of a
    // hidden screen would not show the screen itself.
    for (const platform::ObjectRef* object :
         { &makeFaceScreen, &gameSummaryScreen, &incorrectScreen, &checkmarkObject, &emoticonObject })
        if (*object)
            remember(**object);

    // The list has to be complete by now: an object switched off here would no longer pass the
    // ActiveSelf test and would stay hidden after the panel closes.
    ClearScreen();
    RestorePrompts();
    // First what the child did well, then the gem: the gems wait for the choice.
    m_strChosenFeedback.clear();
    // clickOnFeedback enables these again once one of the three phrases is chosen.
    for (const auto& button : gemAwardButtons)
        SetInteractable(button, false);
    if (gemChooseFirst)
        gemChooseFirst->SetActive(true);
    if (gemScreen)
        gemScreen->SetActive(true);
}

// Undoes ChangeToGemScreen: hides the panel, shows the remembered objects again and frees the gems
// button. With an empty list it only does the first and the last.
void GameManager::CloseGemScreen()
{
    if (gemScreen)
        gemScreen->SetActive(false);
    // An entry whose object is gone is skipped. So is the gem panel itself, which could be on the
    // list as a child of one of the screens and would otherwise open again here.
    for (const auto& ref : m_hiddenByGemScreen)
        if (platform::GameObject* object = ref.Get(); object && object != gemScreen.Get()) {
            object->SetActive(true);
            // Opening the panel faded some of them out; the round shows them whole again.
            if (object->Opacity() < 1.0f)
                Engine::Get().FadeIn(*object, 0.3);
        }
    m_hiddenByGemScreen.clear();
    SetInteractable(gemsButton, true);
}

// Puts the three phrases back to unchosen and selectable, which undoes the locking done by
// clickOnFeedback.
void GameManager::RestorePrompts()
{
    for (const auto* button : { &feedbackPrompt1, &feedbackPrompt2, &feedbackPrompt3 }) {
        SetHighlight(*button, false);
        SetInteractable(*button, true);
    }
}

// One handler serves all three phrases and tells them apart by the name of the selected control,
// so renaming those objects breaks the choice. A control with another name changes nothing.
void GameManager::clickOnFeedback()
{
    platform::GameObject* selected = Engine::Get().SelectedControl().Get();
    if (!selected)
        return;
    const std::string& name = selected->Name();
    if (name == "Feedback1" || name == "Feedback2" || name == "Feedback3") {
        // Keeps the text as shown, already in the adult's language, for the award note. Without a
        // label the text stays as it was, which is empty after the panel opens.
        if (const auto* label = selected->GetComponentInChildren<platform::Label>())
            m_strChosenFeedback = label->text;
        for (const auto& button : gemAwardButtons)
            SetInteractable(button, true);
        if (gemChooseFirst)
            gemChooseFirst->SetActive(false);
    }
    // The two phrases not chosen are locked, so the choice stands until RestorePrompts runs.
    if (name == "Feedback1") {
        SetInteractable(feedbackPrompt2, false);
        SetInteractable(feedbackPrompt3, false);
    } else if (name == "Feedback2") {
        SetInteractable(feedbackPrompt1, false);
        SetInteractable(feedbackPrompt3, false);
    } else if (name == "Feedback3") {
        SetInteractable(feedbackPrompt2, false);
        SetInteractable(feedbackPrompt1, false);
    }
}

// Awards gemsEarnedBonus gems; the type does not change the number, it only goes into the trace,
// the message and the report. The stored total changes at once and only the label lags behind.
// With 5 gems and a bonus of 3, the total is 8 straight away while the label counts from 5 to 8.
void GameManager::ClickOnGemButton(int gemType)
{
    const std::int32_t before = GlobalVariables::totalGems;
    GlobalVariables::totalGems += gemsEarnedBonus;
    // The counter counts up to the new total where the adult sees it; without a running
    // screen (or a gem label) the total is shown at once.
    StopRoutine("CountGemsUp");
    // A bonus of zero leaves nothing to count, so the label is simply written.
    if (gems && gemsEarnedBonus > 0)
        StartRoutine("CountGemsUp", CountGemsUp(before, GlobalVariables::totalGems));
    else
        platform::SetLabelText(gems, std::to_string(GlobalVariables::totalGems));
    if (gemAwardNote) {
        if (platform::GameObject* text = gemAwardNote->FindChild("Text"))
            platform::SetLabelText(text->GetRef(), GemAwardText(childName, gemsEarnedBonus));
        // The reason line is hidden when no phrase was chosen, so that the note shows no blank
        // line.
        if (platform::GameObject* reason = gemAwardNote->FindChild("Reason")) {
            platform::SetLabelText(reason->GetRef(), m_strChosenFeedback);
            reason->SetActive(!m_strChosenFeedback.empty());
        }
        gemAwardNote->SetActive(true);
        // Without this, the timer of an earlier award could hide the new note before its time is
        // up.
        CancelInvoke("HideGemAwardNote");
        // The callback holds its own copy of the reference and tests it, since the note may be
        // gone when the time is up.
        Invoke("HideGemAwardNote", GEM_NOTE_SECS, [note = gemAwardNote] {
            if (note)
                note->SetActive(false);
        });
    }
    Shared::OptionalTrace(m_bLocalTraceFlag, "clickOnGemButton()--type=" + std::to_string(gemType) + ", bonus=" +
                                                 std::to_string(gemsEarnedBonus) + ", total=" +
                                                 std::to_string(GlobalVariables::totalGems));
    // Type and bonus follow the prefix without a separator: type 2 with a bonus of 3 ends in 23.
    Messaging::SendBluetoothMessage(std::string(Shared::GemIs) + std::to_string(gemType) +
                                    std::to_string(gemsEarnedBonus));
    GameEvents::GemsChanged();
    // The report runs as a routine beside the game, so the click does not wait for it. An invalid
    // routine means there is nothing to start.
    if (auto routine = Reporting::SendGemAwardEventReport(gemsEarnedBonus, std::to_string(gemType),
                                                          GlobalVariables::roundNumber, nullptr);
        routine.Valid())
        StartRoutine(std::move(routine));
}

// Works from elapsed time and not from a frame count, so it takes equally long at any frame rate.
// Halfway from 10 to 15 the value is 12.5, and lround shows 13. UpdateScore, RefreshScore and a
// new award stop it by name before they touch the label.
platform::Routine GameManager::CountGemsUp(std::int32_t from, std::int32_t to)
{
    const double start = Engine::Get().Time();
    for (;;) {
        // Capped at 1, so a late frame cannot overshoot and the last figure written is exactly the
        // target.
        const double part = std::min(1.0, (Engine::Get().Time() - start) / GEM_COUNT_UP_SECS);
        const auto shown = static_cast<std::int32_t>(std::lround(from + (to - from) * part));
        platform::SetLabelText(gems, std::to_string(shown));
        if (part >= 1.0)
            co_return;
        co_await platform::NextFrame();
    }
}

// Fills the name and the number into the localized sentence. With the default text, an empty name
// and 3 gems give "Your child gets 3 gems!".
std::string GameManager::GemAwardText(const std::string& childName, std::int32_t gems)
{
    std::string text = LocalizationManager::Localized("game_gems_awarded", "%n gets %s gems!");
    const std::string name =
        childName.empty() ? LocalizationManager::Localized("game_gems_your_child", "Your child") : childName;
    // A translation may leave a placeholder out or put it elsewhere. The test matters because
    // replace throws when given npos as its position.
    if (const auto at = text.find("%n"); at != std::string::npos)
        text.replace(at, 2, name);
    if (const auto at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, std::to_string(gems));
    return text;
}

// ---------------------------------------------------------------------------------------------
// Summary

void GameManager::ShowGameSummaryCore()
{
    Shared::OptionalTrace(m_bLocalTraceFlag, "ShowGameSummaryCore()");
    Shared::OptionalTrace(m_bLocalTraceFlag,
                          "gameSummaryScreen name ==" + (gameSummaryScreen ? gameSummaryScreen->Name() : std::string()));
    // Ends the link watch as well: LinkWatchStep ignores changes of the link once the game is
    // over, unless a restart waits for the glass. That is why the restart flag is cleared along
    // with it.
    m_bGameOver = true;
    m_bRestartWhenBack = false;
    CancelInvoke("NextRound"); // a restart asked for just before
    // Delayed calls outlive the screen that asked for them; one left pending could carry on with a
    // round behind the summary.
    CancelInvoke("SendEmotion");
    CancelInvoke("NextRoundCountdown");
    StopPendingRound();
    Messaging::SendBluetoothMessage(Shared::Quit);
    if (GameTimer* timer = Timer())
        timer->PauseCountDown();
    if (quitScreen)
        quitScreen->SetActive(false);
    // The summary says why the game ended; a link-lost panel over it would not.
    StopRoutine("WaitForReconnection");
    if (bluetoothLostObject)
        bluetoothLostObject->SetActive(false);
    if (quitButton)
        if (auto* button = quitButton->GetComponent<platform::Button>())
            button->interactable = true;
    if (gameSummaryScreen)
        Engine::Get().FadeIn(*gameSummaryScreen, 0.7);
    // Comes after the summary is brought up, because FindLabel looks for widgets that are shown.
    SetGameStats();
    // Reads gameEnd, which ShowSummaryFor sets before it calls this method.
    GameEvents::GameEnded(HistoryEnding(gameEnd));
}

/// How the game's record names an ending: a lost link counts as the glass's.
GameEnding GameManager::HistoryEnding(GameEnd end)
{
    // None has no ending of its own in the record and is written as TimeUp, the value after the
    // switch.
    switch (end) {
    case GameEnd::ParentEnded:
        return GameEnding::ParentEnded;
    case GameEnd::GlassEnded:
    case GameEnd::LinkLost:
        return GameEnding::GlassEnded;
    case GameEnd::None:
    case GameEnd::TimeUp:
        break;
    }
    return GameEnding::TimeUp;
}

// The way in for each kind of ending. The reason is stored first, since both the reason line on
// the summary and the game's record are taken from gameEnd.
void GameManager::ShowSummaryFor(GameEnd end)
{
    gameEnd = end;
    ShowGameSummaryCore();
    // The exit text is only ever hidden here; when the glass ended the game it keeps the state it
    // had.
    if (end != GameEnd::GlassEnded && exitTextForIos)
        exitTextForIos->SetActive(false);
}

// GameTimer::Update calls this when the clock reaches zero and the extra minute has already been
// offered.
void GameManager::ShowGameSummary()
{
    ShowSummaryFor(GameEnd::TimeUp);
    Shared::OptionalTrace(m_bLocalTraceFlag, "ShowGameSummary()");
}

void GameManager::ShowGameSummaryDisconnnected()
{
    ShowSummaryFor(GameEnd::GlassEnded);
    Shared::OptionalTrace(m_bLocalTraceFlag, "ShowGameSummaryDisconnnected() Android");
}

// Fills the summary from the global counters and gameEnd. It changes neither, so
// EndGameAfterLinkLost can call it again to show the same game's figures. A layout without one of
// the widgets just goes without that line.
void GameManager::SetGameStats()
{
    platform::Label* totalTime = FindLabel(ObjectNames::TotalTime);
    platform::Label* totalGems = FindLabel(ObjectNames::TotalGems);
    platform::Label* accuracy = FindLabel(ObjectNames::Accuracy);
    platform::Label* correct = FindLabel(ObjectNames::CorrectCounter);
    platform::Label* incorrect = FindLabel(ObjectNames::IncorrectCounter);
    platform::Label* title = FindLabel(ObjectNames::SummaryTitle);
    platform::Label* reason = FindLabel(ObjectNames::EndReason);

    if (totalGems)
        totalGems->SetText(LocalizationManager::Localized("game_summary_gem_label", "Total Gems: ") +
                           std::to_string(GlobalVariables::totalGems));
    if (totalTime)
        totalTime->SetText(LocalizationManager::Localized("game_summary_time_label", "Total Time: ") + TimeText(GlobalVariables::time));
    if (correct)
        correct->SetText(std::to_string(GlobalVariables::numberCorrect));
    if (incorrect)
        incorrect->SetText(std::to_string(GlobalVariables::numberIncorrect));
    // A game without an answer was not a great one: the title says what happened.
    if (title)
        title->SetText(GlobalVariables::numberCorrect + GlobalVariables::numberIncorrect > 0
                           ? LocalizationManager::Localized("game_summary_title", "Great game!")
                           : LocalizationManager::Localized("game_summary_title_empty", "No answers this game"));
    // Written even when the reason is empty, so that no text from an earlier game remains.
    if (reason)
        reason->SetText(EndReasonText(gameEnd));
    if (accuracy)
        accuracy->SetText(LocalizationManager::Localized("game_summary_accuracy_label", "Accuracy: ") +
                          AccuracyText(GlobalVariables::numberCorrect, GlobalVariables::numberIncorrect));
}

// The share of correct answers as text: 2 correct and 1 incorrect give 66.7%, 3 and 1 give 75%.
// Without answers it is a dash.
std::string GameManager::AccuracyText(std::int32_t nCorrect, std::int32_t nIncorrect)
{
    // 0 % would say the child got everything wrong; with no answer there is nothing to measure.
    if (static_cast<std::int64_t>(nCorrect) + nIncorrect < 1)
        return "\u2013";
    return GeneralNumber(Accuracy(nCorrect, nIncorrect)) + "%";
}

std::string GameManager::EndReasonText(GameEnd end)
{
    switch (end) {
    case GameEnd::None:
        break;
    case GameEnd::TimeUp:
        return LocalizationManager::Localized("game_end_reason_time", "Time ran out.");
    case GameEnd::GlassEnded:
        return LocalizationManager::Localized("game_end_reason_glass", "The glass ended the game.");
    case GameEnd::ParentEnded:
        return LocalizationManager::Localized("game_end_reason_parent", "You ended the game.");
    case GameEnd::LinkLost:
        return LocalizationManager::Localized("game_end_reason_link", "The glass lost its connection.");
    }
    return {};
}

// Percentage rounded to one decimal by scaling with ten: 2 of 3 is 66.667, becomes 666.67, rounds
// to 667 and returns 66.7. Without answers it returns 0 and does not divide.
float GameManager::Accuracy(std::int32_t nCorrect, std::int32_t nIncorrect)
{
    // Added in 64 bits, so that two large counters cannot overflow.
    const std::int64_t n = static_cast<std::int64_t>(nCorrect) + nIncorrect;
    float a = 0.0f;
    if (n >= 1)
        a = static_cast<float>(nCorrect) / static_cast<float>(n) * 100.0f;
    // Halves go to the even neighbour (the default rounding mode).
    return std::nearbyint(a * 10.0f) / 10.0f;
}

std::string GameManager::GeneralNumber(float value)
{
    char buffer[32];
    // Gives the shortest text that reads back as the same float, with a point as decimal sign in
    // every locale and no trailing zeros. It writes no terminator, so the string is built from the
    // end pointer.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general);
    if (result.ec != std::errc())
        return "0";
    return std::string(buffer, result.ptr);
}

std::string GameManager::TimeText(float seconds)
{
    // Whole seconds first, so that 119.6 s reads 2:00 and never 1:60.
    const double whole = std::nearbyint(std::max(0.0, static_cast<double>(seconds)));
    const auto total = static_cast<std::int64_t>(whole);
    // The seconds are padded to two digits: 65.4 s becomes 65 and reads 1:05.
    std::string s = std::to_string(total % 60);
    if (s.size() < 2)
        s.insert(0, "0");
    return std::to_string(total / 60) + ":" + s;
}

// ---------------------------------------------------------------------------------------------
// Identity reports

void GameManager::ReportSessionUser()
{
    // The manager is needed to run the routine, so without one no report is made.
    if (!instance)
        return;
    if (auto routine = Reporting::SendSessionUser(Utils::SessionId(), Utils::CurrentUserId); routine.Valid())
        instance->StartRoutine(std::move(routine));
}

void GameManager::ReportGlassDeviceUser()
{
    if (!instance)
        return;
    // Follows the same path as ReportSessionUser, with the glass's id in place of the session's.
    if (auto routine = Reporting::SendGlassDeviceUser(Utils::GlassId, Utils::CurrentUserId); routine.Valid())
        instance->StartRoutine(std::move(routine));
}

} // namespace velquin
