// The controller of the game screen, on which the adult steers one game of Kelvo on the glass.
// It reads the glass-result mailbox once a frame and runs the round (make-a-face, face seen,
// target emotion recognised, answer, prompt and the next-round cool-down), skips, quits and
// restarts; it counts answers, awards gems and shows the summary; it watches the link.
//
// It receives no link lines itself (the dispatcher fills the mailbox) and sends its commands
// through Messaging. Widgets come from the screen's builder; the controller only drives them.
// The code is split by duty: GameManager.cpp (round flow), GameManagerScoring.cpp (score, gems,
// summary, identity reports), GameManagerLinkWatch.cpp (link watch).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/GameEvents.h"
#include "link/ParentAppMessageHandler.h"
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Routine.h"
#include "platform/engine/Subscription.h"
#include "platform/engine/Types.h"
#include "platform/engine/Widgets.h"

namespace velquin {

class GameTimer;

class GameManager : public platform::Component {
public:
    using Message = ParentAppMessageHandler::Message;

    /// Why a game ended, as its summary tells the adult.
    enum class GameEnd { None,
                         TimeUp,      ///< the clock ran out
                         GlassEnded,  ///< the glass said goodbye
                         ParentEnded, ///< the adult ended it from the quit panel
                         LinkLost };  ///< the adult ended it while the glass was away

    // Switches and texts. The three label texts are refreshed from the localized text store at
    // the start of each round; the values here are their defaults.
    static bool SHOULD_COOLDOWN_NEXT_ROUND;
    static std::int32_t NEXT_ROUND_COOLDOWN_SECS;
    static bool GAME_TIMELIMIT_ACTIVE;
    static bool HR_DISPLAY_SHOWN;
    static std::string SKIP_ROUND_TEXT;
    static std::string NEXT_ROUND_TEXT;
    static std::string NEXT_ROUND_WITH_TIMER_TEXT;
    static bool m_bLocalTraceFlag;

    /// The page behind the face once the glass has recognised the emotion: a cyan of the palette.
    static constexpr platform::Color RECOGNISED_BACKGROUND = platform::Color::Rgb(214, 240, 243);

    /// The live controller while the game screen is shown; empty otherwise.
    static platform::Ref<GameManager> instance;

    // Configuration of the controller (the screen's builder may override these).
    bool debug { true };
    Message ParentAppDebugMessage { Message::MAKE_A_FACE };
    platform::Color faceDetectedColor { 251.0f / 255, 193.0f / 255, 40.0f / 255, 0.4f };
    platform::Color emotionOnColor { 30.0f / 255, 136.0f / 255, 229.0f / 255, 0.5f };
    platform::Color correctColor { 56.0f / 255, 181.0f / 255, 73.0f / 255, 1.0f };
    std::int32_t gemsEarnedBonus { 10 };
    /// The playing child's name for the gem award's message; empty: "your child".
    std::string childName;

    // Round state.
    bool promptShown { false };
    bool scoreUpdated { false };
    std::int32_t nextRoundCounter { 0 };
    std::string strOldHeartRate;
    /// Why the game ended; None while it runs.
    GameEnd gameEnd { GameEnd::None };

    // Widgets of the game screen.
    platform::ObjectRef HUD;
    platform::ObjectRef makeFaceScreen;
    platform::ObjectRef makeAFace;
    platform::ObjectRef emoticonObject;
    platform::ObjectRef cursor;
    /// Optional choosers of the face indicator's shape, besides its colour, so that its state
    /// is not told by colour alone: image 0 once a face is seen, 1 once the emotion is
    /// recognised, 2 after a right answer.
    std::vector<platform::Ref<platform::ImageChooser>> cursorLoaders;
    platform::ObjectRef background;
    platform::ObjectRef awaitingResponseObject;
    platform::ObjectRef checkmarkObject;
    platform::Ref<platform::ImageChooser> checkMarkLoader;
    platform::ObjectRef incorrectScreen;
    platform::ObjectRef childCorrectObject;
    platform::ObjectRef childIncorrectObject;
    platform::ObjectRef promptScreen;
    platform::ObjectRef nextRoundButtonObject;
    platform::Ref<platform::Button> nextRoundButton;
    platform::Ref<platform::Label> nextRoundBtnText;
    platform::Ref<platform::ImageChooser> nextRoundButtonLoader;
    platform::ObjectRef gemsButtonObject;
    platform::Ref<platform::Button> gemsButton;
    platform::ObjectRef gemCounter;
    platform::ObjectRef correctCounter;
    platform::ObjectRef incorrectCounter;
    platform::ObjectRef hrDisplay;
    platform::ObjectRef gameTimerObject;
    platform::ObjectRef quitButton;
    platform::ObjectRef quitScreen;
    platform::ObjectRef gameSummaryScreen;
    platform::ObjectRef exitTextForIos;
    platform::ObjectRef gemScreen;
    platform::Ref<platform::Button> feedbackPrompt1;
    platform::Ref<platform::Button> feedbackPrompt2;
    platform::Ref<platform::Button> feedbackPrompt3;
    platform::ObjectRef bluetoothLostObject;
    platform::Ref<platform::Label> connectionLostText;
    platform::ObjectRef pairingButtonObject;
    platform::ObjectRef reconnectButton;
    // Optional parts of the link-lost panel: its picture (0: lost, 1: connected), the hint shown
    // while the glass is away, and the button that makes the phone visible (Android only).
    platform::Ref<platform::ImageChooser> linkStateIcon;
    platform::ObjectRef linkLostHint;
    platform::ObjectRef makeVisibleButton;
    /// The welcome panel: the link is watched only once the game has left it.
    platform::ObjectRef welcomeScreen;
    /// What the face indicator's colours mean, shown the first time it appears on this screen.
    platform::ObjectRef ringLegend;
    /// The link-lost panel's line once the glass is back.
    platform::ObjectRef linkBackHint;
    /// The link-lost panel's spinner and line while the app reconnects by itself.
    platform::ObjectRef reconnectingObject;
    /// The gem panel's award buttons: locked until the adult has said what the child did well.
    std::vector<platform::Ref<platform::Button>> gemAwardButtons;
    /// The gem panel's line asking for that first; hidden once a choice is made.
    platform::ObjectRef gemChooseFirst;
    /// The short message that confirms an award over the round: its label "Text" names the
    /// child and the gems, its label "Reason" says what for.
    platform::ObjectRef gemAwardNote;

    // Labels taken from the counters when the screen starts.
    platform::Ref<platform::Label> makeAFaceText;
    platform::Ref<platform::Label> gems;
    platform::Ref<platform::Label> numberCorrect;
    platform::Ref<platform::Label> numberIncorrect;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // Round flow: buttons.

    /// The next-round button: skips while the prompt is not shown, else starts the next round.
    void ClickOnNextRoundButton();
    /// The quit button: opens the quit panel; the clock keeps running.
    void Quit();
    /// Closes the quit panel and lets the round go on.
    void CancelQuit();
    /// Ends the game from the quit panel: clears the screen, sends "qui:", stops the link and
    /// shows what the game achieved.
    void EndGame();
    /// Play again: clears the screen, sends "res:", zeroes the counters, next round in 0.7 s.
    /// Without a glass no round starts: the link-lost panel waits for it, or, once the link
    /// was stopped, the pairing screen opens.
    void ReInitializeGame();

    // Round flow: timed calls and steps.

    void EnableNextButton();
    /// Sends GlobalVariables.emotionMessage.
    void SendEmotion();
    /// Vibrates the phone once.
    void Vibrate();
    /// Starts a new round at once: sends the new "emo:" line.
    void NextRound();
    /// One second of the next-round countdown.
    void NextRoundCountdown();
    /// Skips the round: "skp:" now, the new "emo:" line one second later.
    void SkipRound();
    /// Shows the round's prompt once and starts the next-round countdown.
    void SelectPrompt();
    /// Hides every panel of the round.
    void ClearScreen();
    /// Waits 0.7 s, then asks for the next make-a-face step.
    platform::Routine PrepareNextRound();

    // Scoring, gems and summary.

    /// Counts this round's answer once.
    void UpdateScore();
    /// Shows the three counters.
    void RefreshScore();
    /// Zeroes the counters, time and round; resets the clock to its full limit, paused.
    void ResetStats();
    /// The gems button: opens the gem panel.
    void ChangeToGemScreen();
    /// The gem panel's way back to the round: hides it and shows again what opening it hid.
    void CloseGemScreen();
    /// Resets the gem panel's three choices.
    void RestorePrompts();
    /// A choice of the gem panel: locks the other two.
    void clickOnFeedback();
    /// Awards gemsEarnedBonus gems of `gemType`: counter, "gem:" line and report; the counter
    /// counts up to the new total and a short message confirms the award.
    void ClickOnGemButton(int gemType);
    /// Counts the gem label up from `from` to `to` over GEM_COUNT_UP_SECS.
    platform::Routine CountGemsUp(std::int32_t from, std::int32_t to);
    static constexpr double GEM_COUNT_UP_SECS = 0.8;
    static constexpr double GEM_NOTE_SECS = 3.0;
    /// The award message: "Mia gets 10 gems!" in the app's language.
    static std::string GemAwardText(const std::string& childName, std::int32_t gems);
    void ShowGameSummary();
    void ShowGameSummaryDisconnnected();
    void ShowGameSummaryCore();
    void SetGameStats();
    /// Starts the session-user report on the live controller, if there is one.
    static void ReportSessionUser();
    /// Starts the glass-device-user report on the live controller, if there is one.
    static void ReportGlassDeviceUser();

    // Link watch.

    /// Records whether a glass is connected; stops checking after the first miss.
    void CheckDeviceConnected();
    /// The pairing button of the link-lost panel: waits 10 s for the glass.
    void ClickToPair();
    /// A connect button: makes the phone discoverable again (switching Bluetooth on first).
    void ClickToConnect();
    /// The link is back: the link-lost panel confirms it.
    void Reconnect();
    platform::Routine WaitForReconnection();
    platform::Routine ConnectToBluetooth();
    /// The link-lost panel's way out when the glass does not come back: the summary.
    void EndGameAfterLinkLost();
    /// The link-lost panel's continue button once the glass is back: the round goes on.
    void ContinueAfterReconnect();
    /// Drops the link to the glass on either transport, so that the connected check does not
    /// bring the app straight back to a new game once the adult has left this one.
    static void StopLink();

    // Helpers the screen's parts share.

    /// The clock on gameTimerObject, or nullptr.
    GameTimer* Timer() const;
    /// The heart-rate text shown for `strHeartRate`: the rounded number from 40 to 99, else "--".
    static std::string HeartRateDisplay(const std::string& strHeartRate);
    /// The summary's accuracy in percent, one decimal place at most.
    static float Accuracy(std::int32_t nCorrect, std::int32_t nIncorrect);
    /// A number as the summary writes it: no trailing zeros (100, 66.7, 0).
    static std::string GeneralNumber(float value);
    /// Play time as minutes and two-digit seconds ("1:05").
    static std::string TimeText(float seconds);
    /// The summary's accuracy figure: "66.7%", or "–" when there was no answer to measure.
    static std::string AccuracyText(std::int32_t nCorrect, std::int32_t nIncorrect);
    /// The summary's line for why the game ended (empty for None), localized.
    static std::string EndReasonText(GameEnd end);

private:
    bool Simulated(Message message) const { return debug && ParentAppDebugMessage == message; }
    void Consume(const char* strNewResult);
    void StopPendingRound();
    void CrossFadeCursor(platform::Color target);
    /// Image `k` of every chooser in cursorLoaders.
    void ChooseCursorImage(int k);
    void SetNextRoundInteractable(bool interactable);
    void SetGemsInteractable(bool interactable);
    void SetQuitInteractable(bool interactable);
    void SetNextRoundLabel(const std::string& text);
    void ChooseNextRoundImage(int k);
    static std::string CountdownLabel(std::int32_t seconds);

    void MakeAFaceStep();
    void FaceDetectedStep();
    void EmotionConfirmedStep();
    void CorrectAnswerStep();
    void FaceLostStep();
    void IncorrectAnswerStep();
    void LinkWatchStep();
    void LinkLostStep();
    void LinkBackStep();
    void HeartRateStep();
    void ConnectedStep();
    void ShowLinkLostPanel();
    void Restart();
    void ShowSummaryFor(GameEnd end);
    static bool GlassHere();
    static GameEnding HistoryEnding(GameEnd end);

    platform::Color m_cursorTarget { 0, 0, 0, -1 };
    double m_cursorFadeEnd { 0 };
    /// The link-lost event was in the mailbox in the last frame.
    bool m_bLinkLostHeld { false };
    /// The transport had a glass in the last frame.
    bool m_bLinkUp { false };
    /// The link-lost panel paused a running game clock.
    bool m_bClockHeldByLink { false };
    /// The game has ended (summary or quit); the link is no longer watched.
    bool m_bGameOver { false };
    bool m_bLegendShown { false };
    /// Play again was asked for without a glass: the game restarts once it is back.
    bool m_bRestartWhenBack { false };
    /// The adult ended the game and the link was stopped: only pairing brings it back.
    bool m_bLinkStopped { false };
    /// What opening the gem panel hid, shown again by its way back.
    std::vector<platform::ObjectRef> m_hiddenByGemScreen;
    /// What the adult said the child did well, for the award's message.
    std::string m_strChosenFeedback;
    /// This controller's registration with the link, from Awake to OnDestroy.
    platform::Subscription m_linkListener;
};

} // namespace velquin
