// The history a played game leaves: each round's target emotion, answer and gems in order, and
// the way the game ended, written by the game screen's recorder through the I/O thread.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "account/PersistentVariables.h"
#include "game/GameFixture.h"
#include "history/HistoryRecorder.h"
#include "history/HistoryStore.h"
#include "history/HistoryWriter.h"

namespace velquin {
namespace {

class HistoryRecorderTest : public testing::GameFixture {
protected:
    HistoryRecorderTest()
    {
        PersistentVariables::mode = "multi";
        User child;
        child.id = 42;
        child.displayName = "Mila";
        PersistentVariables::current_user = child;
    }

    /// The games on disk once every queued write has landed.
    std::vector<GameRecord> Stored()
    {
        HistoryWriter::Close();
        HistoryStore store(HistoryRecorder::DefaultFile());
        return store.Games(std::nullopt);
    }

    /// The round's answer, then the countdown, then the next round.
    void NextRound()
    {
        t.Run(20.0 + 1.0);
        ASSERT_TRUE(t.Click("nextRoundButtonObject"));
        ASSERT_TRUE(t.RunUntil([&] { return Shown("makeAFace"); }, 3.0));
    }
};

TEST_F(HistoryRecorderTest, EachRoundAndTheEndingOfAPlayedGameAreKept)
{
    std::vector<std::string> emotions;
    StartGame();
    emotions.push_back(GlobalVariables::correctEmotion);
    AnswerCorrectly();
    Glass("+gem:5"); // the glass's gems for the answer
    t.Run(5.0);
    ASSERT_TRUE(t.Click("gemsButtonObject"));
    ASSERT_TRUE(t.Click("ClickOnGemButton2")); // and the adult's 10
    NextRound();
    emotions.push_back(GlobalVariables::correctEmotion);
    Glass(Shared::FaceDetected);
    t.Frame();
    Glass(Shared::EmotionConfirmed);
    t.Frame();
    Glass(Shared::IncorrectAnswer);
    t.Frame();
    NextRound();
    emotions.push_back(GlobalVariables::correctEmotion);
    t.Run(5.5);
    ASSERT_TRUE(t.Click("nextRoundButtonObject")); // skipped
    ASSERT_TRUE(t.RunUntil([&] { return Shown("makeAFace"); }, 3.0));
    emotions.push_back(GlobalVariables::correctEmotion);
    t.Run(1.0);
    const float played = GlobalVariables::time;
    ASSERT_TRUE(t.Click("quitButton"));
    ASSERT_TRUE(t.Click("EndGame"));

    const auto games = Stored();
    ASSERT_EQ(games.size(), 1u);
    const GameRecord& game = games.front();
    EXPECT_EQ(game.player.id, 42);
    EXPECT_EQ(game.player.name, "Mila");
    EXPECT_FALSE(game.player.adult);
    EXPECT_EQ(game.endedBy, GameEndedBy::Parent);
    EXPECT_FALSE(game.endedAt.empty());
    EXPECT_NEAR(game.seconds, played, 0.1);
    struct Expected {
        RoundOutcome outcome;
        int gems;
    };
    // The last round was under way when the adult ended the game: it counts as skipped.
    const std::vector<Expected> expected { { RoundOutcome::Right, 15 }, { RoundOutcome::Wrong, 0 }, { RoundOutcome::Skipped, 0 }, { RoundOutcome::Skipped, 0 } };
    ASSERT_EQ(game.rounds.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(game.rounds[i].number, static_cast<int>(i) + 1);
        EXPECT_EQ(game.rounds[i].emotion, emotions[i]);
        EXPECT_EQ(game.rounds[i].outcome, expected[i].outcome);
        EXPECT_EQ(game.rounds[i].gems, expected[i].gems);
    }
}

TEST_F(HistoryRecorderTest, EveryWayAGameEndsIsKept)
{
    struct Case {
        const char* name;
        GameEndedBy endedBy;
        std::function<void()> end;
    };
    const std::vector<Case> cases {
        { "the clock ran out and the adult took no extra minute", GameEndedBy::TimeUp,
          [this] {
              t.Run(300.0 + kStep);
              ASSERT_TRUE(t.Click("EndGameScript"));
          } },
        { "the clock ran out twice", GameEndedBy::TimeUp,
          [this] {
              t.Run(300.0 + kStep);
              ASSERT_TRUE(t.Click("ContinueScript"));
              t.Run(60.0 + 1.0);
          } },
        { "the glass said it left", GameEndedBy::Glass,
          [] { Messaging::TellGame(Messaging::GameEvent::GlassLeft); } },
        { "the link was lost and the adult gave up on it", GameEndedBy::Glass,
          [this] { gm().EndGameAfterLinkLost(); } },
        { "the adult left the game screen", GameEndedBy::Parent,
          [this] { t.LoadScreen(Utils::V2CorvaneIntroScene); } },
    };
    std::size_t played = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartGame();
        AnswerCorrectly();
        c.end();
        t.Frame();
        const auto games = Stored();
        ASSERT_EQ(games.size(), ++played);
        EXPECT_EQ(games.front().endedBy, c.endedBy); // the newest first
        ASSERT_EQ(games.front().rounds.size(), 1u);
        EXPECT_EQ(games.front().rounds.front().outcome, RoundOutcome::Right);
    }
}

} // namespace
} // namespace velquin
