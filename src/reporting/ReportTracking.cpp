/*
 * Handles the outcome of a first attempt: a success is only traced, a failure leaves the report on
 * disk for a later resend, followed by an error report about it. Track does this in a fixed order
 * across several frames, while StoreBackup and SaveBackupNow store a report without an error
 * report, one by waiting for a background save and the other before it returns. Both go through
 * AddBackupEntries, which writes into the caller's report the reserved entries that a retry reads
 * back from the file.
 */
#include "reporting/ReportTracking.h"

#include "foundation/Shared.h"
#include "foundation/Utils.h"
#include "reporting/ErrorReports.h"
#include "reporting/ReportProperties.h"
#include "reporting/StoredReports.h"

namespace velquin {

namespace {
bool Trace() { return Utils::TraceReportTransmission; }
std::string Key(std::string_view name) { return std::string(name); }

/// The first `maxBytes` of `text`, cut on a UTF-8 character boundary.
std::string CutUtf8(const std::string& text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    // Since the text is longer than the limit, text[cut] exists and is the first byte dropped.
    // While that byte is a continuation byte (10xxxxxx) the cut would split a character, so it
    // moves back. With the bytes 61 C3 A9 and a limit of 2, text[2] is A9, the cut moves to 1, and
    // only 61 is kept.
    std::size_t cut = maxBytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return text.substr(0, cut);
}

/// Adds the reserved entries of the backup to the report; returns the backup's path.
std::string AddBackupEntries(ReportProperties& report, const std::string& strReportType, std::int64_t nTimeStampTicks,
                             const std::string& adult)
{
    // ReportTransmission::Prepare refuses a retry whose file lacks the path, type or timestamp
    // entry, so these go in before the report is rendered or saved.
    const std::string path = StoredReports::PathOf(nTimeStampTicks, strReportType);
    report.AddProperty(Key(ReportProperties::PATH), path);
    report.AddProperty(Key(ReportProperties::REPORT_TYPE), strReportType);
    report.AddProperty(Key(ReportProperties::ORIGINAL_TIME_STAMP), ReportProperties::TimestampText(nTimeStampTicks));
    // Without the entry a retry takes the adult as empty, that is, made for nobody, which is the
    // same meaning as the empty key here.
    if (!adult.empty())
        report.AddProperty(Key(ReportProperties::ADULT), adult);
    Shared::OptionalTrace(Trace(), "BEFORE BACKUP: PATH=" + report.GetPropertyValue(Key(ReportProperties::PATH)) +
                                       ", TYPE=" + report.GetPropertyValue(Key(ReportProperties::REPORT_TYPE)) +
                                       ", TIMESTAMP=" +
                                       report.GetPropertyValue(Key(ReportProperties::ORIGINAL_TIME_STAMP)));
    return path;
}

// Both outcomes are traced with a fixed true, so they do not depend on the Trace() switch that
// guards the detailed traces.
void TraceBackup(bool saved, const std::string& strReportType, const std::string& path, const std::string& timestamp)
{
    if (saved)
        Shared::OptionalTrace(true, "Created back up at " + path);
    else
        Shared::OptionalTrace(true, "Failed to back up a " + strReportType + " report that failed transmssion at " +
                                        timestamp + ".  See exception above in log.");
}
} // namespace

// The strings are taken by value because the routine goes on after its caller's arguments may be
// gone; the coroutine keeps its own copies. `saved` is shared with the caller, must not be null,
// and holds the result only once the routine has ended.
platform::Routine ReportTracking::StoreBackup(std::shared_ptr<ReportProperties> report, std::string strReportType,
                                              std::int64_t nTimeStampTicks, std::string adult,
                                              std::shared_ptr<bool> saved)
{
    const std::string path = AddBackupEntries(*report, strReportType, nTimeStampTicks, adult);
    auto save = StoredReports::SaveInBackground(report->ToMultilineString(true), path, saved);
    co_await save;
    TraceBackup(*saved, strReportType, path, ReportProperties::TimestampText(nTimeStampTicks));
}

// Nothing is awaited here, so the result is known on return, at the price of holding the calling
// thread for the time of the save.
bool ReportTracking::SaveBackupNow(ReportProperties& report, const std::string& strReportType,
                                   std::int64_t nTimeStampTicks, const std::string& adult)
{
    const std::string path = AddBackupEntries(report, strReportType, nTimeStampTicks, adult);
    const bool saved = report.SavePropertiesToFile(path);
    TraceBackup(saved, strReportType, path, ReportProperties::TimestampText(nTimeStampTicks));
    return saved;
}

// ReportTransmission::Transmit awaits this only when the report was not already stored while its
// request was out. It looks for the backup file itself afterwards, so this routine hands back no
// result.
platform::Routine ReportTracking::Track(std::shared_ptr<ReportProperties> report, std::string strReportType,
                                        platform::HttpOutcome www, std::int64_t nTimeStampTicks, std::string adult)
{
    if (Trace()) {
        std::string headers;
        for (const auto& [name, value] : www.headers)
            headers += Shared::Visible(name) + ": " + Shared::Visible(value) + "\n";
        Shared::OptionalTrace(true, "RESPONSE HEADERS:\n-------------------\n" + headers + "\n-------------------\n");
    }
    const bool failed = ReportProperties::HaveTransmissionError(www);
    co_await platform::NextFrame();

    const std::string timestamp = ReportProperties::TimestampText(nTimeStampTicks);
    if (!failed) {
        Shared::OptionalTrace(true, "Transmitted " + strReportType + " at " + timestamp + " successfully");
        co_return;
    }
    // A failure may come without an error text; the placeholder keeps the log line and the error
    // report from showing an empty reason.
    const std::string errorMessage = www.error.empty() ? "<inexplicit>" : www.error;
    // The service's words are outside text: escaped, so that they can never forge a log line.
    Shared::AlwaysTrace("HANDLE ERROR: " + Shared::Visible(errorMessage) + ", text: " + Shared::Visible(www.text) +
                        ", byte count: " + std::to_string(www.bytesReceived) + " for a " + strReportType +
                        " report from time " + timestamp +
                        (ReportProperties::SUPPRESS_ERROR_REPORTS ? ". Skipping error report." : ""));

    // The report first: an error report alone is worth nothing, the report alone is.
    auto saved = std::make_shared<bool>(false);
    auto backup = StoreBackup(report, strReportType, nTimeStampTicks, adult, saved);
    co_await backup;
    co_await platform::NextFrame();

    if (!ReportProperties::SUPPRESS_ERROR_REPORTS) {
        // A long answer (an HTML error page) is cut, so the error report stays a small file.
        auto error = ErrorReports::Describe(strReportType, timestamp, errorMessage,
                                            CutUtf8(www.text, ReportProperties::MAX_STORED_RESPONSE_BYTES));
        // The error report gets the same tick count as the backup, so the two files differ only in
        // their type, and Transmit can find both from one time stamp.
        co_await ErrorReports::Save(ErrorType::ReportTransmission, std::move(error), nTimeStampTicks, adult);
    }

    const std::string path = StoredReports::PathOf(nTimeStampTicks, strReportType);
    // The backup is read back from disk, so the path and type traced below are those the file
    // holds, not those in memory.
    Properties stored;
    stored.LoadPropertiesFromFile(path);
    Shared::OptionalTrace(Trace(), "AFTER BACKUP FOR RESEND: PATH=" +
                                       stored.GetPropertyValue(Key(ReportProperties::PATH)) + ", TYPE=" +
                                       stored.GetPropertyValue(Key(ReportProperties::REPORT_TYPE)) + ", TIMESTAMP=" +
                                       report->GetPropertyValue(Key(ReportProperties::ORIGINAL_TIME_STAMP)));

    if (Trace()) {
        // The list is taken once, so the numbering stays steady although files may come or go
        // during the waits. One file is read per frame, which keeps a long list from holding up a
        // single frame.
        const auto files = StoredReports::List();
        for (std::size_t i = 0; i < files.size(); ++i) {
            Properties each;
            each.LoadPropertiesFromFile(files[i].string());
            Shared::AlwaysTrace("\n-------------\nTO RESEND: " + std::to_string(i + 1) + " of " +
                                std::to_string(files.size()) + " : " + files[i].string() + "\n" +
                                each.ToMultilineString(false) + "\n-------------\n");
            co_await platform::NextFrame();
        }
    }
}

} // namespace velquin
