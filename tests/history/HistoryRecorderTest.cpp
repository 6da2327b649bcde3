// The history a played game leaves: each round's target emotion, answer and gems in order, and
// the way the game ended, written by the game screen's recorder through the I/O thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "account/PersistentVariables.h"
#include "game/GameFixture.h"
#include "game/SendEmotionToGlass.h"
#include "history/HistoryCsv.h"
#include "history/HistoryRecorder.h"
#include "history/HistoryStore.h"
#include "history/HistoryWriter.h"
#include "support/ChildProcess.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;

// Every test here starts with a signed-in child in multi mode, plays through the real screens, and
// then judges the game by what can be read back from the history file, not by the recorder's own
// state.
class HistoryRecorderTest : public testing::GameFixture {
protected:
    // These statics are set before the test body runs, so a later StartGame finds the child
    // already there. The id 42 and the name Mila are what the tests expect back in the stored
    // record and the exported row.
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
        // Writes are queued to another thread, so the writer is closed before the file is read;
        // otherwise a game just ended could still be on its way. Closing is not final: the test of
        // the endings calls this after every game, and the next game is still recorded.
        HistoryWriter::Close();
        HistoryStore store(HistoryRecorder::DefaultFile());
        // Passing nullopt names no child, where an id would ask for the games of that one.
        return store.Games(std::nullopt);
    }

    /// The round's answer, then the countdown, then the next round.
    void NextRound()
    {
        // An ASSERT in a helper leaves only the helper, so after a failure here the calling test
        // still goes on to its next line. The last wait allows up to 3 seconds for the new round
        // to show its prompt.
        t.Run(20.0 + 1.0);
        ASSERT_TRUE(t.Click("nextRoundButtonObject"));
        ASSERT_TRUE(t.RunUntil([&] { return Shown("makeAFace"); }, 3.0));
    }
};

TEST_F(HistoryRecorderTest, EachRoundAndTheEndingOfAPlayedGameAreKept)
{
    // correctEmotion holds only the current round's target, so it is copied at the start of each
    // round, to be compared with the stored rounds in the same order.
    std::vector<std::string> emotions;
    StartGame();
    emotions.push_back(GlobalVariables::correctEmotion);
    AnswerCorrectly();
    // The first round's gems come from two sources that must be added up: 5 from this message and
    // 10 from the adult's button below, which gives the 15 expected at the end.
    Glass("+gem:5"); // the glass's gems for the answer
    t.Run(5.0);
    ASSERT_TRUE(t.Click("gemsButtonObject"));
    ASSERT_TRUE(t.Click("Feedback1"));         // what the child did well unlocks the gems
    ASSERT_TRUE(t.Click("ClickOnGemButton2")); // and the adult's 10
    NextRound();
    emotions.push_back(GlobalVariables::correctEmotion);
    // A frame runs after each message, so the game can take up the face, the confirmation and the
    // wrong answer one at a time and in that order.
    Glass(Shared::FaceDetected);
    t.Frame();
    Glass(Shared::EmotionConfirmed);
    t.Frame();
    Glass(Shared::IncorrectAnswer);
    t.Frame();
    NextRound();
    emotions.push_back(GlobalVariables::correctEmotion);
    // No answer arrives in these 5.5 seconds, so pressing the button closes the round as skipped.
    t.Run(5.5);
    ASSERT_TRUE(t.Click("nextRoundButtonObject")); // skipped
    ASSERT_TRUE(t.RunUntil([&] { return Shown("makeAFace"); }, 3.0));
    emotions.push_back(GlobalVariables::correctEmotion);
    t.Run(1.0);
    // The clock is read before the quit clicks, while the game is still running; the stored length
    // may differ from it by up to 0.1 seconds.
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
    // The size is asserted first because the loop indexes the stored rounds by the expected count.
    // Stored rounds are numbered from 1, so index 0 must hold number 1.
    ASSERT_EQ(game.rounds.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(game.rounds[i].number, static_cast<int>(i) + 1);
        EXPECT_EQ(game.rounds[i].emotion, emotions[i]);
        EXPECT_EQ(game.rounds[i].outcome, expected[i].outcome);
        EXPECT_EQ(game.rounds[i].gems, expected[i].gems);
    }
}

// Splits one CSV line (no quoted line breaks) into its fields.
std::vector<std::string> CsvFields(const std::string& line)
{
    // The list starts with one empty field, so back() is valid from the first character on, and an
    // empty line gives one empty field.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        // Inside quotes a doubled quote stands for one: the first is looked at, the index moves
        // on, and the second is appended. So "Mila ""Mo"", 6" in quotes becomes Mila "Mo", 6 in a
        // single field, because its comma is met while quoted is still true. This case has to come
        // before the plain quote, which would end the quoting.
        if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"')
            fields.back() += line[++i];
        else if (c == '"')
            quoted = !quoted;
        else if (c == ',' && !quoted)
            fields.emplace_back();
        else
            fields.back() += c;
    }
    return fields;
}

TEST_F(HistoryRecorderTest, TheExportHasItsColumnsAndARowPerGameAsItWasPlayed)
{
    // The quotes and the comma in this name force the export to quote and escape the field. It is
    // set before StartGame so that the game is recorded under it.
    PersistentVariables::current_user->displayName = "Mila \"Mo\", 6";
    StartGame();
    const std::string first = GlobalVariables::correctEmotion;
    AnswerCorrectly();
    Glass("+gem:5");
    NextRound();
    const std::string second = GlobalVariables::correctEmotion;
    Glass(Shared::FaceDetected);
    t.Frame();
    Glass(Shared::EmotionConfirmed);
    t.Frame();
    Glass(Shared::IncorrectAnswer);
    t.Frame();
    // Because time ends before a third round begins, the row must count 2 rounds and none skipped,
    // unlike a game that is quit in the middle of a round.
    t.Run(300.0); // the clock runs out during the countdown
    ASSERT_TRUE(t.Click("EndGameScript"));
    const float played = GlobalVariables::time;
    t.Frame();

    HistoryWriter::Close();
    HistoryStore store(HistoryRecorder::DefaultFile());
    const fs::path file = t.dataFolder() / "export.csv";
    const ExportResult result = ExportHistory(store, file);
    ASSERT_TRUE(result.ok) << result.problem;
    EXPECT_EQ(result.games, 1u);
    std::string csv = testing::ReadFile(file);
    std::vector<std::string> lines;
    // Each pass cuts one line and steps over the two characters of its CRLF. The last line needs
    // its CRLF too, as a missing one fails the assertion.
    for (std::size_t at = 0; at < csv.size();) {
        const std::size_t end = csv.find("\r\n", at);
        ASSERT_NE(end, std::string::npos) << "every line ends in CRLF";
        lines.push_back(csv.substr(at, end - at));
        at = end + 2;
    }
    ASSERT_EQ(lines.size(), 2u);
    const std::vector<std::string> header = CsvFields(lines[0]);
    std::vector<std::string> expectedHeader { "child_id", "child_name", "started_at", "ended_at", "seconds", "rounds",
                                              "right", "wrong", "skipped", "gems", "ended_by" };
    // After the eleven fixed columns comes a right and wrong pair for each emotion, in the order
    // of emotionList, so a change to that list changes the export's columns.
    for (const char* emotion : SendEmotionToGlass::emotionList) {
        expectedHeader.push_back(std::string("right_") + emotion);
        expectedHeader.push_back(std::string("wrong_") + emotion);
    }
    EXPECT_EQ(header, expectedHeader);

    const std::vector<std::string> row = CsvFields(lines[1]);
    // The lookup below finds a position in the header and uses it in the row, which is valid only
    // while both have the same length.
    ASSERT_EQ(row.size(), header.size());
    // A missing column gives the text <absent>, so the comparison fails with a readable value and
    // nothing is read past the end of the row.
    auto column = [&](const std::string& name) {
        const auto at = std::find(header.begin(), header.end(), name);
        return at == header.end() ? std::string("<absent>") : row[static_cast<std::size_t>(at - header.begin())];
    };
    EXPECT_EQ(column("child_id"), "42");
    EXPECT_EQ(column("child_name"), "Mila \"Mo\", 6");
    // The times must carry a numeric offset such as +01:00; a trailing Z or fractions of a second
    // would not match.
    const std::regex iso(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}[+-]\d{2}:\d{2})");
    EXPECT_TRUE(std::regex_match(column("started_at"), iso)) << column("started_at");
    EXPECT_TRUE(std::regex_match(column("ended_at"), iso)) << column("ended_at");
    EXPECT_EQ(column("seconds"), std::to_string(std::lround(played)));
    EXPECT_EQ(column("rounds"), "2");
    EXPECT_EQ(column("right"), "1");
    EXPECT_EQ(column("wrong"), "1");
    EXPECT_EQ(column("skipped"), "0");
    // Only the glass's 5 gems count, since the adult's gem button is not pressed in this game.
    EXPECT_EQ(column("gems"), "5");
    EXPECT_EQ(column("ended_by"), "time_up");
    for (const char* emotion : SendEmotionToGlass::emotionList) {
        SCOPED_TRACE(emotion);
        // first and second are strings, so this compares text and not pointers. It also holds if
        // both rounds drew the same emotion: that emotion then has 1 in both of its columns.
        EXPECT_EQ(column(std::string("right_") + emotion), emotion == first ? "1" : "0");
        EXPECT_EQ(column(std::string("wrong_") + emotion), emotion == second ? "1" : "0");
    }
}

TEST_F(HistoryRecorderTest, EveryWayAGameEndsIsKept)
{
    // One way to end a game: the label shown on failure, the ending expected in the file, and the
    // action that brings it about after one right answer.
    struct Case {
        const char* name;
        GameEndedBy endedBy;
        std::function<void()> end;
    };
    const std::vector<Case> cases {
        { "the clock ran out and the adult took no extra minute", GameEndedBy::TimeUp,
          [this] {
              // One step more than the 300 seconds carries the clock past its limit.
              t.Run(300.0 + kStep);
              ASSERT_TRUE(t.Click("EndGameScript"));
          } },
        { "the clock ran out twice", GameEndedBy::TimeUp,
          [this] {
              // The extra minute is accepted once. The 61 seconds that follow use it up, and this
              // time no button is pressed to end the game.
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
    // All cases share one history file, so its count must grow by exactly one per case. An ending
    // that stored nothing, or stored the game twice, would fail at its own case.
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
