/*
 * Gives a report its operations by name and hands each to the module that does the work. The
 * static settings live here and return to their defaults on a reset. What this layer adds is
 * context taken at the moment of the call: a shared_ptr to the report, which keeps it alive while
 * a routine runs, and the key of the adult signed in then. The operations that use
 * shared_from_this() therefore need a report already owned by a shared_ptr; on another object that
 * call throws std::bad_weak_ptr.
 */
#include "reporting/ReportProperties.h"

#include "foundation/Culture.h"
#include "foundation/Shared.h"
#include "foundation/SignedInAdult.h"
#include "foundation/Utils.h"
#include "platform/engine/StaticReset.h"
#include "reporting/AttemptsInFlight.h"
#include "reporting/ErrorReports.h"
#include "reporting/ReportResendPass.h"
#include "reporting/ReportTracking.h"
#include "reporting/ReportTransmission.h"
#include "reporting/StoredReports.h"

namespace velquin {

bool ReportProperties::SUPPRESS_ERROR_REPORTS { false };
double ReportProperties::s_nStallTimeoutSeconds { ReportProperties::STALL_TIMEOUT_SECONDS };
double ReportProperties::s_nTotalTimeoutSeconds { ReportProperties::TOTAL_TIMEOUT_SECONDS };

namespace {
// The limits are restored from the constants, so a shortened value does not outlast the reset.
platform::StaticReset s_reset([] {
    ReportProperties::SUPPRESS_ERROR_REPORTS = false;
    ReportProperties::s_nStallTimeoutSeconds = ReportProperties::STALL_TIMEOUT_SECONDS;
    ReportProperties::s_nTotalTimeoutSeconds = ReportProperties::TOTAL_TIMEOUT_SECONDS;
});
} // namespace

std::string ReportProperties::TimestampText(std::int64_t nTicks)
{
    return Culture::GeneralDateLongTime(Culture::FromTicks(nTicks));
}

std::string ReportProperties::GetReportFailuresDir() { return StoredReports::FailuresDir(); }

std::string ReportProperties::StoredReportPath(std::int64_t nTicks, std::string_view strType)
{
    return StoredReports::PathOf(nTicks, strType);
}

std::vector<std::filesystem::path> ReportProperties::ListStoredReports() { return StoredReports::List(); }

std::size_t ReportProperties::CountSendableStoredReports() { return StoredReports::CountSendable(); }

// The error text alone decides; the status code is not looked at here.
bool ReportProperties::HaveTransmissionError(const platform::HttpOutcome& www) { return !www.error.empty(); }

bool ReportProperties::HaveSavedReportsAtTimeStamp(std::int64_t nTimeStampTicks)
{
    return StoredReports::HaveAt(nTimeStampTicks);
}

platform::Routine ReportProperties::TransmitReport(std::int64_t nTimeStampTicks,
                                                   std::function<void(bool)> actionOnCompletion,
                                                   bool bFollowUpOnSendAttempt)
{
    return ReportTransmission::Transmit(shared_from_this(), nTimeStampTicks, std::move(actionOnCompletion),
                                        bFollowUpOnSendAttempt, nullptr);
}

platform::Routine ReportProperties::TransmitStoredReport()
{
    // The report is a parameter and not a capture: a coroutine's frame keeps its parameters, while
    // captures would belong to the lambda object, which is gone once this statement ends.
    return [](std::shared_ptr<ReportProperties> report) -> platform::Routine {
        Shared::OptionalTrace(Utils::TraceReportTransmission, "TransmitStoredReport");
        // An empty function, since nobody waits for the result of a retry; the false below marks
        // it as one.
        const std::function<void(bool)> noCallback;
        co_await report->TransmitReport(0, noCallback, false);
    }(shared_from_this());
}

platform::Routine ReportProperties::TrackReportStatus(std::string strReportType, platform::HttpOutcome www,
                                                      std::int64_t nTimeStampTicks)
{
    // The key is read now, not when the routine gets to storing, so a change of adult in between
    // does not alter the key passed on.
    return ReportTracking::Track(shared_from_this(), std::move(strReportType), std::move(www), nTimeStampTicks,
                                 SignedInAdult::Key());
}

platform::Routine ReportProperties::SaveErrorReport(ErrorType errorType, Properties properties,
                                                    std::int64_t nTimeStampTicks)
{
    // Static, so no report object has to exist: the properties are moved in, and the adult's key
    // is again the one at the call.
    return ErrorReports::Save(errorType, std::move(properties), nTimeStampTicks, SignedInAdult::Key());
}

platform::Routine ReportProperties::AttemptResendFailuredReports() { return ReportResendPass::Run(); }

void ReportProperties::StoreAttemptsInFlight(bool bQuitting) { AttemptsInFlight::StoreAll(bQuitting); }

} // namespace velquin
