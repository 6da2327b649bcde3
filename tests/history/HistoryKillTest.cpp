// A kill in the middle of a game: `velquin --headless` plays a game to its end and quits, a
// second run plays a round of the next game and is killed (SIGKILL) while the game goes on.
// The history file is whole: the first game with all it had, the second with its answered round,
// marked unfinished.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <sqlite3.h>

#include "foundation/Utils.h"
#include "history/HistoryStore.h"
#include "support/AppProcessTest.h"
#include "support/TestEngine.h"

namespace velquin {
namespace {

using testing::ChildProcess;
namespace fs = std::filesystem;

// One round answered correctly through the glass-event simulator, on the phone alone.
constexpr const char* kOneRound = "wait-for continueButton 10\n"
                                  "click-gui \"Here's more buttons!\" 10\n"
                                  "click-gui \"Bluetooth was reconnected!\"\n"
                                  "wait 0.1\n"
                                  "click continueButton\n"
                                  "wait-for makeAFace 5\n"
                                  "click-gui \"Face detected\"\n"
                                  "wait-for cursor 5\n"
                                  "click-gui \"Target emotion confirmed\"\n"
                                  "wait-for awaitingResponseObject 5\n"
                                  "click-gui \"Correct answer\"\n"
                                  "wait-text correctCounter \"1\" 5\n"
                                  "click-gui \"Menu hid!\"\n";

/// The rounds stored for the newest game, or -1 while there is no `games`-th game.
int RoundsOfGame(const fs::path& file, int games)
{
    sqlite3* db = nullptr;
    int rounds = -1;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 500);
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db,
                               "SELECT (SELECT count(*) FROM games),"
                               " (SELECT count(*) FROM rounds WHERE game_id = (SELECT max(id) FROM games));",
                               -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_int(stmt, 0) == games)
            rounds = sqlite3_column_int(stmt, 1);
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return rounds;
}

TEST(HistoryKillTest, AKillInTheMiddleOfAGameKeepsEveryEarlierGameWhole)
{
    testing::TestEngine t;
    const auto folder = t.dataFolder();
    if (!fs::exists(VELQUIN_BINARY))
        GTEST_SKIP() << "velquin is not built";
    const fs::path file = folder / "data" / HistoryStore::kFileName;
    const std::string address = testing::FreeLoopbackAddress();
    const testing::HeadlessApp app { "android", "--serial-listen", address, folder, Utils::KvGameScene };
    auto args = testing::HeadlessAppArgs(app);
    for (const char* extra : { "--debug-overlay", "--fixed-dt", "0.02" })
        args.emplace_back(extra);

    // The first game: one right answer, then the adult ends it.
    std::ofstream(folder / "app.ui") << kOneRound << "click quitButton\n"
                                                     "click EndGame\n"
                                                     "wait 0.5\n"
                                                     "quit\n";
    {
        ChildProcess phone(VELQUIN_BINARY, args, folder / "app.out");
        ASSERT_TRUE(phone.Started());
        ASSERT_EQ(phone.Wait(60), 0) << testing::ReadFile(folder / "app.log") << phone.Output();
    }
    ASSERT_EQ(RoundsOfGame(file, 1), 1);

    // The second game: killed once its first round is on disk, with the game still going.
    std::ofstream(folder / "app.ui", std::ios::trunc) << kOneRound << "wait 80\n";
    ChildProcess phone(VELQUIN_BINARY, args, folder / "app2.out");
    ASSERT_TRUE(phone.Started());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (RoundsOfGame(file, 2) < 1 && !phone.Ended() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_FALSE(phone.Ended()) << testing::ReadFile(folder / "app.log") << phone.Output();
    phone.Kill();

    HistoryStore store(file);
    EXPECT_TRUE(store.TakeWarnings().empty()); // the quick check passed: nothing damaged
    const auto games = store.Games(std::nullopt);
    ASSERT_EQ(games.size(), 2u);
    const GameRecord& first = games[1];
    EXPECT_EQ(first.endedBy, GameEndedBy::Parent);
    EXPECT_FALSE(first.endedAt.empty());
    ASSERT_EQ(first.rounds.size(), 1u);
    EXPECT_EQ(first.rounds[0].outcome, RoundOutcome::Right);
    const GameRecord& second = games[0];
    EXPECT_EQ(second.endedBy, GameEndedBy::Unfinished);
    EXPECT_TRUE(second.endedAt.empty());
    ASSERT_EQ(second.rounds.size(), 1u);
    EXPECT_EQ(second.rounds[0].outcome, RoundOutcome::Right);
    EXPECT_GT(second.seconds, 0.0);

    // And `velquin --export-history` writes both, the cut-off one as unfinished, and exits.
    const fs::path csv = folder / "history.csv";
    ChildProcess exporter(VELQUIN_BINARY, { "--data-dir", (folder / "data").string(), "--export-history", csv.string() },
                          folder / "export.out");
    ASSERT_EQ(exporter.Wait(30), 0) << exporter.Output();
    EXPECT_NE(exporter.Output().find("Exported 2 games"), std::string::npos) << exporter.Output();
    const std::string text = testing::ReadFile(csv);
    EXPECT_EQ(text.rfind("child_id,child_name,started_at,ended_at,seconds,rounds,right,wrong,skipped,gems,ended_by,", 0), 0u)
        << text;
    const std::size_t firstRow = text.find("\r\n") + 2;
    const std::size_t secondRow = text.find("\r\n", firstRow) + 2;
    EXPECT_NE(text.substr(firstRow, secondRow - firstRow).find(",1,1,0,0,0,parent,"), std::string::npos) << text;
    EXPECT_NE(text.substr(secondRow).find(",1,1,0,0,0,unfinished,"), std::string::npos) << text;
}

TEST(HistoryKillTest, ExportingADataFolderWithoutHistoryWritesTheColumnsAlone)
{
    testing::TestEngine t;
    if (!fs::exists(VELQUIN_BINARY))
        GTEST_SKIP() << "velquin is not built";
    const fs::path csv = t.dataFolder() / "history.csv";
    ChildProcess exporter(VELQUIN_BINARY, { "--data-dir", (t.dataFolder() / "empty").string(), "--export-history", csv.string() },
                          t.dataFolder() / "export.out");
    ASSERT_EQ(exporter.Wait(30), 0) << exporter.Output();
    const std::string text = testing::ReadFile(csv);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_FALSE(fs::exists(t.dataFolder() / "empty" / HistoryStore::kFileName));
}

} // namespace
} // namespace velquin
