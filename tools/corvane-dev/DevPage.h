// The read-only development views of what corvane-dev holds: the HTML page at "/" (accounts,
// then the sessions that reported, newest first, each with its reports in the order they came,
// then the feedback), the same reports as JSON for tests, and a short text summary for scripts.
// Everything shown came from outside, so the page escapes every text; it has no script.
//
// Not a place for credentials: no password hash and no token is ever shown.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "CorvaneStore.h"

namespace corvane {

class DevPage {
public:
    /// The page; `now` (seconds since 1970) is shown as the time it was made.
    static std::string Html(const std::vector<Account>& accounts, const std::vector<StoredReport>& reports, std::int64_t now);
    /// {"reports": [...], "last": the highest id (or 0)}; each report with its fields as
    /// [name, value] pairs in order and its adult as {"id", "username"} or null.
    static nlohmann::json Json(const std::vector<Account>& accounts, const std::vector<StoredReport>& reports);
    /// Reports per route with the names of the children they were about, one line each.
    static std::string Summary(const std::vector<Account>& accounts, const std::vector<StoredReport>& reports);

    /// `text` with &, <, >, " and ' escaped for HTML text and attribute values.
    static std::string Escape(const std::string& text);
};

} // namespace corvane
