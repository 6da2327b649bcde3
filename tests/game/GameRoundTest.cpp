// The round flow of the game screen, on the virtual clock: what the glass receives, what the
// adult sees and when the next-round button unlocks.
#include <gtest/gtest.h>

#include "account/PersistentVariables.h"
#include "game/GameFixture.h"
#include "game/IntialScreen.h"
#include "game/PromptManager.h"
#include "game/SendEmotionToGlass.h"
#include "game/ShowPromptScreen.h"
#include "localization/LocalizationManager.h"

namespace velquin::testing {
namespace {

using GameRoundTest = GameFixture;

TEST_F(GameRoundTest, StartSendsTheFirstRoundAndOpensMakeAFace)
{
    OpenScreen();
    t.Frame();
    EXPECT_TRUE(Shown("Welcome Screen"));
    EXPECT_FALSE(Shown("makeAFace"));
    EXPECT_TRUE(Interactable("continueButton"));
    EXPECT_FALSE(Interactable("quitButton"));

    ASSERT_TRUE(t.Click("continueButton"));
    // The welcome panel fades out over 0.7 s before anything is sent.
    t.Run(0.5);
    EXPECT_TRUE(Sent().empty());
    ASSERT_TRUE(t.RunUntil([&] { return Shown("makeAFace"); }, 1.0));

    const auto lines = Sent();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], GlobalVariables::emotionMessage);
    EXPECT_EQ(lines[0], "emo:" + GlobalVariables::correctEmotion + "," + GlobalVariables::incorrectEmotion);
    EXPECT_FALSE(Shown("Welcome Screen"));
    EXPECT_TRUE(Interactable("quitButton"));
    EXPECT_EQ(GlobalVariables::roundNumber, 1);
    EXPECT_EQ(GlobalVariables::currentScreen, "Make a Face Screen");
    EXPECT_EQ(t.Get("emoticonObject").GetComponent<platform::Image>()->sprite,
              "game/emotion_" + GlobalVariables::correctEmotion + ".svg");
    EXPECT_EQ(NextRoundLabel(), "SKIP ROUND");
    EXPECT_FALSE(Interactable("nextRoundButtonObject"));
    EXPECT_TRUE(Shown("gemsButtonObject"));
    EXPECT_FALSE(Interactable("gemsButtonObject"));
    EXPECT_FALSE(Shown("hrDisplay"));
    EXPECT_TRUE(Shown("gameTimerObject"));
}

TEST_F(GameRoundTest, StartButtonIsLockedWithoutAGlass)
{
    serial->connected = false;
    OpenScreen();
    t.Run(1.0);
    EXPECT_FALSE(GlobalVariables::deviceConnected);
    EXPECT_FALSE(Interactable("continueButton"));
    EXPECT_FALSE(t.Click("continueButton"));

    // The flag is set again from elsewhere (the link console): the next frame unlocks the start.
    GlobalVariables::deviceConnected = true;
    t.Frame();
    EXPECT_TRUE(Interactable("continueButton"));
    EXPECT_TRUE(GlobalVariables::pairedWithDevice);
}

TEST_F(GameRoundTest, AWholeRoundWithACorrectAnswerAndTheCountdown)
{
    StartGame();
    Sent();

    // The skip button unlocks 5 s after the round opened, unless a face is seen.
    t.Run(5.0 - kStep);
    EXPECT_FALSE(Interactable("nextRoundButtonObject"));
    t.Frame();
    EXPECT_TRUE(Interactable("nextRoundButtonObject"));

    Glass(Shared::FaceDetected);
    t.Frame();
    EXPECT_TRUE(GlobalVariables::faceDetected);
    EXPECT_TRUE(Shown("cursor"));
    EXPECT_FALSE(Interactable("nextRoundButtonObject"));
    EXPECT_EQ(t.Get("background").GetComponent<platform::Image>()->color, (platform::Color { 1, 1, 1, 1 }));

    Glass(Shared::EmotionConfirmed);
    t.Frame();
    EXPECT_TRUE(Shown("awaitingResponseObject"));
    EXPECT_FALSE(Shown("makeAFace"));
    EXPECT_EQ(Mailbox(), "Other");
    // A quiet cyan of the palette, not the glaring #00FFFF.
    EXPECT_EQ(t.Get("background").GetComponent<platform::Image>()->color, GameManager::RECOGNISED_BACKGROUND);
    t.Frame();
    EXPECT_EQ(media->vibrations, 1);

    Glass(Shared::CorrectAnswer);
    t.Frame();
    EXPECT_EQ(GlobalVariables::numberCorrect, 1);
    EXPECT_EQ(t.Text("correctCounter"), "1");
    EXPECT_TRUE(GlobalVariables::childWasCorrect);
    EXPECT_FALSE(Shown("awaitingResponseObject"));
    EXPECT_TRUE(Shown("checkmarkObject"));
    EXPECT_EQ(t.Get("checkmarkObject").GetComponent<platform::ImageChooser>()->index, 1);
    EXPECT_TRUE(gm().promptShown);

    // NEXT ROUND (20) at once, one less each second, unlocked exactly 20 s after the answer.
    EXPECT_EQ(NextRoundLabel(), "NEXT ROUND (20)");
    for (int left = 19; left >= 1; --left) {
        t.Run(1.0);
        EXPECT_EQ(NextRoundLabel(), "NEXT ROUND (" + std::to_string(left) + ")");
        EXPECT_FALSE(Interactable("nextRoundButtonObject"));
    }
    t.Run(1.0 - kStep);
    EXPECT_FALSE(Interactable("nextRoundButtonObject"));
    t.Frame();
    EXPECT_EQ(NextRoundLabel(), "NEXT ROUND");
    EXPECT_TRUE(Interactable("nextRoundButtonObject"));
    EXPECT_TRUE(Sent().empty());

    // After the prompt the button starts the next round: only a new "emo:" line.
    const std::string previousTarget = GlobalVariables::correctEmotion;
    ASSERT_TRUE(t.Click("nextRoundButtonObject"));
    auto lines = Sent();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(IsEmo(lines[0])) << lines[0];
    EXPECT_NE(GlobalVariables::correctEmotion, previousTarget);
    t.Run(0.7);
    t.Frame();
    EXPECT_TRUE(Shown("makeAFace"));
    EXPECT_EQ(GlobalVariables::roundNumber, 2);
    EXPECT_FALSE(Shown("checkmarkObject"));
    EXPECT_TRUE(Sent().empty());
}

TEST_F(GameRoundTest, SkipSendsSkpThenTheNewEmotionOneSecondLater)
{
    StartGame();
    t.Run(5.0);
    Sent();
    ASSERT_TRUE(t.Click("nextRoundButtonObject"));
    auto lines = Sent();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "skp:");
    EXPECT_FALSE(Interactable("quitButton"));

    t.Run(1.0 - kStep);
    EXPECT_TRUE(Sent().empty());
    t.Frame();
    lines = Sent();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], GlobalVariables::emotionMessage);
    EXPECT_TRUE(IsEmo(lines[0]));
    // The round reopened 0.7 s after the tap, before the line left.
    EXPECT_EQ(GlobalVariables::roundNumber, 2);
    EXPECT_TRUE(Shown("makeAFace"));
    EXPECT_TRUE(Interactable("quitButton"));
}

TEST_F(GameRoundTest, OnlyTheFirstAnswerOfARoundCounts)
{
    struct Case {
        const char* name;
        std::vector<std::string> answers;
        int correct;
        int incorrect;
    };
    const Case cases[] = {
        { "correct twice", { Shared::CorrectAnswer, Shared::CorrectAnswer }, 1, 0 },
        { "incorrect then correct", { Shared::IncorrectAnswer, Shared::CorrectAnswer }, 0, 1 },
        { "incorrect twice", { Shared::IncorrectAnswer, Shared::IncorrectAnswer }, 0, 1 },
        { "correct then incorrect", { Shared::CorrectAnswer, Shared::IncorrectAnswer }, 1, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GlobalVariables::numberCorrect = 0;
        GlobalVariables::numberIncorrect = 0;
        StartGame();
        Glass(Shared::EmotionConfirmed);
        t.Frame();
        for (const std::string& answer : c.answers) {
            Glass(answer);
            t.Run(0.25);
        }
        EXPECT_EQ(GlobalVariables::numberCorrect, c.correct);
        EXPECT_EQ(GlobalVariables::numberIncorrect, c.incorrect);
        EXPECT_EQ(t.Text("correctCounter"), std::to_string(c.correct));
        EXPECT_EQ(t.Text("incorrectCounter"), std::to_string(c.incorrect));
    }
}

TEST_F(GameRoundTest, IncorrectAnswerShowsBothFaces)
{
    StartGame();
    Glass(Shared::EmotionConfirmed);
    t.Frame();
    Glass(Shared::IncorrectAnswer);
    t.Frame();
    EXPECT_EQ(Mailbox(), "Options Screen");
    EXPECT_FALSE(GlobalVariables::childWasCorrect);
    EXPECT_FALSE(Shown("emoticonObject"));
    EXPECT_TRUE(Shown("Incorrect Screen"));
    EXPECT_EQ(t.Get("checkmarkObject").GetComponent<platform::ImageChooser>()->index, 0);
    EXPECT_EQ(t.Get("CorrectEmotion").GetComponent<platform::Image>()->sprite,
              "game/emotion_" + GlobalVariables::correctEmotion + ".svg");
    EXPECT_EQ(t.Get("IncorrectEmotion").GetComponent<platform::Image>()->sprite,
              "game/emotion_" + GlobalVariables::incorrectEmotion + ".svg");
    EXPECT_EQ(NextRoundLabel(), "NEXT ROUND (20)");
}

TEST_F(GameRoundTest, FaceLostUnlocksTheButtonThreeSecondsLaterUnlessTheFaceComesBack)
{
    StartGame();
    // A face held in the mailbox keeps the button locked past the 5 s unlock.
    Glass(Shared::FaceDetected);
    t.Run(6.0);
    EXPECT_FALSE(Interactable("nextRoundButtonObject"));

    Glass(Shared::FaceLost);
    t.Frame();
    EXPECT_FALSE(Shown("cursor"));
    t.Run(3.0 - kStep);
    EXPECT_FALSE(Interactable("nextRoundButtonObject"));
    t.Frame();
    EXPECT_TRUE(Interactable("nextRoundButtonObject"));

    // The face is seen again within the 3 s: the pending unlocks are cancelled.
    Glass(Shared::FaceDetected);
    t.Frame();
    EXPECT_FALSE(Interactable("nextRoundButtonObject"));
    Glass(Shared::FaceLost);
    t.Run(1.0);
    Glass(Shared::FaceDetected);
    t.Run(5.0);
    EXPECT_FALSE(Interactable("nextRoundButtonObject"));
}

// The face indicator takes each colour of the round over 1 s, even while its event stays in the
// mailbox and asks again every frame; the round's pictures fade in over 0.7 s.
TEST_F(GameRoundTest, TheFaceIndicatorAndThePicturesFadeOverTheirTimes)
{
    StartGame();
    platform::GameObject& face = t.Get("makeAFace");
    EXPECT_LT(face.Opacity(), 0.1f);
    t.Run(0.35);
    EXPECT_NEAR(face.Opacity(), 0.5f, 0.05f);
    EXPECT_NEAR(t.Get("emoticonObject").Opacity(), 0.5f, 0.05f);
    t.Run(0.35 + kStep);
    EXPECT_FLOAT_EQ(face.Opacity(), 1.0f);

    auto cursorColor = [&] { return t.Get("cursor").GetComponent<platform::Image>()->color; };
    const struct {
        const char* event;
        platform::Color target;
    } steps[] = {
        { Shared::FaceDetected, gm().faceDetectedColor },
        { Shared::EmotionConfirmed, gm().emotionOnColor },
        { Shared::CorrectAnswer, gm().correctColor },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.event);
        const platform::Color before = cursorColor();
        Glass(step.event);
        t.Frame();
        t.Run(0.5);
        const platform::Color halfway = cursorColor();
        EXPECT_NE(halfway, before);
        EXPECT_NE(halfway, step.target);
        t.Run(0.5);
        EXPECT_EQ(cursorColor(), step.target);
    }
    EXPECT_NEAR(t.Get("checkmarkObject").Opacity(), 1.0f, 1e-6f);
}

TEST_F(GameRoundTest, MakeAFaceWaitsForTheFirstAnnouncedTarget)
{
    GlobalVariables::targetEmotionSet = false;
    OpenScreen();
    ParentAppMessageHandler::ParentAppResult = Shared::MakeFaceScreen;
    t.Run(1.0);
    EXPECT_FALSE(Shown("makeAFace"));
    EXPECT_EQ(GlobalVariables::roundNumber, 0);
}

TEST_F(GameRoundTest, ARoundLeftOpenByAnEarlierScreenDoesNotOpenBehindTheWelcomePanel)
{
    GlobalVariables::targetEmotionSet = true;
    ParentAppMessageHandler::ParentAppResult = Shared::MakeFaceScreen;
    OpenScreen();
    t.Run(1.0);
    EXPECT_FALSE(Shown("makeAFace"));
    EXPECT_EQ(GlobalVariables::roundNumber, 0);
    EXPECT_TRUE(timer().paused);
}

TEST_F(GameRoundTest, QuitPanelBlocksTheNextRoundAndEndGameDropsAPendingSkip)
{
    StartGame();
    t.Run(5.0);
    ASSERT_TRUE(t.Click("nextRoundButtonObject")); // skip: "emo:" is due in 1 s
    t.Run(0.75);
    Sent();
    ASSERT_TRUE(t.Click("quitButton"));
    EXPECT_TRUE(Shown("quitScreen"));
    EXPECT_FALSE(Interactable("quitButton"));
    EXPECT_FALSE(Interactable("nextRoundButtonObject"));
    // A tap that reaches the handler while the quit panel shows is ignored.
    gm().ClickOnNextRoundButton();
    EXPECT_TRUE(Sent().empty());

    t.Run(0.1);
    // The panel's button also leaves the screen, which would drop the skip anyway; here the
    // controller's own step is looked at.
    gm().EndGame();
    EXPECT_EQ(Sent(), std::vector<std::string> { "qui:" });
    t.Run(2.0);
    EXPECT_TRUE(Sent().empty());
    // The round that the skip was preparing does not open on the cleared screen.
    EXPECT_FALSE(Shown("Make Face Screen"));
    EXPECT_FALSE(Shown("quitScreen"));
    EXPECT_TRUE(Shown("Backdrop"));
}

TEST_F(GameRoundTest, EndGameAfterTheRoundWasAskedForOpensNoRound)
{
    StartGame();
    t.Run(5.0);
    ASSERT_TRUE(t.Click("nextRoundButtonObject"));
    t.Run(0.75); // the skip's preparation has asked for the next make-a-face step
    ASSERT_EQ(Mailbox(), Shared::MakeFaceScreen);
    t.Run(0.1);
    ASSERT_TRUE(t.Click("quitButton"));
    gm().EndGame(); // the controller's step alone: the button would also leave the screen
    t.Run(1.0);
    EXPECT_FALSE(Shown("makeAFace"));
    EXPECT_TRUE(Shown("Backdrop"));
}

TEST_F(GameRoundTest, EndGameReturnsToTheScreenTheGameWasOpenedFrom)
{
    const char* chooser = "GameTestChooser";
    if (!platform::Engine::HasScreen(chooser))
        platform::Engine::RegisterScreen(chooser, [] {});
    PersistentVariables::prev_scene = chooser;
    StartGame();
    ASSERT_TRUE(t.Click("quitButton"));
    ASSERT_TRUE(t.Click("EndGame"));
    // The summary of the game first; its Done leaves.
    ASSERT_TRUE(t.Click("LeaveGame"));
    t.Frame();
    EXPECT_EQ(t.engine().ActiveScreen(), chooser);
    EXPECT_EQ(GameManager::instance, nullptr);
}

// A reset takes a running game down as leaving its screen does: no instance is left behind and
// nothing of the old game runs on.
TEST_F(GameRoundTest, AResetInTheMiddleOfARoundLeavesNoInstanceBehind)
{
    StartGame();
    ASSERT_TRUE(GameManager::instance);
    platform::Engine::Reset();
    EXPECT_FALSE(GameManager::instance);
    EXPECT_FALSE(IntialScreen::unique);
    EXPECT_FALSE(ShowPromptScreen::instance);
    EXPECT_FALSE(PromptManager::instance);
    EXPECT_FALSE(ParentAppMessageHandler::instance);
    const std::size_t sent = serial->sent.size();
    t.Run(6.0);
    EXPECT_EQ(serial->sent.size(), sent);
}

// Before anything recorded where the game was opened from (or when that was this screen), both
// ways out of a game lead to the app chooser instead of leaving the adult on a finished game.
TEST_F(GameRoundTest, LeavingWithoutAKnownScreenGoesToTheAppChooser)
{
    struct Case {
        const char* previous;
        std::vector<const char*> taps;
    };
    const Case cases[] = {
        { "", { "quitButton", "EndGame", "LeaveGame" } },
        { Utils::KvGameScene, { "quitButton", "EndGame", "LeaveGame" } },
        { "", { "EndGameScript" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("from '") + c.previous + "' by " + c.taps.back());
        PersistentVariables::prev_scene = c.previous;
        StartGame();
        if (std::string(c.taps.back()) == "EndGameScript") {
            // Time is up and the adult ends the game: the summary's Done button leaves.
            t.Get("ContScreen").SetActive(true);
            ASSERT_TRUE(t.Click("EndGameScript"));
            t.Frame();
            ASSERT_TRUE(Shown("gameSummaryScreen"));
            ASSERT_TRUE(t.Click("LeaveGame"));
        } else {
            for (const char* tap : c.taps)
                ASSERT_TRUE(t.Click(tap)) << tap;
        }
        t.Frame();
        EXPECT_EQ(t.engine().ActiveScreen(), Utils::V2CorvaneIntroScene);
        EXPECT_EQ(GameManager::instance, nullptr);
    }
}

TEST_F(GameRoundTest, RoundAndSummaryTextsFollowTheLocalizedStore)
{
    t.app().systemLanguage = "French";
    auto& holder = t.engine().CreateObject("LocalizationManager");
    t.engine().MarkPersistent(holder);
    holder.AddComponent<LocalizationManager>();
    StartGame();
    EXPECT_EQ(NextRoundLabel(), "PASSER LA MANCHE");
    AnswerCorrectly();
    EXPECT_EQ(NextRoundLabel(), "MANCHE SUIVANTE (20)");
    gm().ShowGameSummary();
    EXPECT_EQ(t.Text("Accuracy"), "Pr\u00e9cision\u00a0: 100%");
}

TEST_F(GameRoundTest, CancelQuitLetsTheRoundGoOn)
{
    StartGame();
    ASSERT_TRUE(t.Click("quitButton"));
    t.Run(0.5);
    ASSERT_TRUE(t.Click("CancelQuit"));
    EXPECT_FALSE(Shown("quitScreen"));
    EXPECT_TRUE(Interactable("quitButton"));
    // Before the prompt the button unlocks 3 s after the panel closed.
    t.Run(3.0 - kStep);
    EXPECT_FALSE(Interactable("nextRoundButtonObject"));
    t.Frame();
    EXPECT_TRUE(Interactable("nextRoundButtonObject"));
    EXPECT_FALSE(timer().paused);
}

TEST_F(GameRoundTest, RestartSendsResThenTheNewRoundWithItsTimings)
{
    StartGame();
    AnswerCorrectly();
    gm().ShowGameSummary();
    t.Run(1.0);
    Sent();

    ASSERT_TRUE(t.Click("ReInitializeGame"));
    EXPECT_EQ(Sent(), std::vector<std::string> { "res:" });
    EXPECT_EQ(GlobalVariables::numberCorrect, 0);
    EXPECT_EQ(GlobalVariables::numberIncorrect, 0);
    EXPECT_EQ(GlobalVariables::totalGems, 0);
    EXPECT_EQ(GlobalVariables::roundNumber, 0);
    EXPECT_EQ(t.Text("gameTimerText"), "5:00");
    EXPECT_EQ(t.Text("correctCounter"), "0");
    EXPECT_FALSE(Shown("gameSummaryScreen"));
    EXPECT_FALSE(Interactable("quitButton"));

    t.Run(0.7 - kStep);
    EXPECT_TRUE(Sent().empty());
    t.Frame();
    auto lines = Sent();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(IsEmo(lines[0]));

    t.Run(0.7 - kStep);
    EXPECT_EQ(GlobalVariables::roundNumber, 0);
    t.Frame(); // the routine asks for the round after the frame's steps ran
    t.Frame();
    EXPECT_EQ(GlobalVariables::roundNumber, 1);
    EXPECT_TRUE(Shown("makeAFace"));
}

TEST_F(GameRoundTest, HeartRateShowsWholeBeatsFrom40To99)
{
    struct Case {
        const char* text;
        const char* shown;
    };
    const Case cases[] = {
        { "39.4", "--" },
        { "39.6", "40" },
        { "99.4", "99" },
        { "99.5", "--" },
        { "72.5", "72" },
        { "73.5", "74" },
        { "40", "40" },
        { "abc", "--" },
        { "", "--" },
        { "72bpm", "--" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(GameManager::HeartRateDisplay(c.text), c.shown) << c.text;

    GameManager::HR_DISPLAY_SHOWN = true;
    StartGame();
    EXPECT_TRUE(Shown("hrDisplay"));
    Glass("HR:39.6");
    t.Frame();
    EXPECT_EQ(t.Text("hrDisplay"), "40");
    Glass("HR:99.5");
    t.Frame();
    EXPECT_EQ(t.Text("hrDisplay"), "--");
}

TEST(GameRoundEmotionChoiceTest, SuccessiveTargetsDifferAndDistractorsAreOfTheOtherKind)
{
    TestEngine t;
    std::string previous = SendEmotionToGlass::lastEmotion;
    int seen[4] = {};
    for (int i = 0; i < 400; ++i) {
        const std::string line = SendEmotionToGlass::generateEmotion();
        const std::string& target = GlobalVariables::correctEmotion;
        const std::string& distractor = GlobalVariables::incorrectEmotion;
        ASSERT_EQ(line, "emo:" + target + "," + distractor);
        ASSERT_NE(target, previous);
        const bool pleasant = target == "happy" || target == "surprised";
        ASSERT_TRUE(pleasant || target == "sad" || target == "angry") << target;
        if (pleasant)
            ASSERT_TRUE(distractor == "sad" || distractor == "angry") << line;
        else
            ASSERT_TRUE(distractor == "happy" || distractor == "surprised") << line;
        for (int k = 0; k < 4; ++k)
            seen[k] += target == SendEmotionToGlass::emotionList[static_cast<std::size_t>(k)];
        previous = target;
    }
    for (int k = 0; k < 4; ++k)
        EXPECT_GT(seen[k], 40) << SendEmotionToGlass::emotionList[static_cast<std::size_t>(k)];
}

} // namespace
} // namespace velquin::testing

namespace velquin::testing {
namespace {

// With `debug` on, the controller's simulated event stands in for the glass's, step by step,
// and each consuming step puts it back to OTHER.
TEST_F(GameRoundTest, SimulatedEventsDriveTheRoundWhileDebugIsOn)
{
    StartGame();
    gm().debug = true;
    using M = GameManager::Message;
    gm().ParentAppDebugMessage = M::FACE_DETECTED;
    t.Frame();
    EXPECT_TRUE(Shown("cursor"));
    gm().ParentAppDebugMessage = M::TARGET_EMOTION_CONFIRMED;
    t.Frame();
    EXPECT_TRUE(Shown("awaitingResponseObject"));
    EXPECT_EQ(gm().ParentAppDebugMessage, M::OTHER);
    gm().ParentAppDebugMessage = M::CHILD_INCORRECT;
    t.Frame();
    EXPECT_EQ(GlobalVariables::numberIncorrect, 1);
    EXPECT_EQ(gm().ParentAppDebugMessage, M::OTHER);
    gm().ParentAppDebugMessage = M::BT_CONNECTION_LOST;
    t.Frame();
    EXPECT_TRUE(Shown("bluetoothLostObject"));
    gm().ParentAppDebugMessage = M::BT_RECONNECTED;
    t.Frame();
    EXPECT_EQ(t.Text("connectionLostText"), "Connected!");

    // The round's preparation asks for the next make-a-face step in the simulated event too.
    t.Run(20.0);
    ASSERT_TRUE(t.Click("reconnectButton"));
    ASSERT_TRUE(t.Click("nextRoundButtonObject"));
    t.Run(0.7);
    EXPECT_EQ(gm().ParentAppDebugMessage, M::MAKE_A_FACE);
    t.Frame();
    EXPECT_EQ(GlobalVariables::roundNumber, 2);
}

TEST_F(GameRoundTest, TheShippedScreenSimulatesNothing)
{
    OpenScreen();
    EXPECT_FALSE(gm().debug);
    EXPECT_EQ(gm().ParentAppDebugMessage, GameManager::Message::OTHER);
}

} // namespace
} // namespace velquin::testing
