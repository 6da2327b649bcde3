// The history of games in its own SQLite file ("history.sqlite3" in the data folder): one row
// per game, one per round. Every write is one transaction in a write-ahead log, so a kill loses
// at most the write under way and never an earlier game. The schema carries its version
// (PRAGMA user_version); an older file is migrated step by step when it is opened, a newer one
// is read but never written.
//
// Synchronous and single-threaded: the app uses it only on HistoryWriter's I/O thread; the
// export command and the tests use it directly. Problems (a damaged file, a bad row) are
// collected as warnings for the caller to log; a damaged file is moved aside, never deleted.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "history/GameRecord.h"

struct sqlite3;

namespace velquin {

class HistoryStore {
public:
    static constexpr const char* kFileName = "history.sqlite3";
    /// The schema this build writes. 1: games and rounds; 2: games carry their UTC start
    /// (seconds since 1970) and are indexed by child and start.
    static constexpr int kSchemaVersion = 2;

    /// Opens (or creates) `file` and brings its schema up to kSchemaVersion.
    explicit HistoryStore(const std::filesystem::path& file);
    ~HistoryStore();
    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;

    const std::filesystem::path& File() const { return m_file; }
    /// True when the file is open and may be written.
    bool Writable() const { return m_db && m_bWritable; }
    /// The schema version the file had when it was opened (0 for a new file).
    int OpenedVersion() const { return m_openedVersion; }

    /// A new game; its id, or 0 when it could not be written.
    std::int64_t BeginGame(const Player& player, const std::string& glassId, const std::string& startedAt,
                           std::int64_t startedUnix);
    /// Writes `round` of `game` (again: the same number replaces it), and the glass once known.
    bool SaveRound(std::int64_t game, const RoundRecord& round, const std::string& glassId, double seconds);
    /// Marks `game` ended.
    bool EndGame(std::int64_t game, GameEndedBy endedBy, const std::string& endedAt, double seconds,
                 const std::string& glassId);

    /// Games, newest first: of `playerId` (every player when empty), at most `limit` (0: all).
    std::vector<GameRecord> Games(std::optional<std::int32_t> playerId, std::size_t limit = 0);

    /// The warnings collected since the last call, each one line.
    std::vector<std::string> TakeWarnings();

private:
    bool Open();
    bool Migrate();
    bool Exec(const char* sql);
    void Warn(std::string text);

    std::filesystem::path m_file;
    sqlite3* m_db { nullptr };
    bool m_bWritable { false };
    int m_openedVersion { 0 };
    std::vector<std::string> m_warnings;
};

} // namespace velquin
