/*
 * Breaks clock ticks into calendar fields, writes them as fixed-form text, parses 32-bit integers
 * and picks a decimal mark. FromTicks fills a CivilTime, which GeneralDateLongTime prints without
 * checking its ranges. Only the decimal mark depends on the device; the other results follow from
 * the arguments alone.
 */
#include "foundation/Culture.h"

#include <array>
#include <chrono>

#include "platform/app/SystemLanguage.h"

namespace velquin {

namespace {

// 86,400 seconds times 10,000,000 ticks is 864,000,000,000, which needs the 64-bit type.
constexpr std::int64_t kTicksPerDay = 86'400 * Culture::TICKS_PER_SECOND;
// Days from 0001-01-01 to 1970-01-01, the epoch of std::chrono's calendar.
constexpr std::int64_t kDaysToUnixEpoch = 719'162;

bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Keeps the last two decimal digits: 7 gives "07" and 123 gives "23".
void AppendTwoDigits(std::string& out, int value)
{
    out += static_cast<char>('0' + value / 10 % 10);
    out += static_cast<char>('0' + value % 10);
}

} // namespace

CivilTime Culture::FromTicks(std::int64_t nTicks)
{
    if (nTicks < 0)
        nTicks = 0;
    const std::int64_t days = nTicks / kTicksPerDay;
    const std::int64_t inDay = nTicks % kTicksPerDay;

    using namespace std::chrono;
    // sys_days counts from 1970, so the offset is taken off first: day 719,162 becomes 0, which is
    // 1970-01-01.
    const year_month_day date { sys_days { std::chrono::days { days - kDaysToUnixEpoch } } };
    CivilTime time;
    time.year = static_cast<int>(date.year());
    time.month = static_cast<int>(static_cast<unsigned>(date.month()));
    time.day = static_cast<int>(static_cast<unsigned>(date.day()));
    const std::int64_t seconds = inDay / TICKS_PER_SECOND;
    time.hour = static_cast<int>(seconds / 3600);
    time.minute = static_cast<int>(seconds / 60 % 60);
    time.second = static_cast<int>(seconds % 60);
    // A millisecond is 10,000 ticks, so a remainder of 1,234,567 ticks gives 123; the rest is
    // dropped.
    time.millisecond = static_cast<int>(inDay % TICKS_PER_SECOND / 10'000);
    // 0001-01-01 was a Monday.
    time.dayOfWeek = static_cast<int>((days + 1) % 7);
    return time;
}

std::string_view Culture::DayName(int nDayOfWeek)
{
    static constexpr std::array<std::string_view, 7> kNames { "Sunday", "Monday", "Tuesday",
                                                              "Wednesday", "Thursday", "Friday", "Saturday" };
    // The second modulo brings negative numbers into range: -1 % 7 is -1, plus 7 is 6, Saturday.
    return kNames[static_cast<std::size_t>(((nDayOfWeek % 7) + 7) % 7)];
}

std::string Culture::GeneralDateLongTime(const CivilTime& time)
{
    std::string out;
    out.reserve(19);
    AppendTwoDigits(out, time.month);
    out += '/';
    AppendTwoDigits(out, time.day);
    out += '/';
    const std::string year = std::to_string(time.year);
    // Pads year 33 to "0033". The size test keeps the unsigned subtraction from wrapping for a
    // year of five or more characters.
    out.append(year.size() < 4 ? 4 - year.size() : 0, '0');
    out += year;
    out += ' ';
    AppendTwoDigits(out, time.hour);
    out += ':';
    AppendTwoDigits(out, time.minute);
    out += ':';
    AppendTwoDigits(out, time.second);
    return out;
}

std::optional<std::int32_t> Culture::ParseInt32(std::string_view strText)
{
    std::size_t begin = 0;
    std::size_t end = strText.size();
    while (begin < end && IsBlank(strText[begin]))
        ++begin;
    while (end > begin && IsBlank(strText[end - 1]))
        --end;
    bool negative = false;
    if (begin < end && (strText[begin] == '+' || strText[begin] == '-')) {
        negative = strText[begin] == '-';
        ++begin;
    }
    // Blank text and a lone sign have no digits left and are refused here.
    if (begin == end)
        return std::nullopt;
    // Accumulate as a negative number so that the most negative value fits.
    constexpr std::int64_t kLimit = 2'147'483'648LL;
    std::int64_t magnitude = 0;
    for (std::size_t i = begin; i < end; ++i) {
        const char c = strText[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        magnitude = magnitude * 10 + (c - '0');
        // Testing after each digit keeps the 64-bit value small, so a digit string of any length
        // is refused before it can overflow.
        if (magnitude > kLimit)
            return std::nullopt;
    }
    // The limit itself is valid only with a minus: "-2147483648" is accepted, "2147483648" is not.
    if (!negative && magnitude == kLimit)
        return std::nullopt;
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

char Culture::DeviceDecimalSeparator()
{
    using platform::SystemLanguage;
    switch (platform::CurrentSystemLanguage()) {
    case SystemLanguage::English:
    case SystemLanguage::Chinese:
    case SystemLanguage::ChineseSimplified:
    case SystemLanguage::ChineseTraditional:
    case SystemLanguage::Japanese:
    case SystemLanguage::Korean:
    case SystemLanguage::Hebrew:
    case SystemLanguage::Thai:
    case SystemLanguage::Arabic:
    case SystemLanguage::Unknown:
        return '.';
    // A language not listed above gets the comma, so one that writes 0.5 has to be added to the
    // cases.
    default:
        return ',';
    }
}

} // namespace velquin
