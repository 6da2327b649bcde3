// The history file itself: an older file migrated on opening with its games kept, a file of a
// newer app read but left unwritten, a damaged file kept aside, and rows it cannot read skipped
// with a warning.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <sqlite3.h>

#include "history/HistoryStore.h"
#include "support/TestEngine.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;

// Runs SQL through a plain SQLite connection, so a test can lay down a file in a state
// HistoryStore would not write itself. Opening creates the file if it is not there.
void Exec(const fs::path& file, const std::string& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    // EXPECT is used so that the lines below still run after a failed statement. SQLite allocates
    // the error text, so sqlite3_free must release it, and that accepts the null left by a
    // success.
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

// Reads the schema version straight from the file, independently of what the store reports. It
// returns -1 when no row comes back.
int UserVersion(const fs::path& file)
{
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA user_version;", -1, &stmt, nullptr);
    const int version = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int(stmt, 0) : -1;
    // The statement is finalized before closing, because sqlite3_close refuses to close a
    // connection that still has an open statement.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return version;
}

// A file as the first schema wrote it: two games of one child, the later one started first in
// its local time but later in UTC (a trip across time zones).
constexpr const char* kVersion1 =
    "CREATE TABLE games (id INTEGER PRIMARY KEY, child_id INTEGER NOT NULL, child_name TEXT NOT NULL,"
    " adult INTEGER NOT NULL DEFAULT 0, glass_id TEXT NOT NULL DEFAULT '', started_at TEXT NOT NULL,"
    " ended_at TEXT, seconds REAL NOT NULL DEFAULT 0, ended_by TEXT);"
    "CREATE TABLE rounds (game_id INTEGER NOT NULL REFERENCES games(id), number INTEGER NOT NULL,"
    " emotion TEXT NOT NULL, outcome TEXT NOT NULL, gems INTEGER NOT NULL DEFAULT 0,"
    " PRIMARY KEY (game_id, number));"
    "INSERT INTO games VALUES (1, 7, 'Ada', 0, 'G-1', '2026-12-20T10:00:00+01:00', '2026-12-20T10:05:00+01:00',"
    " 300, 'time_up');"
    "INSERT INTO games VALUES (2, 7, 'Ada', 0, 'G-1', '2026-12-20T09:30:00-02:00', '2026-12-20T09:31:00-02:00',"
    " 60, 'glass');"
    "INSERT INTO rounds VALUES (1, 1, 'happy', 'right', 10), (1, 2, 'sad', 'wrong', 0), (2, 1, 'angry', 'skipped', 0);"
    "PRAGMA user_version = 1;";

TEST(HistoryStoreTest, AFileOfTheFirstSchemaIsMigratedWithItsGamesKept)
{
    testing::TestEngine t;
    const fs::path file = t.dataFolder() / HistoryStore::kFileName;
    Exec(file, kVersion1);

    {
        // The inner block ends this store's life before the file's version is read through another
        // connection and the file is opened a second time.
        HistoryStore store(file);
        // OpenedVersion tells the version the file had when it was opened, not the one it was
        // migrated to: 1 here, and the current schema version for the second store below.
        EXPECT_EQ(store.OpenedVersion(), 1);
        EXPECT_TRUE(store.Writable());
        EXPECT_TRUE(store.TakeWarnings().empty());
        const auto games = store.Games(7);
        ASSERT_EQ(games.size(), 2u);
        // Newest first by the instant: 09:30 at -02:00 is 11:30 UTC, after 10:00 at +01:00.
        EXPECT_EQ(games[0].id, 2);
        EXPECT_EQ(games[0].endedBy, GameEndedBy::Glass);
        EXPECT_EQ(games[1].id, 1);
        EXPECT_EQ(games[1].endedBy, GameEndedBy::TimeUp);
        ASSERT_EQ(games[1].rounds.size(), 2u);
        EXPECT_EQ(games[1].rounds[0].emotion, "happy");
        EXPECT_EQ(games[1].rounds[0].gems, 10);
        EXPECT_EQ(games[1].rounds[1].outcome, RoundOutcome::Wrong);
        // And the migrated file takes new games.
        EXPECT_NE(store.BeginGame({ 7, "Ada", false }, "G-2", "2026-12-21T08:00:00+00:00", 1'798'099'200), 0);
    }
    EXPECT_EQ(UserVersion(file), HistoryStore::kSchemaVersion);
    HistoryStore again(file);
    EXPECT_EQ(again.OpenedVersion(), HistoryStore::kSchemaVersion);
    // The two migrated games and the one begun after the migration make three.
    EXPECT_EQ(again.Games(7).size(), 3u);
}

TEST(HistoryStoreTest, AFileOfANewerAppIsReadButNotWritten)
{
    testing::TestEngine t;
    const fs::path file = t.dataFolder() / HistoryStore::kFileName;
    // The file has the first schema's tables and games, one more column, and a version number
    // above the app's own, which is what marks it as newer.
    Exec(file, std::string(kVersion1) + "ALTER TABLE games ADD COLUMN started_unix INTEGER NOT NULL DEFAULT 0;"
                                        "PRAGMA user_version = 9;");
    HistoryStore store(file);
    EXPECT_FALSE(store.Writable());
    EXPECT_EQ(store.Games(7).size(), 2u);
    // An id of 0 means that no game was begun; the writable store in the migration test returns
    // something else.
    EXPECT_EQ(store.BeginGame({ 7, "Ada", false }, "", "2026-12-21T08:00:00+00:00", 0), 0);
    const auto warnings = store.TakeWarnings();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("newer"), std::string::npos) << warnings[0];
    // The version must still be 9: stamping the app's own number on the file would make it look
    // older than it is.
    EXPECT_EQ(UserVersion(file), 9);
}

TEST(HistoryStoreTest, ADamagedFileIsKeptAsideAndANewHistoryBegins)
{
    testing::TestEngine t;
    const fs::path file = t.dataFolder() / HistoryStore::kFileName;
    // These bytes lack the header of a SQLite file. The unnamed stream closes at the end of the
    // statement, so all 8192 are written before the store opens the file.
    std::ofstream(file) << std::string(8192, 'x');
    HistoryStore store(file);
    EXPECT_TRUE(store.Writable());
    EXPECT_TRUE(store.Games(std::nullopt).empty());
    const auto warnings = store.TakeWarnings();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("damaged"), std::string::npos) << warnings[0];
    // The old file keeps its full size under its own name with .damaged added, so its contents are
    // moved aside and not cut short.
    EXPECT_EQ(fs::file_size(file.string() + ".damaged"), 8192u);
}

TEST(HistoryStoreTest, RowsItCannotReadAreSkippedWithAWarning)
{
    testing::TestEngine t;
    const fs::path file = t.dataFolder() / HistoryStore::kFileName;
    // Three values are unreadable: an outcome that is not known, an empty emotion, and an ending
    // that is not known.
    Exec(file, std::string(kVersion1) + "INSERT INTO rounds VALUES (1, 3, 'happy', 'maybe', 0), (1, 4, '', 'right', 0);"
                                        "UPDATE games SET ended_by = 'meteor' WHERE id = 2;");
    HistoryStore store(file);
    const auto games = store.Games(7);
    ASSERT_EQ(games.size(), 2u);
    // An unknown ending does not cost the game: it is still listed, as unfinished. An unreadable
    // round is left out, so game 1 shows 2 of its 4 rows.
    EXPECT_EQ(games[0].endedBy, GameEndedBy::Unfinished);
    EXPECT_EQ(games[1].rounds.size(), 2u);
    // One warning for each bad value: two rounds and one ending. They are taken after Games has
    // read the rows.
    EXPECT_EQ(store.TakeWarnings().size(), 3u);
}

} // namespace
} // namespace velquin
