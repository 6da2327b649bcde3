/*
 * Converts the outcome and ending enums to their stored names and back, and works out a game's
 * totals from its rounds. Both directions scan the same table, so a name written through one
 * lookup is found again by the other. The totals are computed anew on each call and follow the
 * round list as it stands.
 */
#include "history/GameRecord.h"

#include <algorithm>
#include <array>
#include <utility>

namespace velquin {

namespace {

constexpr std::array<std::pair<RoundOutcome, std::string_view>, 3> kOutcomes { {
    { RoundOutcome::Right, "right" },
    { RoundOutcome::Wrong, "wrong" },
    { RoundOutcome::Skipped, "skipped" },
} };

constexpr std::array<std::pair<GameEndedBy, std::string_view>, 4> kEndings { {
    { GameEndedBy::Unfinished, "unfinished" },
    { GameEndedBy::TimeUp, "time_up" },
    { GameEndedBy::Parent, "parent" },
    { GameEndedBy::Glass, "glass" },
} };

// A value absent from the table gives an empty view. The names are literals, so the returned view
// outlives the call.
template <class Table, class Value>
std::string_view NameIn(const Table& table, Value value)
{
    for (const auto& [v, name] : table)
        if (v == value)
            return name;
    return {};
}

template <class Value, class Table>
std::optional<Value> ValueIn(const Table& table, std::string_view name)
{
    for (const auto& [v, n] : table)
        if (n == name)
            return v;
    return std::nullopt;
}

} // namespace

int GameRecord::Count(RoundOutcome outcome) const
{
    return static_cast<int>(
        std::count_if(rounds.begin(), rounds.end(), [outcome](const RoundRecord& r) { return r.outcome == outcome; }));
}

std::int32_t GameRecord::Gems() const
{
    // Summed in 64 bits so the total cannot overflow before the clamp: gems of 5 and -8 give 0,
    // not -3.
    std::int64_t sum = 0;
    for (const RoundRecord& round : rounds)
        sum += round.gems;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, 0, INT32_MAX));
}

std::string_view OutcomeName(RoundOutcome outcome) { return NameIn(kOutcomes, outcome); }
std::optional<RoundOutcome> OutcomeFromName(std::string_view name) { return ValueIn<RoundOutcome>(kOutcomes, name); }
std::string_view EndedByName(GameEndedBy endedBy) { return NameIn(kEndings, endedBy); }
std::optional<GameEndedBy> EndedByFromName(std::string_view name) { return ValueIn<GameEndedBy>(kEndings, name); }

} // namespace velquin
