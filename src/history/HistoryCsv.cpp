/*
 * Builds the whole history as one CSV text in memory, then puts it in place with a rename.
 * ExportHistory reads the games from the store, and HistoryCsv sorts them and settles the emotion
 * columns before it writes a row. A write or rename that fails is reported in the result's problem
 * text.
 */
#include "history/HistoryCsv.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <system_error>

#include "game/SendEmotionToGlass.h"
#include "history/HistoryStore.h"

namespace velquin {

namespace fs = std::filesystem;

namespace {

// Text without a comma, quote or line break goes out unchanged. Otherwise it is wrapped in quotes
// and inner quotes are doubled: a"b becomes "a""b".
std::string Field(const std::string& text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

} // namespace

std::string HistoryCsv(std::vector<GameRecord> games)
{
    // The list is the function's own copy, so sorting it leaves the caller's order alone.
    std::stable_sort(games.begin(), games.end(), [](const GameRecord& a, const GameRecord& b) { return a.id < b.id; });
    std::vector<std::string> emotions(SendEmotionToGlass::emotionList.begin(), SendEmotionToGlass::emotionList.end());
    // Emotions outside the game's own list get columns in order of first appearance. The list must
    // be complete before the header is written, because each row writes one pair per entry.
    for (const GameRecord& game : games)
        for (const RoundRecord& round : game.rounds)
            if (std::find(emotions.begin(), emotions.end(), round.emotion) == emotions.end())
                emotions.push_back(round.emotion);

    std::string csv = "child_id,child_name,started_at,ended_at,seconds,rounds,right,wrong,skipped,gems,ended_by";
    for (const std::string& emotion : emotions)
        csv += "," + Field("right_" + emotion) + "," + Field("wrong_" + emotion);
    csv += "\r\n";
    for (const GameRecord& game : games) {
        std::map<std::string, std::pair<int, int>> byEmotion;
        // A skipped round adds to no emotion column; it shows only in the rounds and skipped
        // totals.
        for (const RoundRecord& round : game.rounds) {
            if (round.outcome == RoundOutcome::Right)
                byEmotion[round.emotion].first += 1;
            else if (round.outcome == RoundOutcome::Wrong)
                byEmotion[round.emotion].second += 1;
        }
        // Seconds are rounded to a whole number, halves upwards: 89.5 is written as 90.
        csv += std::to_string(game.player.id) + "," + Field(game.player.name) + "," + Field(game.startedAt) + "," +
               Field(game.endedAt) + "," + std::to_string(static_cast<long long>(std::llround(game.seconds))) + "," +
               std::to_string(game.rounds.size()) + "," + std::to_string(game.Count(RoundOutcome::Right)) + "," +
               std::to_string(game.Count(RoundOutcome::Wrong)) + "," + std::to_string(game.Count(RoundOutcome::Skipped)) +
               "," + std::to_string(game.Gems()) + "," + std::string(EndedByName(game.endedBy));
        for (const std::string& emotion : emotions) {
            // An emotion without a right or wrong answer in this game writes 0,0, which keeps the
            // row as long as the header.
            const auto found = byEmotion.find(emotion);
            const auto [right, wrong] = found == byEmotion.end() ? std::pair { 0, 0 } : found->second;
            csv += "," + std::to_string(right) + "," + std::to_string(wrong);
        }
        csv += "\r\n";
    }
    return csv;
}

ExportResult ExportHistory(HistoryStore& store, const fs::path& file)
{
    ExportResult result;
    const std::vector<GameRecord> games = store.Games(std::nullopt);
    result.games = games.size();
    const std::string csv = HistoryCsv(games);
    // Being in the target's folder keeps the rename within one file system, where it can replace
    // the old file in one step.
    const fs::path partial = file.string() + ".partial";
    {
        // The enclosing block closes the stream before the rename.
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out << csv;
        out.flush();
        // The flush brings out errors still hidden in the buffer, such as a full disk; a failed
        // open is caught here too. The target has not been touched yet.
        if (!out) {
            result.problem = "cannot write " + partial.string();
            std::error_code ignored;
            fs::remove(partial, ignored);
            return result;
        }
    }
    std::error_code error;
    fs::rename(partial, file, error);
    if (error) {
        result.problem = "cannot write " + file.string() + ": " + error.message();
        // The message is taken before this call overwrites the error.
        fs::remove(partial, error);
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace velquin
