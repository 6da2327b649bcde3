// The one place where the app's culture lives: how dates and numbers are written and read in
// traces and link fields. The app uses the invariant culture everywhere (dates
// "MM/dd/yyyy HH:mm:ss", numbers with "." and no group separators), so that logs and lines read
// the same on every phone. A culture seam, if one is ever needed, replaces these functions only.
//
// What the adult reads on screen follows the device instead: DeviceDecimalSeparator gives the
// decimal mark of the device's number format.
//
// Not a locale library: only what the system formats and parses.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velquin {

/// A local date and time broken into fields.
struct CivilTime {
    int year { 1 };
    int month { 1 }; ///< 1 to 12
    int day { 1 };   ///< 1 to 31
    int hour { 0 };
    int minute { 0 };
    int second { 0 };
    int millisecond { 0 };
    int dayOfWeek { 1 }; ///< 0 Sunday ... 6 Saturday
};

class Culture {
public:
    /// Ticks per second of the platform clock (100 ns ticks since 0001-01-01).
    static constexpr std::int64_t TICKS_PER_SECOND = 10'000'000;

    /// Breaks a tick count (100 ns since 0001-01-01 00:00:00) into fields; negative counts are
    /// taken as 0.
    static CivilTime FromTicks(std::int64_t nTicks);
    /// English name of a day of the week (0 Sunday ... 6 Saturday).
    static std::string_view DayName(int nDayOfWeek);
    /// General date with long time: "MM/dd/yyyy HH:mm:ss".
    static std::string GeneralDateLongTime(const CivilTime& time);
    /// A 32-bit signed decimal integer: optional white space before and after, an optional
    /// "+" or "-", then decimal digits, in range. Anything else gives nullopt.
    static std::optional<std::int32_t> ParseInt32(std::string_view strText);
    /// The decimal mark of the device's number format, from the device's language: "," where
    /// the language writes 0,5 (German, French, Spanish, ...), else ".".
    static char DeviceDecimalSeparator();
};

} // namespace velquin
