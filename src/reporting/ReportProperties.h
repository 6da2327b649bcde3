// One report: a Properties set with its reserved entries ("reportType", "originalTimestamp",
// once stored "path", and "adult", the key of the adult it was made for), and the operations on
// it by name. The work is done by duty: sending (ReportTransmission), storing after a failure
// (ReportTracking, ErrorReports), the attempts in flight at a pause or quit (AttemptsInFlight),
// the resend pass (ReportResendPass) and the folder (StoredReports). Not the builders
// (Reporting) and not the resend policy (ReportResender).
//
// Reports live in shared_ptrs: a running transmission keeps its report alive.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Routine.h"
#include "platform/net/Http.h"
#include "reporting/ErrorType.h"
#include "reporting/Properties.h"

namespace velquin {

class ReportProperties : public Properties, public std::enable_shared_from_this<ReportProperties> {
public:
    static constexpr std::string_view REPORT_TYPE { "reportType" };
    static constexpr std::string_view ORIGINAL_TIME_STAMP { "originalTimestamp" };
    static constexpr std::string_view PATH { "path" };
    /// The key of the adult the report was made for (never a credential); absent or empty for a
    /// report made while nobody was signed in. Never sent.
    static constexpr std::string_view ADULT { "adult" };
    /// When true, no error reports are made or sent.
    static bool SUPPRESS_ERROR_REPORTS;
    /// A request on which no byte moves for this long fails as a network error, so that its
    /// report is stored rather than held in memory for ever.
    static constexpr double STALL_TIMEOUT_SECONDS = 60.0;
    /// The stall limit in use: STALL_TIMEOUT_SECONDS; tests shorten it.
    static double s_nStallTimeoutSeconds;
    /// A request that has not ended this long after it began fails too (a server that trickles).
    static constexpr double TOTAL_TIMEOUT_SECONDS = 120.0;
    /// The total limit in use: TOTAL_TIMEOUT_SECONDS; tests shorten it.
    static double s_nTotalTimeoutSeconds;
    /// Longest response text kept in an error report, so the stored file stays readable.
    static constexpr std::size_t MAX_STORED_RESPONSE_BYTES = 64u * 1024u;

    /// Sends the report. First attempt (`bFollowUpOnSendAttempt` true): on failure it is stored
    /// with an error report, and `actionOnCompletion` (may be empty) gets true once the report
    /// was sent or stored. Retry (false): a report read from its file, removed on success.
    /// `nTimeStampTicks` is the report's local time in ticks; it names the stored files.
    platform::Routine TransmitReport(std::int64_t nTimeStampTicks, std::function<void(bool)> actionOnCompletion,
                                     bool bFollowUpOnSendAttempt);
    /// A retry of this stored report (no callback).
    platform::Routine TransmitStoredReport();
    /// After a failed or successful first attempt: traces it and, on failure, stores the backup
    /// of this report and the error report.
    platform::Routine TrackReportStatus(std::string strReportType, platform::HttpOutcome www, std::int64_t nTimeStampTicks);

    /// Writes the error report about a failure at `nTimeStampTicks` to "<ticks>.Error".
    static platform::Routine SaveErrorReport(ErrorType errorType, Properties properties, std::int64_t nTimeStampTicks);
    /// Tries every stored report that is due once, in folder order. Run it through
    /// ReportResender, which keeps two from running at once.
    static platform::Routine AttemptResendFailuredReports();
    /// Stores every first attempt whose request is still under way (AttemptsInFlight::StoreAll).
    static void StoreAttemptsInFlight(bool bQuitting);

    /// True when the request failed (its error text is not empty).
    static bool HaveTransmissionError(const platform::HttpOutcome& www);
    /// True when a stored file's path holds the tick count of `nTimeStampTicks`.
    static bool HaveSavedReportsAtTimeStamp(std::int64_t nTimeStampTicks);
    /// The folder of stored reports (created when missing), without a trailing separator.
    static std::string GetReportFailuresDir();
    /// The stored report files, in listing order (temporary files of an interrupted save, and
    /// links, which are warned about once, left out).
    static std::vector<std::filesystem::path> ListStoredReports();
    /// Stored reports that a resend may still send: those not found unsendable in this run.
    static std::size_t CountSendableStoredReports();

    /// The timestamp text of a local time: "MM/dd/yyyy HH:mm:ss".
    static std::string TimestampText(std::int64_t nTicks);
    /// The stored file of a report of `strType` made at `nTicks`: folder "/" ticks "." type.
    static std::string StoredReportPath(std::int64_t nTicks, std::string_view strType);
};

} // namespace velquin
