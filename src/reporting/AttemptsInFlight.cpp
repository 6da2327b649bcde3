/*
 * Holds the list of first attempts and writes those still waiting to disk when the app pauses or
 * quits. Add hands the caller the same shared object the list keeps, so flags set on either side
 * are seen by both. StoreAll reads those flags to choose what to store, and Remove ends an
 * attempt's stay in the list.
 */
#include "reporting/AttemptsInFlight.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "foundation/Shared.h"
#include "platform/engine/StaticReset.h"
#include "reporting/ErrorReports.h"
#include "reporting/ReportProperties.h"
#include "reporting/ReportTracking.h"
#include "reporting/StoredReports.h"

namespace velquin {

namespace {
std::vector<std::shared_ptr<AttemptsInFlight::Attempt>> s_attempts;
platform::StaticReset s_reset([] { s_attempts.clear(); });
} // namespace

std::shared_ptr<AttemptsInFlight::Attempt> AttemptsInFlight::Add(std::shared_ptr<ReportProperties> report,
                                                                 std::string type, std::int64_t ticks,
                                                                 std::string adult)
{
    auto attempt = std::make_shared<Attempt>();
    attempt->report = std::move(report);
    attempt->type = std::move(type);
    attempt->ticks = ticks;
    attempt->adult = std::move(adult);
    s_attempts.push_back(attempt);
    return attempt;
}

// Compares pointers, not contents: only this very attempt goes, and one no longer listed is no
// error.
void AttemptsInFlight::Remove(const std::shared_ptr<Attempt>& attempt) { std::erase(s_attempts, attempt); }

void AttemptsInFlight::StoreAll(bool bQuitting)
{
    const std::string why = bQuitting ? "the app quit" : "the app was paused";
    for (const auto& attempt : s_attempts) {
        // A tracked attempt stores itself within a few frames, unless the app is going.
        if (attempt->stored || (attempt->answered && !bQuitting))
            continue;
        // Keeps a quit that follows a pause from storing the same attempt twice.
        attempt->stored = true;
        const std::string timestamp = ReportProperties::TimestampText(attempt->ticks);
        std::error_code noThrow;
        // The report first, as a failed attempt stores it: a kill between the two files then
        // leaves the report, never its error report alone.
        if (!std::filesystem::exists(StoredReports::PathOf(attempt->ticks, attempt->type), noThrow)) {
            Shared::AlwaysTrace("The " + attempt->type + " report from time " + timestamp + " had no answer before " +
                                why + ": it is stored for a later resend.");
            // Not reached when the backup file already exists, as it may for an answered attempt
            // caught by a quit; only the error report is then still to be written.
            ReportTracking::SaveBackupNow(*attempt->report, attempt->type, attempt->ticks, attempt->adult);
        }
        ErrorReports::SaveNow(ErrorReports::Describe(attempt->type, timestamp, "no answer before " + why, ""),
                              attempt->ticks, attempt->adult);
    }
    // After a pause the list stays, since the app may resume and the requests may still be
    // answered.
    if (bQuitting)
        s_attempts.clear();
}

} // namespace velquin
