/*
 * Maps each routed report kind to its endpoint and HTTP method, and fills the placeholders of such
 * an endpoint from a property set. A type text is parsed to a kind, the kind is searched in the
 * table, and the template found there can then go through PopulatePathParams.
 */
#include "reporting/ReportUtils.h"

#include "foundation/Shared.h"
#include "platform/net/Http.h"
#include "reporting/Properties.h"

namespace velquin {

const std::vector<std::pair<ReportType, APIRequestProperties>>& ReportUtils::APIRequestPropertiesMap()
{
    // Built on the first call and kept until the program ends, so the pointers that
    // APIRequestPropertiesForType returns into it stay valid.
    static const std::vector<std::pair<ReportType, APIRequestProperties>> s_map {
        { ReportType::Question, { "api/gameplay/emotiongame", "POST" } },
        { ReportType::Image, { "api/screenreport", "POST" } },
        { ReportType::Session, { "api/gameplay", "POST" } },
        { ReportType::Error, { "api/errorreport", "POST" } },
        { ReportType::Feedback, { "api/mobile/contact", "POST" } },
        { ReportType::PromptEvent, { "api/gameplay/emotiongame/prompts", "POST" } },
        { ReportType::GemAwardEvent, { "api/gameplay/emotiongame/gems", "POST" } },
        { ReportType::SetSessionUser,
          { "api/app_session/{sessionId}/userId/{userId}?auth_token={auth_token}", "PUT" } },
        { ReportType::SetDeviceUser,
          { "api/device/{deviceId}/currentUser/{userId}?auth_token={auth_token}", "PUT" } },
    };
    return s_map;
}

const APIRequestProperties* ReportUtils::APIRequestPropertiesForType(std::string_view strReportType)
{
    // The text may be a number, so "6" finds the PromptEvent route. "Unassigned" parses but has no
    // row, and ends in the same warning as unreadable text.
    if (const auto type = ParseReportType(strReportType)) {
        for (const auto& [member, route] : APIRequestPropertiesMap())
            if (member == *type)
                return &route;
    }
    Shared::Warn("ReportUtils.APIRequestPropertiesForType() was passed an unknown ReportType = " +
                 std::string(strReportType));
    return nullptr;
}

std::string ReportUtils::EncodePathSegment(std::string_view value) { return platform::PercentEncode(value); }

std::string ReportUtils::PopulatePathParams(std::string_view templateUrl, const Properties* properties)
{
    std::string result(templateUrl);
    if (!properties)
        return result;
    // The loop follows the set's keys, not the template's placeholders: a key the template lacks
    // changes nothing, and userId 17 turns "currentUser/{userId}" into "currentUser/17".
    for (const auto& key : properties->GetPropertyKeys()) {
        const std::string placeholder = "{" + key + "}";
        const std::string encoded = EncodePathSegment(properties->GetPropertyValue(key));
        // Scan forward past each replacement, so a value can never form a new placeholder.
        for (std::size_t at = result.find(placeholder); at != std::string::npos;
             at = result.find(placeholder, at + encoded.size())) {
            result.replace(at, placeholder.size(), encoded);
        }
    }
    return result;
}

} // namespace velquin
