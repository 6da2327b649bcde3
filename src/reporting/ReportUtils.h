// The route table of the report types and the filling of a route's path placeholders from a
// report. Routes are relative to Shared::GetCorvaneServerRoot(). Not the transmission itself.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "reporting/APIRequestProperties.h"
#include "reporting/ReportType.h"

namespace velquin {

class Properties;

class ReportUtils {
public:
    /// Every route, in the order the table is built; built once, read-only.
    static const std::vector<std::pair<ReportType, APIRequestProperties>>& APIRequestPropertiesMap();

    /// The route of a type name (or decimal value); nullptr after a warning when it has none.
    static const APIRequestProperties* APIRequestPropertiesForType(std::string_view strReportType);

    /// `templateUrl` with every "{key}" of the set's keys replaced by the key's value,
    /// percent-encoded as a path segment. Unknown placeholders stay; no set leaves it unchanged.
    static std::string PopulatePathParams(std::string_view templateUrl, const Properties* properties);

    /// Percent-encodes `value` as one URL path segment (platform::PercentEncode).
    static std::string EncodePathSegment(std::string_view value);
};

} // namespace velquin
