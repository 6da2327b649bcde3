// What the Progress screen shows of one child's games, worked out from the history: the last
// games, how often each emotion was answered right, the share of right answers in each of the
// last ten games, and the time played this week. Plain numbers; no storage, no widgets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "history/GameRecord.h"

namespace velquin {

struct EmotionRate {
    std::string emotion;
    int right { 0 };
    int wrong { 0 };
    /// The share answered right, 0 to 1 (rounds skipped are not answers).
    double Rate() const { return right + wrong > 0 ? static_cast<double>(right) / (right + wrong) : 0.0; }
};

struct ProgressSummary {
    static constexpr std::size_t kLastGames = 5;
    static constexpr std::size_t kChartGames = 10;

    std::size_t games { 0 };
    /// Newest first, at most kLastGames.
    std::vector<GameRecord> lastGames;
    /// Every emotion answered at least once, in the game's order of emotions (then any other).
    std::vector<EmotionRate> emotions;
    /// The last kChartGames games, oldest first: the share of answers that were right, or
    /// nothing for a game without an answer.
    std::vector<std::optional<double>> lastTen;
    /// Play time of the games started since Monday 00:00 of this week, local time.
    double secondsThisWeek { 0 };
};

/// The summary of `games` (newest first), seen at local time `nowTicks`.
ProgressSummary Summarize(const std::vector<GameRecord>& games, std::int64_t nowTicks);

} // namespace velquin
