// How a game ends and what the adult is left with: the summary says why it ended, measures
// nothing it cannot, and Play again starts no round (and sends no line) without a glass.
#include <gtest/gtest.h>

#include "account/PersistentVariables.h"
#include "game/GameFixture.h"
#include "game/GameTimer.h"

namespace velquin::testing {
namespace {

using GameEndingTest = GameFixture;
using GameEnd = GameManager::GameEnd;

TEST(GameEndingTextTest, AccuracyWithoutAnswersIsADash)
{
    struct Case {
        int correct;
        int incorrect;
        const char* text;
    };
    const Case cases[] = {
        { 0, 0, "\u2013" },
        { 0, 4, "0%" },
        { 2, 1, "66.7%" },
        { 3, 0, "100%" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(GameManager::AccuracyText(c.correct, c.incorrect), c.text) << c.correct << " of "
                                                                             << c.correct + c.incorrect;
    EXPECT_EQ(GameManager::EndReasonText(GameEnd::None), "");
}

// Each way a game ends gives the summary its reason, and the glass hears "qui:" once.
struct Ending {
    const char* how;
    void (*end)(GameFixture&);
    GameEnd reason;
    const char* text;
};

class GameEndingReasonTest : public GameFixture, public ::testing::WithParamInterface<Ending> {
public:
    using GameFixture::Glass;
    using GameFixture::gm;
    using GameFixture::serial;
    using GameFixture::t;
};

const Ending kEndings[] = {
    { "TimeRanOut", [](GameFixture& f) { static_cast<GameEndingReasonTest&>(f).gm().ShowGameSummary(); },
      GameEnd::TimeUp, "Time ran out." },
    { "TheGlassSaidGoodbye",
      [](GameFixture&) { Messaging::TellGame(Messaging::GameEvent::GlassLeft); },
      GameEnd::GlassEnded, "The glass ended the game." },
    { "TheAdultEndedIt",
      [](GameFixture& f) {
          auto& g = static_cast<GameEndingReasonTest&>(f);
          ASSERT_TRUE(g.t.Click("quitButton"));
          g.t.Run(0.6);
          ASSERT_TRUE(g.t.Click("EndGame"));
      },
      GameEnd::ParentEnded, "You ended the game." },
    { "TheGlassStayedAway",
      [](GameFixture& f) {
          auto& g = static_cast<GameEndingReasonTest&>(f);
          g.serial->connected = false;
          g.t.Frame();
          ASSERT_TRUE(g.t.Click("EndGameAfterLinkLost"));
      },
      GameEnd::LinkLost, "The glass lost its connection." },
};

TEST_P(GameEndingReasonTest, TheSummarySaysWhyTheGameEnded)
{
    const Ending& c = GetParam();
    StartGame();
    Sent();
    c.end(*this);
    t.Run(1.0);
    EXPECT_TRUE(Shown("gameSummaryScreen"));
    EXPECT_FALSE(Shown("bluetoothLostObject"));
    EXPECT_EQ(gm().gameEnd, c.reason);
    EXPECT_EQ(GameManager::EndReasonText(c.reason), c.text);
    if (t.engine().FindAny("EndReason")) {
        EXPECT_EQ(t.Text("EndReason"), c.text);
    }
    EXPECT_EQ(t.Text("Accuracy"), "Accuracy: \u2013");
    const auto sent = Sent();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), Shared::Quit), serial->connected ? 1 : 0);
    EXPECT_TRUE(std::none_of(sent.begin(), sent.end(), IsEmo));
}

INSTANTIATE_TEST_SUITE_P(Endings, GameEndingReasonTest, ::testing::ValuesIn(kEndings),
                         [](const ::testing::TestParamInfo<Ending>& info) { return std::string(info.param.how); });

TEST_F(GameEndingTest, EndGameShowsTheSummaryStopsTheLinkAndDoneLeaves)
{
    PersistentVariables::prev_scene = Utils::V2CorvaneIntroScene;
    StartGame();
    AnswerCorrectly();
    ASSERT_TRUE(t.Click("quitButton"));
    t.Run(0.6);
    Sent();
    ASSERT_TRUE(t.Click("EndGame"));
    EXPECT_EQ(Sent(), (std::vector<std::string> { Shared::Quit }));
    EXPECT_EQ(serial->Count("stopThread"), 1u);
    t.Run(1.0);
    EXPECT_EQ(t.engine().ActiveScreen(), Utils::KvGameScene) << "the summary shows first";
    EXPECT_TRUE(Shown("gameSummaryScreen"));
    EXPECT_EQ(t.Text("CorrectCounter (1)"), "1");
    EXPECT_EQ(t.Text("Accuracy"), "Accuracy: 100%");
    // The glass's goodbye after the adult ended the game keeps the summary's reason.
    Messaging::TellGame(Messaging::GameEvent::GlassLeft);
    EXPECT_EQ(gm().gameEnd, GameEnd::ParentEnded);
    ASSERT_TRUE(t.Click("LeaveGame"));
    t.Frame();
    EXPECT_EQ(t.engine().ActiveScreen(), Utils::V2CorvaneIntroScene);
}

TEST_F(GameEndingTest, PlayAgainAfterTheGlassLeftWaitsForItThenStartsAfresh)
{
    StartGame();
    AnswerCorrectly();
    // The pairing screen's action for the glass's goodbye tells the game.
    Messaging::TellGame(Messaging::GameEvent::GlassLeft);
    serial->connected = false; // and it went
    t.Run(1.0);
    ASSERT_TRUE(Shown("gameSummaryScreen"));
    Sent();
    const std::int32_t round = GlobalVariables::roundNumber;

    ASSERT_TRUE(t.Click("ReInitializeGame"));
    t.Run(3.0);
    EXPECT_TRUE(Sent().empty()) << "no line without a glass";
    EXPECT_TRUE(Shown("bluetoothLostObject"));
    EXPECT_FALSE(Shown("gameSummaryScreen"));
    EXPECT_FALSE(Shown("makeAFace"));
    EXPECT_EQ(GlobalVariables::roundNumber, round);
    EXPECT_EQ(t.Text("CorrectCounter (1)"), "1") << "the finished game is kept until a new one starts";

    // The adult gives up waiting: back to the finished game's summary.
    ASSERT_TRUE(t.Click("EndGameAfterLinkLost"));
    t.Frame();
    EXPECT_TRUE(Shown("gameSummaryScreen"));
    EXPECT_EQ(gm().gameEnd, GameEnd::GlassEnded);
    EXPECT_TRUE(Sent().empty());

    // Play again once more; this time the glass comes back and the new game starts on Continue.
    ASSERT_TRUE(t.Click("ReInitializeGame"));
    t.Frame();
    serial->connected = true;
    t.Frame();
    EXPECT_EQ(t.Text("connectionLostText"), "Connected!");
    EXPECT_TRUE(Sent().empty());
    ASSERT_TRUE(t.Click("reconnectButton"));
    EXPECT_EQ(Sent(), (std::vector<std::string> { Shared::RestartGame }));
    EXPECT_EQ(GlobalVariables::numberCorrect, 0);
    ASSERT_TRUE(t.RunUntil([&] { return Shown("makeAFace"); }, 2.0));
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(IsEmo(sent[0]));
    EXPECT_EQ(GlobalVariables::roundNumber, 1);
    EXPECT_EQ(gm().gameEnd, GameEnd::None);
}

TEST_F(GameEndingTest, PlayAgainAfterEndGameLeadsToPairing)
{
    StartGame();
    ASSERT_TRUE(t.Click("quitButton"));
    t.Run(0.6);
    ASSERT_TRUE(t.Click("EndGame"));
    serial->connected = false; // the link was stopped
    t.Run(1.0);
    Sent();
    ASSERT_TRUE(t.Click("ReInitializeGame"));
    t.Frame();
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(t.engine().ActiveScreen(), Utils::ParentPairingScene);
}

// Without a transport the glass-event simulator is the glass: Play again restarts while its
// link rows say a glass is there.
TEST_F(GameEndingTest, PlayAgainWithTheSimulatedGlassOfADesktopRestarts)
{
    StartGame();
    t.app().platform = platform::PlatformProfile::Linux;
    serial->connected = false;
    GlobalVariables::deviceConnected = true;
    gm().ShowGameSummary();
    t.Run(1.0);
    ASSERT_TRUE(t.Click("ReInitializeGame"));
    EXPECT_TRUE(t.RunUntil([&] { return Shown("makeAFace"); }, 2.0));
    EXPECT_FALSE(Shown("bluetoothLostObject"));
}

} // namespace
} // namespace velquin::testing
