/*
 * Builds the error report about a failed report and writes it to "<ticks>.Error", either across
 * several frames (Save) or before returning (SaveNow). A caller starts with Describe; both savers
 * then complete the entries with AddFields and only afterwards turn them into text. The path comes
 * from the failed report's ticks, which ties the two files together. Failed writes are logged, not
 * returned to the caller.
 */
#include "reporting/ErrorReports.h"

#include <filesystem>
#include <memory>

#include "foundation/Shared.h"
#include "foundation/Utils.h"
#include "reporting/ReportProperties.h"
#include "reporting/StoredReports.h"

namespace velquin {

namespace {
bool Trace() { return Utils::TraceReportTransmission; }
std::string Key(std::string_view name) { return std::string(name); }
} // namespace

// Both timestamp entries get the same text. `wwwText` may be empty, as it is when AttemptsInFlight
// stores an attempt that had no answer.
Properties ErrorReports::Describe(const std::string& strReportType, const std::string& timestamp,
                                  const std::string& errorMessage, const std::string& wwwText)
{
    Properties error;
    error.AddProperty("originalTimestamp", timestamp);
    error.AddProperty("reportName", strReportType);
    error.AddProperty("timestamp", timestamp);
    error.AddProperty("errorMessage", errorMessage);
    error.AddProperty("wwwText", wwwText);
    return error;
}

void ErrorReports::AddFields(Properties& properties, ErrorType errorType, std::int64_t nTimeStampTicks,
                             const std::string& adult)
{
    properties.AddProperty(Key(ReportProperties::REPORT_TYPE), std::string("Error"));
    properties.AddProperty(Key(ReportProperties::PATH), StoredReports::PathOf(nTimeStampTicks, "Error"));
    properties.AddProperty(Key(ReportProperties::ORIGINAL_TIME_STAMP), ReportProperties::TimestampText(nTimeStampTicks));
    properties.AddProperty("errorType", ErrorTypeName(errorType));
    properties.AddProperty("userId", Utils::CurrentUserId);
    properties.AddProperty("sessionId", Utils::SessionId());
    properties.AddProperty("deviceId", Utils::DeviceId());
    properties.AddProperty("gameId", std::string("kelvo"));
    // Without a key the entry is left out instead of being stored empty.
    if (!adult.empty())
        properties.AddProperty(Key(ReportProperties::ADULT), adult);
}

// The parameters are taken by value because the routine outlives the call: references to the
// caller's temporaries could dangle after the first co_await.
platform::Routine ErrorReports::Save(ErrorType errorType, Properties properties, std::int64_t nTimeStampTicks,
                                     std::string adult)
{
    // Even when nothing is written, the routine waits for a frame before it ends.
    if (ReportProperties::SUPPRESS_ERROR_REPORTS) {
        co_await platform::NextFrame();
        co_return;
    }
    Shared::OptionalTrace(Trace(), "> SaveErrorReport()");
    const std::string path = StoredReports::PathOf(nTimeStampTicks, "Error");
    const std::string timestamp = ReportProperties::TimestampText(nTimeStampTicks);
    AddFields(properties, errorType, nTimeStampTicks, adult);
    co_await platform::NextFrame();

    // The result flag is shared with the background save, so it lives as long as either side needs
    // it. It starts as false and is read only after the await.
    auto written = std::make_shared<bool>(false);
    auto save = StoredReports::SaveInBackground(properties.ToMultilineString(true), path, written);
    co_await save;
    const bool saved = *written;
    if (saved)
        Shared::OptionalTrace(true, "Created: " + path);
    else
        Shared::OptionalTrace(true, "Saving error report at " + timestamp + " failed.  See exception above in log.");
    if (saved && Trace()) {
        Shared::AlwaysTrace("ERROR REPORT PRE SAVE:\n-------------\n" + properties.ToMultilineString(false) +
                            "\n-------------\n");
        Properties reread;
        // Reads the file back so that the log shows what reached the disk next to what was meant
        // to be saved.
        reread.LoadPropertiesFromFile(path);
        Shared::AlwaysTrace("ERROR REPORT POST SAVE:\n-------------\n" + reread.ToMultilineString(false) +
                            "\n-------------\n");
    }
    Shared::OptionalTrace(Trace(), "<SaveErrorReport()");
    co_await platform::NextFrame();
}

void ErrorReports::SaveNow(Properties properties, std::int64_t nTimeStampTicks, const std::string& adult)
{
    if (ReportProperties::SUPPRESS_ERROR_REPORTS)
        return;
    const std::string path = StoredReports::PathOf(nTimeStampTicks, "Error");
    std::error_code noThrow;
    // A report already on disk for these ticks is kept, with its own description of the failure.
    // If the check itself fails, `exists` returns false without throwing and the write is still
    // tried.
    if (std::filesystem::exists(path, noThrow))
        return;
    // The error type is fixed here, whereas Save takes it from its caller.
    AddFields(properties, ErrorType::ReportTransmission, nTimeStampTicks, adult);
    if (!properties.SavePropertiesToFile(path))
        Shared::OptionalTrace(true, "Saving error report at " + ReportProperties::TimestampText(nTimeStampTicks) +
                                        " failed.  See exception above in log.");
}

} // namespace velquin
