/*
 * Drives the game screen by polling. Update runs a fixed row of steps each frame; a step compares
 * the mailbox ParentAppResult, or a simulated message, with its value, checks which panels are
 * shown and then changes the panels. A round runs from MakeAFaceStep through the face and answer
 * steps to SelectPrompt; the next-round button then leads to PrepareNextRound, which puts the
 * make-a-face request back into the mailbox. Link events come in through the listener set in
 * Awake. Delayed work runs under names such as "EnableNextButton", and whoever changes the state
 * must cancel the names that no longer fit.
 */
#include "game/GameManager.h"

#include <charconv>
#include <cmath>
#include <string_view>
#include <system_error>

#include "foundation/GlobalVariables.h"
#include "foundation/ObjectNames.h"
#include "foundation/Shared.h"
#include "foundation/Utils.h"
#include "game/ChidIncorrectScreen.h"
#include "game/GameEvents.h"
#include "game/GameTimer.h"
#include "game/MakeAFaceScreen.h"
#include "game/SendEmotionToGlass.h"
#include "game/ShowPromptScreen.h"
#include "link/Messaging.h"
#include "localization/LocalizationManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/StaticReset.h"
#include "platform/media/Media.h"

namespace velquin {

using platform::Engine;
using platform::GameObject;

bool GameManager::SHOULD_COOLDOWN_NEXT_ROUND = true;
std::int32_t GameManager::NEXT_ROUND_COOLDOWN_SECS = 20;
bool GameManager::GAME_TIMELIMIT_ACTIVE = true;
bool GameManager::HR_DISPLAY_SHOWN = false;
std::string GameManager::SKIP_ROUND_TEXT = "SKIP ROUND";
std::string GameManager::NEXT_ROUND_TEXT = "NEXT ROUND";
std::string GameManager::NEXT_ROUND_WITH_TIMER_TEXT = "NEXT ROUND (%s)";
bool GameManager::m_bLocalTraceFlag = false;
platform::Ref<GameManager> GameManager::instance;

namespace {

// These values repeat the definitions above, so a changed default must be changed in both places.
platform::StaticReset s_reset([] {
    GameManager::SHOULD_COOLDOWN_NEXT_ROUND = true;
    GameManager::NEXT_ROUND_COOLDOWN_SECS = 20;
    GameManager::GAME_TIMELIMIT_ACTIVE = true;
    GameManager::HR_DISPLAY_SHOWN = false;
    GameManager::SKIP_ROUND_TEXT = "SKIP ROUND";
    GameManager::NEXT_ROUND_TEXT = "NEXT ROUND";
    GameManager::NEXT_ROUND_WITH_TIMER_TEXT = "NEXT ROUND (%s)";
    GameManager::m_bLocalTraceFlag = false;
    GameManager::instance = {};
});

constexpr platform::Color kWhite { 1, 1, 1, 1 };
constexpr platform::Color kCyan = GameManager::RECOGNISED_BACKGROUND;

bool Shown(const platform::ObjectRef& object) { return object && object->ActiveInHierarchy(); }

void Show(const platform::ObjectRef& object)
{
    if (object)
        object->SetActive(true);
}

void Hide(const platform::ObjectRef& object)
{
    if (object)
        object->SetActive(false);
}

void FadeIn(const platform::ObjectRef& object, double seconds)
{
    if (object)
        Engine::Get().FadeIn(*object, seconds);
}

void FadeOut(const platform::ObjectRef& object, double seconds)
{
    if (object)
        Engine::Get().FadeOut(*object, seconds);
}

void SetImageColor(const platform::ObjectRef& object, platform::Color color)
{
    if (object)
        if (auto* image = object->GetComponent<platform::Image>())
            image->color = color;
}

/// Hides every child of `parent` except those named in `keep` (and the first when `keepFirst`).
void HideChildrenExcept(const platform::ObjectRef& parent, bool keepFirst, std::initializer_list<std::string_view> keep)
{
    if (!parent)
        return;
    const auto& children = parent->Children();
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (keepFirst && i == 0)
            continue;
        bool kept = false;
        for (std::string_view name : keep)
            kept = kept || children[i]->Name() == name;
        if (!kept)
            children[i]->SetActive(false);
    }
}

void Send(const std::string& line) { Messaging::SendBluetoothMessage(line); }

} // namespace

// ---------------------------------------------------------------------------------------------
// Start and the frame

void GameManager::Awake()
{
    instance = GetRef<GameManager>();
    // Captures a Ref instead of `this`: an event that comes after the component has gone finds
    // null and is dropped.
    m_linkListener = Messaging::ListenForGame([self = GetRef<GameManager>()](Messaging::GameEvent event) {
        GameManager* game = self.Get();
        if (!game)
            return;
        switch (event) {
        case Messaging::GameEvent::CountersChanged:
            game->RefreshScore();
            GameEvents::GemsChanged();
            break;
        case Messaging::GameEvent::SessionIdentified:
            ReportSessionUser();
            break;
        case Messaging::GameEvent::GlassIdentified:
            ReportGlassDeviceUser();
            break;
        case Messaging::GameEvent::GlassLeft:
            // A game that has ended already keeps its summary and the reason it gave.
            if (game->m_bGameOver)
                Shared::AlwaysTrace("GM: the glass left after the game had ended");
            else
                game->ShowGameSummaryDisconnnected();
            break;
        }
    });
}

void GameManager::Start()
{
    instance = GetRef<GameManager>();
    // Gives an empty Ref for a missing panel or one without a label, so each later use has to test
    // it.
    auto labelOf = [](const platform::ObjectRef& object) -> platform::Ref<platform::Label> {
        if (!object)
            return {};
        auto* label = object->GetComponentInChildren<platform::Label>();
        return label ? label->GetRef<platform::Label>() : platform::Ref<platform::Label> {};
    };
    gems = labelOf(gemCounter);
    numberCorrect = labelOf(correctCounter);
    numberIncorrect = labelOf(incorrectCounter);
    RefreshScore();
    makeAFaceText = labelOf(makeAFace);
    Hide(exitTextForIos);

    // The mailbox outlives screens: a make-a-face request left by an earlier game screen would
    // open a round behind the welcome panel, showing the old round's picture.
    if (ParentAppMessageHandler::ParentAppResult == Shared::MakeFaceScreen)
        ParentAppMessageHandler::ParentAppResult = Shared::Other;

    m_bLinkUp = Messaging::ServerConnectedToClient();
    InvokeRepeating("CheckDeviceConnected", 0.0, 5.0, [this] { CheckDeviceConnected(); });
}

void GameManager::OnDestroy()
{
    m_linkListener.Cancel();
    // Cleared only when it still points here: a newer game screen may have put itself in before
    // this one is destroyed.
    if (instance.Get() == this)
        instance = {};
}

void GameManager::Update()
{
    GlobalVariables::time += static_cast<float>(Engine::Get().DeltaTime());
    // Order matters, because each step sees the mailbox as the earlier ones left it.
    // EmotionConfirmedStep, for one, writes "Other", so the answer steps of the same frame find
    // nothing to do.
    MakeAFaceStep();
    FaceDetectedStep();
    EmotionConfirmedStep();
    CorrectAnswerStep();
    FaceLostStep();
    IncorrectAnswerStep();
    LinkWatchStep();
    LinkLostStep();
    LinkBackStep();
    HeartRateStep();
    ConnectedStep();
}

void GameManager::Consume(const char* strNewResult)
{
    // Replaces the value a step has acted on, or the step could run again next frame. The
    // simulated message goes with it, since the steps accept either source.
    ParentAppMessageHandler::ParentAppResult = strNewResult;
    if (debug)
        ParentAppDebugMessage = Message::OTHER;
}

void GameManager::MakeAFaceStep()
{
    const std::string& R = ParentAppMessageHandler::ParentAppResult;
    // The request stays in the mailbox while the round is open, and the visible makeAFace panel is
    // what keeps it from opening another round every frame. Without a chosen target emotion it
    // waits.
    if (!((R == Shared::MakeFaceScreen || Simulated(Message::MAKE_A_FACE)) && !Shown(makeAFace) &&
          GlobalVariables::targetEmotionSet))
        return;
    // No round opens (and starts the clock) behind the link-lost panel: it waits for the glass.
    if (Shown(bluetoothLostObject))
        return;

    // Looked up for each round, so a change of language can reach the button with the next one.
    SKIP_ROUND_TEXT = LocalizationManager::Localized("skip_round_text", "SKIP ROUND");
    NEXT_ROUND_TEXT = LocalizationManager::Localized("next_round_text", "NEXT ROUND");
    NEXT_ROUND_WITH_TIMER_TEXT = LocalizationManager::Localized("next_round_timed", "NEXT ROUND (%s)");

    GlobalVariables::currentScreen = Shared::MakeFaceScreen;

    Show(makeFaceScreen);
    Show(makeAFace);
    if (makeFaceScreen)
        if (auto* screen = makeFaceScreen->GetComponent<MakeAFaceScreen>())
            screen->generateEmoticon();
    FadeIn(emoticonObject, 0.7);
    FadeIn(makeAFace, 0.7);

    GlobalVariables::roundRestarted = true;

    if (SHOULD_COOLDOWN_NEXT_ROUND) {
        SetNextRoundLabel(SKIP_ROUND_TEXT);
        ChooseNextRoundImage(2);
    } else {
        SetNextRoundLabel("");
        ChooseNextRoundImage(0);
    }
    // Locked for five seconds, then open as a skip button, unless a detected face cancels the
    // timer first.
    SetNextRoundInteractable(false);
    Show(nextRoundButtonObject);
    Invoke("EnableNextButton", 5.0, [this] { EnableNextButton(); });

    SetGemsInteractable(false);
    Show(gemsButtonObject);
    Show(gemCounter);
    Show(correctCounter);
    Show(incorrectCounter);
    if (hrDisplay)
        hrDisplay->SetActive(HR_DISPLAY_SHOWN);
    if (gameTimerObject)
        gameTimerObject->SetActive(GAME_TIMELIMIT_ACTIVE);
    Hide(cursor);

    scoreUpdated = false;
    // Makes the next press of the button a skip again and lets SelectPrompt run once for this
    // round.
    promptShown = false;
    // Raised before the event, because GameEvents::Tell copies the counter: after round 3,
    // listeners hear of round 4.
    GlobalVariables::roundNumber += 1;
    GameEvents::RoundOpened(GlobalVariables::correctEmotion);

    if (GAME_TIMELIMIT_ACTIVE)
        if (GameTimer* timer = Timer())
            timer->ResumeCountDown();
}

void GameManager::FaceDetectedStep()
{
    // The value isn't consumed, so this step runs every frame until another message replaces it.
    // What it does must bear repeating, which is why CrossFadeCursor leaves a running fade alone.
    if (!(ParentAppMessageHandler::ParentAppResult == Shared::FaceDetected || Simulated(Message::FACE_DETECTED)))
        return;
    Shared::OptionalTrace(m_bLocalTraceFlag, "ParentAppResult == Shared.FaceDetected");
    GlobalVariables::faceDetected = true;
    SetImageColor(background, kWhite);
    Show(cursor);
    // While the flag is set, a later face does not bring back the legend that SelectPrompt has
    // hidden.
    if (!m_bLegendShown && ringLegend) {
        m_bLegendShown = true;
        Show(ringLegend);
    }
    CrossFadeCursor(faceDetectedColor);
    ChooseCursorImage(0);
    // With a face in view the round can't be skipped: the pending unlock goes and the button is
    // locked.
    CancelInvoke("EnableNextButton");
    SetNextRoundInteractable(false);
}

void GameManager::EmotionConfirmedStep()
{
    // A confirmation counts only with a target chosen and its picture on the screen, so one that
    // arrives after the picture has gone changes nothing.
    if (!((ParentAppMessageHandler::ParentAppResult == Shared::EmotionConfirmed ||
           Simulated(Message::TARGET_EMOTION_CONFIRMED)) &&
          GlobalVariables::targetEmotionSet && Shown(emoticonObject)))
        return;
    CrossFadeCursor(emotionOnColor);
    ChooseCursorImage(1);
    // The waiting panel marks the first confirmation of a round. Repeated ones find it shown and
    // skip the vibration and the colour change.
    if (!Shown(awaitingResponseObject)) {
        Show(awaitingResponseObject);
        Invoke("Vibrate", 0.0, [this] { Vibrate(); });
        SetImageColor(background, kCyan);
    }
    Consume(Shared::Other);
    Hide(makeAFace);
    GlobalVariables::selectionMode = true;
    CancelInvoke("EnableNextButton");
    SetNextRoundInteractable(false);
}

void GameManager::CorrectAnswerStep()
{
    // currentScreen stops a repeated "Correct answer" from counting twice; MakeAFaceStep sets it
    // back when the next round opens.
    if (!((ParentAppMessageHandler::ParentAppResult == Shared::CorrectAnswer || Simulated(Message::CHILD_CORRECT)) &&
          GlobalVariables::targetEmotionSet && Shown(emoticonObject) &&
          GlobalVariables::currentScreen != "Show Right Answer"))
        return;
    GlobalVariables::childWasCorrect = true;
    GlobalVariables::currentScreen = "Show Right Answer";
    Consume(Shared::Other);
    UpdateScore();
    CrossFadeCursor(correctColor);
    ChooseCursorImage(2);
    Hide(makeAFace);
    Hide(awaitingResponseObject);
    if (checkMarkLoader)
        checkMarkLoader->Choose(1);
    FadeIn(checkmarkObject, 0.7);
    SelectPrompt();
}

void GameManager::FaceLostStep()
{
    if (!(ParentAppMessageHandler::ParentAppResult == Shared::FaceLost || Simulated(Message::FACE_LOST)))
        return;
    SetImageColor(background, kWhite);
    Hide(cursor);
    Invoke("EnableNextButton", 3.0, [this] { EnableNextButton(); });
}

void GameManager::IncorrectAnswerStep()
{
    if (!((ParentAppMessageHandler::ParentAppResult == Shared::IncorrectAnswer ||
           Simulated(Message::CHILD_INCORRECT)) &&
          GlobalVariables::targetEmotionSet && Shown(emoticonObject)))
        return;
    GlobalVariables::childWasCorrect = false;
    Hide(awaitingResponseObject);
    Hide(makeAFace);
    FadeIn(checkmarkObject, 0.7);
    if (checkMarkLoader)
        checkMarkLoader->Choose(0);
    UpdateScore();
    // Hiding the picture also closes this step's own condition, so a repeated "Incorrect answer"
    // isn't counted again.
    Hide(emoticonObject);
    Hide(cursor); // the card shows the answer; a ring left behind it would read as success
    Show(incorrectScreen);
    FadeIn(incorrectScreen, 0.7);
    Show(childCorrectObject);
    Show(childIncorrectObject);
    Consume(Shared::OptionsScreen);
    if (incorrectScreen)
        if (auto* screen = incorrectScreen->GetComponent<ChidIncorrectScreen>())
            screen->showIncorrectScreen();
    SelectPrompt();
}

void GameManager::HeartRateStep()
{
    // strOldHeartRate stays behind while the display is off, so a reading that came in meanwhile
    // appears in the first frame after it is switched on.
    if (!HR_DISPLAY_SHOWN || ParentAppMessageHandler::HeartRate == strOldHeartRate)
        return;
    strOldHeartRate = ParentAppMessageHandler::HeartRate;
    if (hrDisplay)
        if (auto* label = hrDisplay->GetComponentInChildren<platform::Label>())
            label->SetText(HeartRateDisplay(strOldHeartRate));
}

// ---------------------------------------------------------------------------------------------
// Prompt and the next-round button

void GameManager::SelectPrompt()
{
    // Both answer steps end here; the flag allows one prompt, and one countdown, per round until
    // MakeAFaceStep clears it.
    if (promptShown)
        return;
    Hide(ringLegend); // the prompt takes its place
    ShowPromptScreen::ShowPrompts();
    promptShown = true;

    GameTimer* timer = Timer();
    // Once the game clock has run out there is no countdown; the button keeps its text and opens
    // after five seconds.
    if (GAME_TIMELIMIT_ACTIVE && timer && timer->ended) {
        ChooseNextRoundImage(2);
        Invoke("EnableNextButton", 5.0, [this] { EnableNextButton(); });
        return;
    }
    if (SHOULD_COOLDOWN_NEXT_ROUND) {
        // A skip unlock still pending would open the button in the middle of the countdown.
        CancelInvoke("EnableNextButton");
        SetNextRoundLabel(CountdownLabel(NEXT_ROUND_COOLDOWN_SECS));
        ChooseNextRoundImage(2);
        // With 20, the label starts at "NEXT ROUND (20)", the first tick a second later shows 19,
        // and the twentieth reaches 0 and unlocks the button.
        nextRoundCounter = NEXT_ROUND_COOLDOWN_SECS;
        InvokeRepeating("NextRoundCountdown", 1.0, 1.0, [this] { NextRoundCountdown(); });
    } else {
        SetNextRoundLabel("");
        ChooseNextRoundImage(1);
    }
}

void GameManager::NextRoundCountdown()
{
    nextRoundCounter -= 1;
    // At or below zero, so a cooldown set to 0 ends with the first tick, which brings the counter
    // to -1.
    if (nextRoundCounter <= 0) {
        CancelInvoke("NextRoundCountdown");
        SetNextRoundLabel(NEXT_ROUND_TEXT);
        SetNextRoundInteractable(true);
    } else {
        SetNextRoundInteractable(false);
        SetNextRoundLabel(CountdownLabel(nextRoundCounter));
    }
}

void GameManager::EnableNextButton() { SetNextRoundInteractable(true); }

void GameManager::SendEmotion() { Send(GlobalVariables::emotionMessage); }

void GameManager::Vibrate()
{
    platform::Media::Current().Vibrate();
    CancelInvoke("Vibrate");
}

void GameManager::ClickOnNextRoundButton()
{
    Shared::OptionalTrace(m_bLocalTraceFlag, "ClickOnNextRoundButton");
    // The countdown goes on behind the quit panel and may unlock the button there, so the press
    // itself is refused.
    if (Shown(quitScreen))
        return;
    // Locked before anything else, so a second press can't start a second round.
    SetNextRoundInteractable(false);
    // One button, two meanings: after the prompt it moves on, before it the open round is given
    // up.
    if (promptShown)
        NextRound();
    else
        SkipRound();
}

void GameManager::NextRound()
{
    FadeOut(gameSummaryScreen, 0.5);
    HideChildrenExcept(HUD, true, { ObjectNames::MakeFaceScreen, ObjectNames::PersistentObjects, ObjectNames::VerticalLayout, ObjectNames::HorizontalLayout });
    if (promptScreen)
        for (const auto& child : promptScreen->Children()) {
            child->SetActive(false);
            Shared::OptionalTrace(m_bLocalTraceFlag, "removed prompt screen children");
        }
    for (const platform::ObjectRef* object : { &incorrectScreen, &checkmarkObject, &emoticonObject })
        if (Shown(*object))
            FadeOut(*object, 0.5);
    // The old panels fade for 0.5 seconds while this routine waits 0.7, so the new round opens on
    // a cleared screen.
    StartRoutine("PrepareNextRound", PrepareNextRound());
    SetNextRoundInteractable(false);
    SetGemsInteractable(false);
    Show(quitButton);
    GlobalVariables::emotionMessage = SendEmotionToGlass::generateEmotion();
    // MakeAFaceStep holds the round back until this is set.
    GlobalVariables::targetEmotionSet = true;
    Send(GlobalVariables::emotionMessage);
}

void GameManager::SkipRound()
{
    // Told first, while roundNumber still names the round being skipped.
    GameEvents::RoundSkipped();
    SetGemsInteractable(false);
    SetQuitInteractable(false);
    Send(Shared::SkipRound);
    GlobalVariables::emotionMessage = SendEmotionToGlass::generateEmotion();
    GlobalVariables::targetEmotionSet = true;
    FadeOut(emoticonObject, 0.5);
    FadeOut(makeAFace, 0.5);
    StartRoutine("PrepareNextRound", PrepareNextRound());
    // The glass is sent "skp:" at once and the new emotion a second later, read from
    // emotionMessage when the timer fires.
    Invoke("SendEmotion", 1.0, [this] { SendEmotion(); });
}

platform::Routine GameManager::PrepareNextRound()
{
    co_await platform::Seconds(0.7);
    Show(makeFaceScreen);
    // Must be hidden before the request goes out: MakeAFaceStep takes a shown makeAFace panel for
    // a round already open and would ignore it.
    Hide(makeAFace);
    Hide(incorrectScreen);
    Hide(checkmarkObject);
    // This write is what opens the round; MakeAFaceStep finds it in the mailbox and does the rest.
    ParentAppMessageHandler::ParentAppResult = Shared::MakeFaceScreen;
    if (debug)
        ParentAppDebugMessage = Message::MAKE_A_FACE;
    SetQuitInteractable(true);
}

// ---------------------------------------------------------------------------------------------
// Quitting and restarting

void GameManager::Quit()
{
    FadeIn(quitScreen, 0.5);
    SetQuitInteractable(false);
    CancelInvoke("EnableNextButton");
    SetNextRoundInteractable(false);
}

void GameManager::CancelQuit()
{
    FadeOut(quitScreen, 0.3);
    Hide(quitScreen);
    SetQuitInteractable(true);
    if (GAME_TIMELIMIT_ACTIVE)
        if (GameTimer* timer = Timer())
            timer->ResumeCountDown();
    // Quit cancelled the skip unlock, so it is started again here unless a countdown is still
    // going. With 7 seconds left after a prompt, NextRoundCountdown unlocks the button by itself.
    if (nextRoundCounter == 0 || !promptShown)
        Invoke("EnableNextButton", 3.0, [this] { EnableNextButton(); });
}

void GameManager::EndGame()
{
    HideChildrenExcept(HUD, true, {});
    // A round skipped less than a second ago still has its emotion waiting to be sent.
    CancelInvoke("SendEmotion");
    StopPendingRound();
    // The summary sends the one "qui:"; the link stops after it, or the connected check would
    // open a new game with the glass that is still there.
    ShowSummaryFor(GameEnd::ParentEnded);
    StopLink();
    // Lets ReInitializeGame tell a link stopped on purpose, which calls for pairing again, from a
    // glass that may come back.
    m_bLinkStopped = true;
}

void GameManager::StopPendingRound()
{
    // A round being prepared, or asked for and not yet opened, would otherwise open on the
    // cleared screen in the next frame and start the clock again.
    StopRoutine("PrepareNextRound");
    if (ParentAppMessageHandler::ParentAppResult == Shared::MakeFaceScreen)
        Consume(Shared::Other);
}

void GameManager::ReInitializeGame()
{
    // No round and no line without a glass.
    if (!GlassHere()) {
        if (m_bLinkStopped) {
            Shared::AlwaysTrace("GM.ReInitializeGame: the link was stopped; pairing again");
            platform::Screens::Load(Utils::ParentPairingScene);
            return;
        }
        Shared::AlwaysTrace("GM.ReInitializeGame: no glass; the game starts again once it is back");
        m_bRestartWhenBack = true;
        Hide(gameSummaryScreen);
        ShowLinkLostPanel();
        return;
    }
    Restart();
}

bool GameManager::GlassHere()
{
    if (Messaging::ServerConnectedToClient())
        return true;
    // Without a transport (a desktop's linux profile) only the glass-event simulator plays the
    // glass, and its link rows say whether one is there.
    return !Shared::RunningAndroid() && !Shared::RunningiOS() && GlobalVariables::deviceConnected;
}

void GameManager::Restart()
{
    // From here a glass that leaves ends a live game again; while the flag was set, the listener
    // in Awake only traced it.
    m_bGameOver = false;
    m_bRestartWhenBack = false;
    gameEnd = GameEnd::None;
    ClearScreen();
    // The glass gets "res:" now and the first emotion 0.7 seconds later, from NextRound.
    Send(Shared::RestartGame);
    ResetStats();
    SetQuitInteractable(false);
    Invoke("NextRound", 0.7, [this] {
        // The glass may have gone in the meantime: the panel waits for it.
        if (!GlassHere()) {
            m_bRestartWhenBack = true;
            // Over again until the glass is back, so that a GlassLeft event is only traced and
            // puts no summary over the panel.
            m_bGameOver = true;
            ShowLinkLostPanel();
            return;
        }
        NextRound();
    });
}

void GameManager::ClearScreen()
{
    // The prompt and incorrect-answer panels are kept here as containers; the next calls hide what
    // they hold.
    HideChildrenExcept(HUD, true,
                       { ObjectNames::WelcomeScreen, ObjectNames::HorizontalLayout, ObjectNames::VerticalLayout,
                         ObjectNames::MakeFaceScreen, ObjectNames::PersistentObjects, ObjectNames::PromptScreen,
                         ObjectNames::IncorrectScreen });
    HideChildrenExcept(promptScreen, false, {});
    HideChildrenExcept(incorrectScreen, false, {});
    HideChildrenExcept(makeFaceScreen, false, { ObjectNames::HorizontalLayout, ObjectNames::VerticalLayout });
    for (const platform::ObjectRef* object : { &incorrectScreen, &checkmarkObject, &emoticonObject })
        if (Shown(*object)) {
            Hide(*object);
            FadeOut(*object, 0.5);
        }
    Hide(makeFaceScreen);
    Hide(gameSummaryScreen);
}

// ---------------------------------------------------------------------------------------------
// Helpers

GameTimer* GameManager::Timer() const
{
    return gameTimerObject ? gameTimerObject->GetComponent<GameTimer>() : nullptr;
}

void GameManager::CrossFadeCursor(platform::Color target)
{
    if (!cursor)
        return;
    auto* image = cursor->GetComponent<platform::Image>();
    if (!image)
        return;
    // Steps that hold in the mailbox ask again every frame; restarting the same fade each frame
    // would never let it arrive. The fade lands in the first frame at or past its end, after
    // this step has run, so it is still under way while the previous frame was before the end.
    const double now = Engine::Get().Time();
    const double previousFrame = now - Engine::Get().DeltaTime();
    // A fade begun at 10.0 ends at 11.0. In a frame at 11.01 after one at 10.98 it is still left
    // alone; at 11.04 the previous frame is past the end, and a new fade begins only if the image
    // does not have the target colour.
    if (m_cursorTarget == target && (previousFrame < m_cursorFadeEnd || image->color == target))
        return;
    m_cursorTarget = target;
    m_cursorFadeEnd = now + 1.0;
    Engine::Get().CrossFadeColor(*image, target, 1.0);
}

void GameManager::ChooseCursorImage(int k)
{
    for (auto& loader : cursorLoaders)
        if (loader)
            loader->Choose(k);
}

void GameManager::SetNextRoundInteractable(bool interactable)
{
    if (nextRoundButton)
        nextRoundButton->interactable = interactable;
}

void GameManager::SetGemsInteractable(bool interactable)
{
    if (gemsButton)
        gemsButton->interactable = interactable;
}

void GameManager::SetQuitInteractable(bool interactable)
{
    if (quitButton)
        if (auto* button = quitButton->GetComponent<platform::Button>())
            button->interactable = interactable;
}

void GameManager::SetNextRoundLabel(const std::string& text)
{
    if (nextRoundBtnText)
        nextRoundBtnText->SetText(text);
}

void GameManager::ChooseNextRoundImage(int k)
{
    if (nextRoundButtonLoader)
        nextRoundButtonLoader->Choose(k);
}

std::string GameManager::HeartRateDisplay(const std::string& strHeartRate)
{
    std::string_view text { strHeartRate };
    // std::from_chars takes neither leading blanks nor a plus sign, so they are cut off first.
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number: "72bpm" stops early and gives "--". from_chars also reads
    // "inf" and "nan", which the last test turns away.
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size() || !std::isfinite(value))
        return "--";
    // Halves go to the even neighbour (the default rounding mode): 72.5 shows 72.
    const double rounded = std::nearbyint(value);
    // The limits apply after rounding: 39.5 becomes 40 and is shown, 99.5 becomes 100 and gives
    // "--".
    if (rounded < 40 || rounded > 99)
        return "--";
    return std::to_string(static_cast<int>(rounded));
}

std::string GameManager::CountdownLabel(std::int32_t seconds)
{
    std::string text = NEXT_ROUND_WITH_TIMER_TEXT;
    const std::string number = std::to_string(seconds);
    // Replaces each "%s", as a translation may have several or none. With 7, the mark at index 12
    // of "NEXT ROUND (%s)" becomes "7" and the search goes on at 13, behind the inserted digits.
    for (std::size_t at = text.find("%s"); at != std::string::npos; at = text.find("%s", at + number.size()))
        text.replace(at, 2, number);
    return text;
}

} // namespace velquin
