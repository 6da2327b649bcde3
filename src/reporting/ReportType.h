// The kinds of report the phone sends. A report carries its kind by the member's name in its
// "reportType" entry, and stored report files end in that name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velquin {

enum class ReportType : std::int32_t {
    Unassigned = 0,
    Question = 1,
    Image = 2,
    Session = 3,
    Error = 4,
    Feedback = 5,
    PromptEvent = 6,
    GemAwardEvent = 7,
    SetSessionUser = 8,
    SetDeviceUser = 9,
};

/// The member's name ("PromptEvent"); the decimal value for a value that names no member.
std::string ReportTypeName(ReportType type);

/// Reads a member name (exact, case-sensitive) or a decimal 32-bit integer; nothing otherwise.
std::optional<ReportType> ParseReportType(std::string_view text);

} // namespace velquin
