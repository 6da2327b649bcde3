// Every state of the game screen drawn by the host's renderer headless: each text on it must
// stand out from what it is drawn on (measured from the drawn pixels), and with
// VELQUIN_SCREENSHOTS naming a folder the pictures are kept there for a person to look at:
//
//   VELQUIN_SCREENSHOTS=/tmp/shots build/default/velquin_tests --gtest_filter='GameScreenshotTest*'
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>

#include "game/GameFixture.h"
#include "localization/LocalizationManager.h"
#include "support/ScreenLook.h"
#include "support/TestScreen.h"

namespace velquin::testing {
namespace {

/// A language, a phone's height (1080 wide) and a text size.
struct Phone {
    const char* language;
    int height { 1920 };
    float textScale { 1 };
};
// Names the case in ctest's list, which otherwise shows the struct's bytes.
void PrintTo(const Phone& phone, std::ostream* out)
{
    *out << phone.language << " 1080x" << phone.height << " text x" << phone.textScale;
}

/// In each of the five languages, on a 16:9 phone and on tall ones: the real panels, filled as
/// the game fills them.
class GameScreenshotTest : public GameFixture, public ::testing::WithParamInterface<Phone> {
protected:
    void SetUp() override
    {
        t.app().systemLanguage = GetParam().language;
        t.app().accessibility.fontScale = GetParam().textScale;
        // Before the screen is built: it is laid out on the phone's canvas.
        if (!m_look.Open(1080, GetParam().height))
            GTEST_SKIP() << "no offscreen renderer: " << m_look.Error();
    }

    /// A picture of the state (with VELQUIN_SCREENSHOTS) and the contrast of each of its texts.
    void Shot(const std::string& name)
    {
        const int height = GetParam().height;
        m_look.Check(std::string(GetParam().language) + ScaleTag(GetParam().textScale) +
                     (height == 1920 ? "" : "_" + std::to_string(height)) + "_" + name);
    }

    ScreenLook m_look;
};

TEST_P(GameScreenshotTest, EveryStateOfARound)
{
    serial->connected = false;
    OpenScreen();
    t.Frame();
    Shot("00_welcome_waiting_for_the_glass");
    // The check stops after its first miss on this screen: the glass comes back to a new one.
    serial->connected = true;
    OpenScreen();
    t.Frame();
    Shot("01_welcome");
    ASSERT_TRUE(t.Click("continueButton"));
    ASSERT_TRUE(t.RunUntil([&] { return Shown("makeAFace"); }, 2.0));
    t.Run(1.0);
    Shot("02_make_a_face");
    Glass(Shared::FaceDetected);
    t.Run(1.2);
    Shot("03_face_seen_with_the_legend");
    Glass(Shared::EmotionConfirmed);
    t.Run(1.2);
    Shot("04_awaiting_answer");
    Glass("cor:10");
    t.Run(1.0);
    Shot("05_correct_prompt");
    t.Run(20.0);
    Shot("06_correct_next_round_ready");
    ASSERT_TRUE(t.Click("gemsButtonObject"));
    t.Run(0.5);
    Shot("07a_gem_panel_choose_first");
    ASSERT_TRUE(t.Click("Feedback1"));
    t.Run(0.5);
    Shot("07_gem_panel");
    ASSERT_TRUE(t.Click("ClickOnGemButton1"));
    t.Run(GameManager::GEM_COUNT_UP_SECS + 0.2);
    Shot("07b_gem_award_confirmed");
    t.Run(GameManager::GEM_NOTE_SECS);
    ASSERT_TRUE(t.Click("nextRoundButtonObject"));
    t.Run(1.0);
    Glass(Shared::FaceDetected);
    t.Frame();
    Glass(Shared::EmotionConfirmed);
    t.Frame();
    Glass(Shared::IncorrectAnswer);
    t.Run(1.5);
    Shot("08_incorrect_answer");
    t.Run(6.0);
    ASSERT_TRUE(t.Click("quitButton"));
    t.Run(0.6);
    Shot("09_quit_panel");
    ASSERT_TRUE(t.Click("CancelQuit"));
    serial->connected = false; // the glass goes away
    t.Run(0.5);
    Shot("10_link_lost_reconnecting");
    // The controller's pairing wait, which the shipped panel shows in place of its button.
    gm().ClickToPair();
    t.Run(0.5);
    Shot("11_link_lost_waiting");
    // A panel without the reconnecting line shows the pairing button in its place: locked
    // while it waits, with its padlock.
    t.Get("reconnectingObject").SetActive(false);
    t.Get("ClickToConnect").SetActive(false);
    t.Get("pairingButtonObject").SetActive(true);
    gm().ClickToPair();
    t.Frame();
    Shot("11b_link_lost_pairing_wait");
    t.Get("pairingButtonObject").SetActive(false);
    t.Get("ClickToConnect").SetActive(true);
    t.Get("reconnectingObject").SetActive(true);
    t.Run(4.0);
    serial->connected = true;
    t.Run(0.5);
    Shot("12_link_back");
    ASSERT_TRUE(t.Click("reconnectButton"));
    t.Run(300.0);
    Shot("13_continue_panel");
    ASSERT_TRUE(t.Click("EndGameScript"));
    t.Run(1.0);
    Shot("14_summary");
}

// The summary after the glass said goodbye, Play again waiting for the glass, and the summary
// after the adult ended the game (time running out is the round's last state above).
TEST_P(GameScreenshotTest, TheOtherEndings)
{
    StartGame();
    AnswerCorrectly();
    Messaging::TellGame(Messaging::GameEvent::GlassLeft);
    serial->connected = false;
    t.Run(1.0);
    Shot("30_summary_the_glass_ended_it");
    ASSERT_TRUE(t.Click("ReInitializeGame"));
    t.Run(0.5);
    Shot("31_play_again_waiting_for_the_glass");
    serial->connected = true;
    t.Run(0.5);
    Shot("32_play_again_the_glass_is_back");
    ASSERT_TRUE(t.Click("reconnectButton"));
    ASSERT_TRUE(t.RunUntil([&] { return Shown("makeAFace"); }, 2.0));
    t.Run(1.0);
    ASSERT_TRUE(t.Click("quitButton"));
    t.Run(0.6);
    ASSERT_TRUE(t.Click("EndGame"));
    t.Run(1.0);
    Shot("33_summary_the_adult_ended_it");
}

TEST_P(GameScreenshotTest, AGameWithoutAnswers)
{
    StartGame();
    t.Run(1.0);
    Shot("20_skip_round_locked");
    t.Run(5.0);
    Shot("21_skip_round_ready");
    ASSERT_TRUE(t.Click("nextRoundButtonObject"));
    t.Run(0.6); // the skipped round's faces fade out; Quit is locked until the next one opens
    EXPECT_FALSE(Interactable("quitButton"));
    Shot("21_skipping_with_quit_locked");
    t.Run(1.0);
    serial->connected = false;
    t.Run(0.5);
    ASSERT_TRUE(t.Click("EndGameAfterLinkLost"));
    t.Run(1.0);
    EXPECT_EQ(t.Text("SummaryTitle"), LocalizationManager::Localized("game_summary_title_empty", "?"));
    Shot("22_summary_without_answers");
}

// The four faces a child is asked to make, side by side, each with its word.
void BuildFourFaces()
{
    auto& root = platform::Engine::Get().CreateObject("Faces");
    root.GetLayout().size = { 1080, 1920 };
    root.AddComponent<platform::Panel>(platform::Color::Rgb(246, 244, 239));
    const char* words[] = { "happy", "sad", "surprised", "angry" };
    for (int i = 0; i < 4; ++i) {
        auto& face = root.CreateChild(words[i]);
        face.GetLayout().position = { (i % 2) * 520.0f - 260, 420 - (i / 2) * 820.0f };
        face.GetLayout().size = { 460, 460 };
        face.AddComponent<platform::Image>(std::string("game/emotion_") + words[i] + ".svg");
        auto& word = face.CreateChild("Word");
        word.GetLayout().position = { 0, -300 };
        word.GetLayout().size = { 480, 100 };
        auto& label = word.AddComponent<platform::Label>(words[i], 72.0f);
        label.bold = true;
    }
}

const TestScreen s_faces("FourFacesTestScreen", BuildFourFaces);

TEST(GameScreenshotFourFacesTest, SideBySide)
{
    TestEngine t;
    t.LoadScreen("FourFacesTestScreen");
    ScreenLook look;
    if (!look.Open())
        GTEST_SKIP() << "no offscreen renderer: " << look.Error();
    look.Check("faces_side_by_side");
}

INSTANTIATE_TEST_SUITE_P(Languages, GameScreenshotTest,
                         ::testing::Values(Phone { "English" }, Phone { "Spanish" }, Phone { "French" }, Phone { "German" },
                                           Phone { "Chinese" }));
INSTANTIATE_TEST_SUITE_P(LargerText, GameScreenshotTest,
                         ::testing::Values(Phone { "English", 1920, 2 }, Phone { "Spanish", 1920, 2 },
                                           Phone { "French", 1920, 2 }, Phone { "German", 1920, 2 },
                                           Phone { "Chinese", 1920, 2 }, Phone { "German", 1920, 1.3f },
                                           Phone { "Chinese", 1920, 1.3f }));
INSTANTIATE_TEST_SUITE_P(TallPhones, GameScreenshotTest,
                         ::testing::Values(Phone { "English", 2340 }, Phone { "English", 2400 }, Phone { "German", 2400 },
                                           Phone { "Chinese", 2400 }));

} // namespace
} // namespace velquin::testing
