/*
 * Keeps games and their rounds in an SQLite file and reads them back as records. The constructor
 * opens, checks and migrates the file, and its result governs the other methods: without a handle
 * reads come back empty, and without write permission the writers return 0 or false at once. A
 * game is written in steps, BeginGame for its row, SaveRound for its rounds and EndGame for its
 * ending, so one cut short keeps the rounds already saved. Problems are gathered as warnings until
 * TakeWarnings hands them over.
 */
#include "history/HistoryStore.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <system_error>
#include <utility>

#include <sqlite3.h>

namespace velquin {

namespace fs = std::filesystem;

namespace {

// A prepared statement that finalizes itself.
class Statement {
public:
    // A failed prepare leaves the pointer null. Step then returns SQLITE_ERROR, so callers that
    // check only Step still notice.
    Statement(sqlite3* db, const char* sql)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
            m_stmt = nullptr;
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    // A copy would finalize the same statement twice.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    explicit operator bool() const { return m_stmt != nullptr; }
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so a temporary string may be gone before Step
    // runs. Parameters are numbered from 1, columns from 0.
    void Text(int i, const std::string& s) { sqlite3_bind_text(m_stmt, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT); }
    void Int(int i, std::int64_t v) { sqlite3_bind_int64(m_stmt, i, v); }
    void Real(int i, double v) { sqlite3_bind_double(m_stmt, i, v); }
    int Step() { return m_stmt ? sqlite3_step(m_stmt) : SQLITE_ERROR; }
    std::int64_t ColumnInt(int i) const { return sqlite3_column_int64(m_stmt, i); }
    double ColumnReal(int i) const { return sqlite3_column_double(m_stmt, i); }
    // SQL NULL reads as an empty string, as with ended_at of an unfinished game. The length is
    // asked for after the text, because conversion to text can change it.
    std::string ColumnText(int i) const
    {
        const auto* text = sqlite3_column_text(m_stmt, i);
        return text ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, i)))
                    : std::string();
    }

private:
    sqlite3_stmt* m_stmt { nullptr };
};

// Each step takes the file from version i to i + 1, in one transaction with its version number.
constexpr std::array<const char*, HistoryStore::kSchemaVersion> kMigrations {
    // 1: games and their rounds.
    "CREATE TABLE games (id INTEGER PRIMARY KEY, child_id INTEGER NOT NULL, child_name TEXT NOT NULL,"
    " adult INTEGER NOT NULL DEFAULT 0, glass_id TEXT NOT NULL DEFAULT '', started_at TEXT NOT NULL,"
    " ended_at TEXT, seconds REAL NOT NULL DEFAULT 0, ended_by TEXT);"
    "CREATE TABLE rounds (game_id INTEGER NOT NULL REFERENCES games(id), number INTEGER NOT NULL,"
    " emotion TEXT NOT NULL, outcome TEXT NOT NULL, gems INTEGER NOT NULL DEFAULT 0,"
    " PRIMARY KEY (game_id, number));",
    // 2: a start that sorts across time zones, and the index the Progress screen reads by.
    "ALTER TABLE games ADD COLUMN started_unix INTEGER NOT NULL DEFAULT 0;"
    "UPDATE games SET started_unix = COALESCE(CAST(strftime('%s', started_at) AS INTEGER), 0);"
    "CREATE INDEX games_by_child ON games (child_id, started_unix);",
};

// The low byte is the primary result code; extended codes keep their detail above it. 267, a form
// of SQLITE_CORRUPT, masks to 11. Other failures, such as a locked file, are not damage and must
// not cause the file to be set aside.
bool IsDamaged(int code)
{
    code &= 0xFF;
    return code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
}

} // namespace

HistoryStore::HistoryStore(const fs::path& file) : m_file(file)
{
    if (!Open())
        Warn("the history of games is not kept in this run (" + m_file.string() + " cannot be opened).");
}

HistoryStore::~HistoryStore() { sqlite3_close(m_db); }

void HistoryStore::Warn(std::string text) { m_warnings.push_back("History: " + std::move(text)); }

// The exchange empties the list, so a warning is handed over once.
std::vector<std::string> HistoryStore::TakeWarnings() { return std::exchange(m_warnings, {}); }

// The message is allocated by SQLite and has to be released with sqlite3_free. When there is none,
// the general text for the code is used.
bool HistoryStore::Exec(const char* sql)
{
    char* message = nullptr;
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        Warn(std::string("a write failed: ") + (message ? message : sqlite3_errstr(rc)));
        sqlite3_free(message);
    }
    return rc == SQLITE_OK;
}

// Makes at most two attempts. Damage found in the first moves the file aside, and the second
// creates a new one; any other failure, or damage again, leaves m_db null and returns false.
bool HistoryStore::Open()
{
    std::error_code error;
    // The error is not examined here: if the folder is missing, the open below fails.
    fs::create_directories(m_file.parent_path(), error);
    for (int attempt = 0; attempt < 2; ++attempt) {
        sqlite3_close(m_db);
        m_db = nullptr;
        // With SQLITE_OPEN_NOFOLLOW the open fails if the path is a symbolic link.
        int rc = sqlite3_open_v2(m_file.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW,
                                 nullptr);
        if (rc == SQLITE_OK) {
            // A lock held by another connection is waited for up to 2 seconds before a call gives
            // up.
            sqlite3_busy_timeout(m_db, 2000);
            ::chmod(m_file.c_str(), 0600);
            // A write-ahead log: a commit is one append, and a kill never tears an earlier one.
            rc = sqlite3_exec(m_db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON;", nullptr,
                              nullptr, nullptr);
        }
        if (rc == SQLITE_OK) {
            // Opening alone need not read the file, so damage may first show here. The statement
            // must end with this block: sqlite3_close refuses to close a connection that still has
            // a live statement.
            Statement check(m_db, "PRAGMA quick_check;");
            // A sound file gives one row, "ok"; any other first row counts as corruption. If the
            // prepare failed, Step has only SQLITE_ERROR to give, so the real code is fetched from
            // the connection for IsDamaged.
            rc = check.Step();
            if (rc == SQLITE_ROW)
                rc = check.ColumnText(0) == "ok" ? SQLITE_OK : SQLITE_CORRUPT;
            else if (rc != SQLITE_DONE)
                rc = sqlite3_errcode(m_db);
        }
        if (rc == SQLITE_OK)
            return Migrate();
        if (!IsDamaged(rc) || attempt > 0)
            break;
        // Keep the damaged file's bytes beside it and start a new history.
        sqlite3_close(m_db);
        m_db = nullptr;
        const fs::path aside = m_file.string() + ".damaged";
        // The write-ahead log can hold commits not yet in the main file, and a log left behind
        // would lie beside the new database. A companion file that does not exist only sets the
        // error, which is not read.
        for (const char* suffix : { "", "-wal", "-shm" }) {
            fs::rename(m_file.string() + suffix, aside.string() + suffix, error);
        }
        Warn("the history file was damaged; it is kept as " + aside.string() + " and a new history begins.");
    }
    // SQLite can hand out a handle even when opening fails, so it is closed on this path too.
    sqlite3_close(m_db);
    m_db = nullptr;
    return false;
}

// Brings the schema up to date from the file's user_version, which is 0 in a new file. Each path
// returns true because the file can still be read; m_bWritable is set only when no step is left to
// run. m_openedVersion keeps the version found at opening, not the one reached.
bool HistoryStore::Migrate()
{
    Statement version(m_db, "PRAGMA user_version;");
    m_openedVersion = version.Step() == SQLITE_ROW ? static_cast<int>(version.ColumnInt(0)) : 0;
    if (m_openedVersion > kSchemaVersion) {
        Warn("the history file has schema " + std::to_string(m_openedVersion) + ", newer than this app's " +
             std::to_string(kSchemaVersion) + ": it is read but not written.");
        return true;
    }
    // A file at version 1 starts with kMigrations[1], which takes it to 2.
    for (int from = m_openedVersion; from < kSchemaVersion; ++from) {
        const std::string step = std::string("BEGIN IMMEDIATE;") + kMigrations[static_cast<std::size_t>(from)] +
                                 "PRAGMA user_version=" + std::to_string(from + 1) + ";COMMIT;";
        if (!Exec(step.c_str())) {
            // sqlite3_exec stops at the first statement that fails, which can leave the
            // transaction open.
            Exec("ROLLBACK;");
            Warn("the history file could not be brought from schema " + std::to_string(from) + " to " +
                 std::to_string(from + 1) + "; it is left as it was.");
            return true; // readable as far as it goes; not written
        }
    }
    m_bWritable = true;
    return true;
}

// Returns the new row's id, or 0 when nothing was written; SaveRound and EndGame refuse a game of
// 0. ended_at and ended_by stay NULL until EndGame, and Games reads that as unfinished.
std::int64_t HistoryStore::BeginGame(const Player& player, const std::string& glassId, const std::string& startedAt,
                                     std::int64_t startedUnix)
{
    if (!Writable())
        return 0;
    Statement insert(m_db, "INSERT INTO games (child_id, child_name, adult, glass_id, started_at, started_unix)"
                           " VALUES (?, ?, ?, ?, ?, ?);");
    insert.Int(1, player.id);
    insert.Text(2, player.name);
    insert.Int(3, player.adult ? 1 : 0);
    insert.Text(4, glassId);
    insert.Text(5, startedAt);
    insert.Int(6, startedUnix);
    if (insert.Step() != SQLITE_DONE) {
        Warn(std::string("a game could not be written: ") + sqlite3_errmsg(m_db));
        return 0;
    }
    return sqlite3_last_insert_rowid(m_db);
}

// Writes the round and the game's running play time in one transaction. The same round may be
// saved again: number 3 stored with 0 gems and later with 5 stays one row, holding 5, because the
// key is game and number.
bool HistoryStore::SaveRound(std::int64_t game, const RoundRecord& round, const std::string& glassId, double seconds)
{
    if (!Writable() || game == 0)
        return false;
    if (!Exec("BEGIN IMMEDIATE;"))
        return false;
    Statement save(m_db, "INSERT OR REPLACE INTO rounds (game_id, number, emotion, outcome, gems) VALUES (?, ?, ?, ?, ?);");
    save.Int(1, game);
    save.Int(2, round.number);
    save.Text(3, round.emotion);
    save.Text(4, std::string(OutcomeName(round.outcome)));
    save.Int(5, round.gems);
    bool ok = save.Step() == SQLITE_DONE;
    // An empty glassId keeps the stored one. It is bound twice because each plain question mark is
    // a parameter of its own.
    Statement update(m_db, "UPDATE games SET seconds = ?, glass_id = CASE WHEN ? = '' THEN glass_id ELSE ? END"
                           " WHERE id = ?;");
    update.Real(1, seconds);
    update.Text(2, glassId);
    update.Text(3, glassId);
    update.Int(4, game);
    ok = ok && update.Step() == SQLITE_DONE;
    if (!ok) {
        // The error text is read before the rollback, which would replace it.
        Warn(std::string("round ") + std::to_string(round.number) + " could not be written: " + sqlite3_errmsg(m_db));
        Exec("ROLLBACK;");
        return false;
    }
    return Exec("COMMIT;");
}

// One UPDATE is a transaction by itself, so no BEGIN is needed. The seconds given here replace
// those left by the last SaveRound.
bool HistoryStore::EndGame(std::int64_t game, GameEndedBy endedBy, const std::string& endedAt, double seconds,
                           const std::string& glassId)
{
    if (!Writable() || game == 0)
        return false;
    Statement end(m_db, "UPDATE games SET ended_at = ?, ended_by = ?, seconds = ?,"
                        " glass_id = CASE WHEN ? = '' THEN glass_id ELSE ? END WHERE id = ?;");
    end.Text(1, endedAt);
    end.Text(2, std::string(EndedByName(endedBy)));
    end.Real(3, seconds);
    end.Text(4, glassId);
    end.Text(5, glassId);
    end.Int(6, game);
    if (end.Step() != SQLITE_DONE) {
        Warn(std::string("the end of a game could not be written: ") + sqlite3_errmsg(m_db));
        return false;
    }
    return true;
}

// Returns games newest first, for one player or for everyone, with a limit of 0 meaning no limit.
// The games are read first, then the rounds with one query per game.
std::vector<GameRecord> HistoryStore::Games(std::optional<std::int32_t> playerId, std::size_t limit)
{
    std::vector<GameRecord> games;
    if (!m_db)
        return games;
    // started_unix exists from schema 2, either found at opening or added by a completed
    // migration. A version 1 file that could not be migrated is sorted by id, since naming a
    // missing column would fail the prepare.
    const bool bNew = m_openedVersion >= 2 || m_bWritable;
    // The numbered parameters keep the limit at 2 whether or not the player filter is present.
    const std::string sql = std::string("SELECT id, child_id, child_name, adult, glass_id, started_at, ended_at, seconds,"
                                        " ended_by FROM games") +
                            (playerId ? " WHERE child_id = ?1" : "") +
                            (bNew ? " ORDER BY started_unix DESC, id DESC" : " ORDER BY id DESC") + " LIMIT ?2;";
    Statement select(m_db, sql.c_str());
    if (!select) {
        Warn(std::string("the history cannot be read: ") + sqlite3_errmsg(m_db));
        return games;
    }
    if (playerId)
        select.Int(1, *playerId);
    // SQLite takes a negative LIMIT as none.
    select.Int(2, limit == 0 ? -1 : static_cast<std::int64_t>(limit));
    while (select.Step() == SQLITE_ROW) {
        GameRecord game;
        game.id = select.ColumnInt(0);
        game.player.id = static_cast<std::int32_t>(select.ColumnInt(1));
        game.player.name = select.ColumnText(2);
        game.player.adult = select.ColumnInt(3) != 0;
        game.glassId = select.ColumnText(4);
        game.startedAt = select.ColumnText(5);
        game.endedAt = select.ColumnText(6);
        game.seconds = std::max(0.0, select.ColumnReal(7));
        const std::string endedBy = select.ColumnText(8);
        // An unfinished game has an empty text here, so it keeps the default Unfinished without a
        // warning.
        if (auto value = EndedByFromName(endedBy))
            game.endedBy = *value;
        else if (!endedBy.empty())
            Warn("game " + std::to_string(game.id) + " ended in an unknown way (\"" + endedBy + "\"); read as unfinished.");
        games.push_back(std::move(game));
    }
    for (GameRecord& game : games) {
        Statement each(m_db, "SELECT number, emotion, outcome, gems FROM rounds WHERE game_id = ? ORDER BY number;");
        each.Int(1, game.id);
        while (each.Step() == SQLITE_ROW) {
            RoundRecord round;
            round.number = static_cast<std::int32_t>(each.ColumnInt(0));
            round.emotion = each.ColumnText(1);
            const std::string outcome = each.ColumnText(2);
            // Clamped in 64 bits before narrowing, so a negative count reads as 0.
            round.gems = static_cast<std::int32_t>(std::max<std::int64_t>(0, each.ColumnInt(3)));
            const auto value = OutcomeFromName(outcome);
            // Only the unreadable round is dropped; the game and its other rounds are still
            // returned.
            if (!value || round.emotion.empty()) {
                Warn("round " + std::to_string(round.number) + " of game " + std::to_string(game.id) +
                     " is not readable (outcome \"" + outcome + "\", emotion \"" + round.emotion + "\"); skipped.");
                continue;
            }
            round.outcome = *value;
            game.rounds.push_back(std::move(round));
        }
    }
    return games;
}

} // namespace velquin
