/*
 * Turns local clock ticks into an ISO 8601 text with its UTC instant, and reads such a text back
 * into local ticks. Ticks stay local throughout; the offset enters only in FromLocalTicks, which
 * prints it and subtracts it. The calendar arithmetic is plain integer work, and the system is
 * asked only for the offset.
 */
#include "history/HistoryClock.h"

#include <cstdio>
#include <ctime>

#include "platform/app/App.h"

namespace velquin::history_clock {

namespace {

constexpr std::int64_t kTicksPerSecond = 10'000'000;
constexpr std::int64_t kTicksPerDay = 86'400 * kTicksPerSecond;
// The 719162 days from 0001-01-01 to 1970-01-01, times kTicksPerDay.
constexpr std::int64_t kTicksAt1970 = 621'355'968'000'000'000;

// Days since 1970-01-01 of a civil date, and back (Howard Hinnant's algorithms).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls at the year's end.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d)
{
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
}

/// The machine's offset from UTC, in seconds, at the local time `localUnix`.
long OffsetAt(std::int64_t localUnix)
{
    std::time_t guess = static_cast<std::time_t>(localUnix);
    std::tm tm {};
    // Without an answer from the system the time is treated as UTC.
    if (!localtime_r(&guess, &tm))
        return 0;
    return tm.tm_gmtoff;
}

} // namespace

Stamp FromLocalTicks(std::int64_t ticks)
{
    const std::int64_t localSeconds = (ticks - kTicksAt1970) / kTicksPerSecond;
    const long offset = OffsetAt(localSeconds);
    std::int64_t days = localSeconds / 86400;
    std::int64_t secondsOfDay = localSeconds % 86400;
    // Division truncates towards zero, so a time before 1970 leaves a negative remainder: -1
    // second gives day 0 and -1, corrected to day -1 and 86399, which is 23:59:59.
    if (secondsOfDay < 0) {
        secondsOfDay += 86400;
        days -= 1;
    }
    std::int64_t y = 0;
    unsigned m = 0, d = 0;
    CivilFromDays(days, y, m, d);
    const long absOffset = offset < 0 ? -offset : offset;
    char text[96];
    std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02lld:%02lld:%02lld%c%02ld:%02ld", static_cast<long long>(y), m, d,
                  static_cast<long long>(secondsOfDay / 3600), static_cast<long long>(secondsOfDay / 60 % 60),
                  static_cast<long long>(secondsOfDay % 60), offset < 0 ? '-' : '+', absOffset / 3600,
                  absOffset / 60 % 60);
    // Local 08:00 at +01:00 is 07:00 UTC, hence the subtraction.
    return { text, localSeconds - offset };
}

Stamp Now() { return FromLocalTicks(platform::LocalTicksNow()); }

std::optional<std::int64_t> LocalTicksOf(const std::string& iso)
{
    int y = 0;
    unsigned mo = 0, d = 0, h = 0, mi = 0, s = 0;
    char t = 0;
    // All seven conversions must succeed, and a space may stand for the T. Second 60 is let
    // through, as in a leap second, and counts as the next minute's first.
    if (std::sscanf(iso.c_str(), "%4d-%2u-%2u%c%2u:%2u:%2u", &y, &mo, &d, &t, &h, &mi, &s) != 7 || (t != 'T' && t != ' ') ||
        mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60)
        return std::nullopt;
    const std::int64_t seconds = DaysFromCivil(y, mo, d) * 86400 + h * 3600 + mi * 60 + s;
    return seconds * kTicksPerSecond + kTicksAt1970;
}

std::int64_t WeekStart(std::int64_t ticks)
{
    // 0001-01-01 was a Monday, so whole weeks count from tick 0.
    const std::int64_t days = ticks / kTicksPerDay;
    // Day 10 leaves a remainder of 3, so its week began on day 7.
    return (days - days % 7) * kTicksPerDay;
}

} // namespace velquin::history_clock
