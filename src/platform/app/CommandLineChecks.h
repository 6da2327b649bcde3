// Checks for the values of command-line options, shared by the three programs (velquin,
// glass-sim, corvane-dev), which all parse their command line with CLI11. A check reads the
// option's text before CLI11 converts it, so a value that is not a finite number, not whole, zero
// where zero means nothing, or out of range is refused with a message that names the option, the
// value and what is allowed; the program then ends with kUsageStatus (2). Header-only
// and free of the engine, so that the service's program can use it too.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

#include <CLI/CLI.hpp>

namespace velquin::platform::cli {

/// The exit status of a program whose command line was refused.
inline constexpr int kUsageStatus = 2;

/// The shortest text of `v` that reads back as `v` ("0.0001", "400", "1e+09").
inline std::string ShortNumber(double v)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general);
    return std::string(buffer, result.ptr);
}

/// A finite number from `min` to `max` (both included). `what` says what the number is, for the
/// message ("a frame's length in seconds").
inline CLI::Validator NumberFrom(double min, double max, std::string what)
{
    const std::string allowed = " (" + what + ", " + ShortNumber(min) + " to " + ShortNumber(max) + ")";
    return CLI::Validator(
        [=](std::string& text) -> std::string {
            double v = 0;
            const auto result = std::from_chars(text.data(), text.data() + text.size(), v);
            if (text.empty() || result.ec != std::errc {} || result.ptr != text.data() + text.size())
                return "'" + text + "' is not a number" + allowed;
            if (!std::isfinite(v))
                return "'" + text + "' is not a finite number" + allowed;
            if (v < min)
                return text + " is too small" + allowed;
            if (v > max)
                return text + " is too large" + allowed;
            return {};
        },
        "", "NumberFrom");
}

/// A whole number (no fraction, no exponent) from `min` to `max` (both included).
inline CLI::Validator WholeNumberFrom(std::int64_t min, std::int64_t max, std::string what)
{
    const std::string allowed = " (" + what + ", " + std::to_string(min) + " to " + std::to_string(max) + ")";
    return CLI::Validator(
        [=](std::string& text) -> std::string {
            std::int64_t v = 0;
            const auto result = std::from_chars(text.data(), text.data() + text.size(), v);
            if (result.ec == std::errc::result_out_of_range)
                return text + " is out of range" + allowed;
            if (text.empty() || result.ec != std::errc {} || result.ptr != text.data() + text.size())
                return "'" + text + "' is not a whole number" + allowed;
            if (v < min)
                return text + " is too small" + allowed;
            if (v > max)
                return text + " is too large" + allowed;
            return {};
        },
        "", "WholeNumberFrom");
}

/// One of `choices`, spelled exactly.
inline CLI::Validator OneOf(std::vector<std::string> choices)
{
    std::string list;
    for (const auto& choice : choices)
        list += (list.empty() ? "" : ", ") + choice;
    return CLI::Validator(
        [=](std::string& text) -> std::string {
            for (const auto& choice : choices)
                if (text == choice)
                    return {};
            return "'" + text + "' is not one of " + list;
        },
        "", "OneOf");
}

/// A non-empty text.
inline CLI::Validator NotEmpty(std::string what)
{
    return CLI::Validator([=](std::string& text) -> std::string { return text.empty() ? "needs " + what : ""; },
                          "", "NotEmpty");
}

/// Said after the message of a refused command line.
inline constexpr const char* kHelpHint = "(--help lists every option)";

/// The settings every program's parser shares: an option given twice keeps its last value (as the
/// hand-written parsers did), and the help lists the options in one aligned column.
inline void UseCommonSettings(CLI::App& app)
{
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.get_formatter()->column_width(34);
}

} // namespace velquin::platform::cli
