/*
 * Turns report kinds into text and back through one table, so a name written by one function is
 * read by the other as the same kind. Both directions fall back to decimal, and neither checks
 * that a number belongs to a member.
 */
#include "reporting/ReportType.h"

#include <array>
#include <charconv>
#include <utility>

namespace velquin {

namespace {
// A kind without a row here is written as its number, and its name is not recognised when read.
constexpr std::array<std::pair<ReportType, std::string_view>, 10> kNames { {
    { ReportType::Unassigned, "Unassigned" },
    { ReportType::Question, "Question" },
    { ReportType::Image, "Image" },
    { ReportType::Session, "Session" },
    { ReportType::Error, "Error" },
    { ReportType::Feedback, "Feedback" },
    { ReportType::PromptEvent, "PromptEvent" },
    { ReportType::GemAwardEvent, "GemAwardEvent" },
    { ReportType::SetSessionUser, "SetSessionUser" },
    { ReportType::SetDeviceUser, "SetDeviceUser" },
} };
} // namespace

std::string ReportTypeName(ReportType type)
{
    for (const auto& [member, name] : kNames)
        if (member == type)
            return std::string(name);
    return std::to_string(static_cast<std::int32_t>(type));
}

std::optional<ReportType> ParseReportType(std::string_view text)
{
    for (const auto& [member, name] : kNames)
        if (name == text)
            return member;
    std::int32_t value = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // from_chars accepts a minus sign but no plus, so a leading plus is skipped first: "+6" reads
    // as PromptEvent.
    if (first != last && *first == '+')
        ++first;
    const auto [end, ec] = std::from_chars(first, last, value);
    // The whole text must be consumed, so "6x" is refused; a number beyond 32 bits is refused
    // through ec.
    if (text.empty() || ec != std::errc {} || end != last)
        return std::nullopt;
    return static_cast<ReportType>(value);
}

} // namespace velquin
