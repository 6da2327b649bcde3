// One game of Kelvo as the phone keeps it: who played, on which glass, when it started and
// ended, how long it lasted, how it ended, and each round's target emotion, answer and gems.
// Plain records and their stored names; no storage here (HistoryStore) and no screen.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velquin {

enum class RoundOutcome { Right,
                          Wrong,
                          Skipped };

/// How a game ended; Unfinished when the app stopped before it did (a kill, a crash).
enum class GameEndedBy { Unfinished,
                         TimeUp,
                         Parent,
                         Glass };

struct RoundRecord {
    std::int32_t number { 0 };
    std::string emotion;
    RoundOutcome outcome { RoundOutcome::Skipped };
    std::int32_t gems { 0 };
};

/// Who played: a child, or the adult when no child was chosen.
struct Player {
    std::int32_t id { 0 };
    std::string name;
    bool adult { false };
};

struct GameRecord {
    std::int64_t id { 0 };
    Player player;
    std::string glassId;
    std::string startedAt; ///< ISO 8601 local time with its offset ("2026-12-25T08:00:00+01:00")
    std::string endedAt;   ///< the same; empty while unfinished
    double seconds { 0 };  ///< play time
    GameEndedBy endedBy { GameEndedBy::Unfinished };
    std::vector<RoundRecord> rounds; ///< in round order

    int Count(RoundOutcome outcome) const;
    std::int32_t Gems() const;
};

/// The stored names: "right", "wrong", "skipped"; "time_up", "parent", "glass", "unfinished".
std::string_view OutcomeName(RoundOutcome outcome);
std::optional<RoundOutcome> OutcomeFromName(std::string_view name);
std::string_view EndedByName(GameEndedBy endedBy);
std::optional<GameEndedBy> EndedByFromName(std::string_view name);

} // namespace velquin
