// When something happened, as the history keeps it: local time in ISO 8601 with the machine's
// offset from UTC ("2026-12-25T08:00:00+01:00") and the same instant in seconds since 1970 UTC.
// The local clock is the app's (platform::LocalTicksNow), so a test sets it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace velquin::history_clock {

struct Stamp {
    std::string iso;
    std::int64_t unix { 0 };
};

/// Now.
Stamp Now();
/// The stamp of local `ticks` (100 ns since 0001-01-01), with the machine's offset then.
Stamp FromLocalTicks(std::int64_t ticks);
/// The local ticks of an ISO text's date and time (its offset ignored); nothing when it is not one.
std::optional<std::int64_t> LocalTicksOf(const std::string& iso);
/// Local ticks of the Monday 00:00 that began the week of `ticks`.
std::int64_t WeekStart(std::int64_t ticks);

} // namespace velquin::history_clock
