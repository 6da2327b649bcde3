/*
 * Turns a list of games, newest first, into the figures of one summary by separate passes over the
 * list: the newest games, a tally per emotion, the share right per game and the week's play time.
 * It keeps no state and reads no clock; the caller passes the time.
 */
#include "history/ProgressSummary.h"

#include <algorithm>

#include "game/SendEmotionToGlass.h"
#include "history/HistoryClock.h"

namespace velquin {

ProgressSummary Summarize(const std::vector<GameRecord>& games, std::int64_t nowTicks)
{
    ProgressSummary summary;
    summary.games = games.size();
    for (std::size_t i = 0; i < games.size() && i < ProgressSummary::kLastGames; ++i)
        summary.lastGames.push_back(games[i]);

    // Seeding the list with zero counts fixes the order of the emotions; those left without an
    // answer are erased after the count.
    for (const char* emotion : SendEmotionToGlass::emotionList)
        summary.emotions.push_back({ emotion, 0, 0 });
    for (const GameRecord& game : games)
        for (const RoundRecord& round : game.rounds) {
            if (round.outcome == RoundOutcome::Skipped)
                continue;
            auto at = std::find_if(summary.emotions.begin(), summary.emotions.end(),
                                   [&](const EmotionRate& rate) { return rate.emotion == round.emotion; });
            if (at == summary.emotions.end())
                at = summary.emotions.insert(summary.emotions.end(), EmotionRate { round.emotion, 0, 0 });
            (round.outcome == RoundOutcome::Right ? at->right : at->wrong) += 1;
        }
    std::erase_if(summary.emotions, [](const EmotionRate& rate) { return rate.right + rate.wrong == 0; });

    const std::size_t chart = std::min(games.size(), ProgressSummary::kChartGames);
    // Counts down, so the newest-first input comes out oldest first: with 3 games the indexes are
    // 2, 1, 0. A game with 3 right and 1 wrong gives 0.75.
    for (std::size_t i = chart; i-- > 0;) {
        const int right = games[i].Count(RoundOutcome::Right);
        const int answers = right + games[i].Count(RoundOutcome::Wrong);
        summary.lastTen.push_back(answers > 0 ? std::optional<double>(static_cast<double>(right) / answers)
                                              : std::nullopt);
    }

    const std::int64_t weekStart = history_clock::WeekStart(nowTicks);
    // A start for which LocalTicksOf gives no value, or one after nowTicks, adds nothing.
    for (const GameRecord& game : games)
        if (const auto started = history_clock::LocalTicksOf(game.startedAt); started && *started >= weekStart &&
                                                                              *started <= nowTicks)
            summary.secondsThisWeek += game.seconds;
    return summary;
}

} // namespace velquin
