#include "reporting/ReportProperties.h"

#include <algorithm>
#include <set>
#include <system_error>

#include "account/PersistentVariables.h"
#include "foundation/Culture.h"
#include "foundation/Shared.h"
#include "foundation/Utils.h"
#include "platform/engine/StaticReset.h"
#include "platform/net/CurlHttp.h"
#include "platform/store/Files.h"
#include "reporting/BackgroundWriter.h"
#include "reporting/DurableFile.h"
#include "reporting/ReportResender.h"
#include "reporting/ReportType.h"
#include "reporting/ReportUtils.h"

namespace velquin {

namespace fs = std::filesystem;

bool ReportProperties::SUPPRESS_ERROR_REPORTS { false };
double ReportProperties::s_nStallTimeoutSeconds { ReportProperties::STALL_TIMEOUT_SECONDS };
double ReportProperties::s_nTotalTimeoutSeconds { ReportProperties::TOTAL_TIMEOUT_SECONDS };

namespace {
/// A first attempt between sending its request and having its report safe.
struct AttemptInFlight {
    std::shared_ptr<ReportProperties> report;
    std::string type;
    std::int64_t ticks { 0 };
    bool answered { false }; ///< the request ended (the attempt is being tracked)
    bool stored { false };   ///< stored by StoreAttemptsInFlight
};
std::vector<std::shared_ptr<AttemptInFlight>> s_attemptsInFlight;
/// Stored files that cannot be sent (links, files lacking an entry), already warned about in
/// this run: never warned about, tried or counted again.
std::set<fs::path> s_unsendable;
/// Stored files sent again and being removed on the I/O thread: gone for every listing.
std::set<fs::path> s_removing;

platform::StaticReset s_reset([] {
    s_attemptsInFlight.clear();
    s_unsendable.clear();
    s_removing.clear();
    ReportProperties::SUPPRESS_ERROR_REPORTS = false;
    ReportProperties::s_nStallTimeoutSeconds = ReportProperties::STALL_TIMEOUT_SECONDS;
    ReportProperties::s_nTotalTimeoutSeconds = ReportProperties::TOTAL_TIMEOUT_SECONDS;
});

const char* const kFirstAttempt = "transmit (store on failure)";
const char* const kRetry = "transmit (already stored)";
const char* const kCompleted = "*********** TransmitReport() COMPLETED ***************";

std::string Key(std::string_view name) { return std::string(name); }

bool Trace() { return Utils::TraceReportTransmission; }

/// A form value as sent: the canonical decimal text when it reads as a 32-bit integer.
std::string FormValue(const std::string& value)
{
    if (const auto number = Culture::ParseInt32(value))
        return std::to_string(*number);
    return value;
}

/// The first `maxBytes` of `text`, cut on a UTF-8 character boundary.
std::string CutUtf8(const std::string& text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    std::size_t cut = maxBytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return text.substr(0, cut);
}

/// SavePropertiesToFile with the durable write on the I/O thread, so that no frame waits for the
/// disk; `saved` gets the result.
platform::Routine SaveInBackground(std::string rendering, std::string path, std::shared_ptr<bool> saved)
{
    Shared::OptionalTrace(Properties::m_bLocalTraceFlag, "Saving property data: " + rendering + ", to: " + path);
    auto write = BackgroundWriter::Append(path, rendering + "\n");
    co_await write;
    *saved = write.Ok();
    if (!*saved)
        Shared::ReportException("In Properties.SaveProperties(" + path + ")",
                                std::system_error(write.Error(), "cannot write " + path));
}

/// True when `path` names a file directly inside the failures folder, the only files a retry
/// may remove.
bool InsideFailuresDir(const std::string& path)
{
    const fs::path file(path);
    return file.has_filename() && file.filename() != ".." && file.filename() != "." &&
           file.parent_path() == fs::path(ReportProperties::GetReportFailuresDir());
}
} // namespace

std::string ReportProperties::TimestampText(std::int64_t nTicks)
{
    return Culture::GeneralDateLongTime(Culture::FromTicks(nTicks));
}

std::string ReportProperties::GetReportFailuresDir()
{
    const std::string dir = (platform::Files::DataFolder() / "ReportingFailures").string();
    if (!platform::Files::DirectoryExists(dir)) {
        platform::Files::CreateDirectory(dir);
        Shared::OptionalTrace(Trace(), "Created: " + dir);
    }
    return dir;
}

std::string ReportProperties::StoredReportPath(std::int64_t nTicks, std::string_view strType)
{
    return GetReportFailuresDir() + "/" + std::to_string(nTicks) + "." + std::string(strType);
}

std::vector<fs::path> ReportProperties::ListStoredReports()
{
    auto files = platform::Files::ListFiles(GetReportFailuresDir());
    std::erase_if(files, [](const fs::path& file) {
        if (DurableFile::IsTemporary(file) || s_removing.contains(file))
            return true;
        std::error_code noThrow;
        if (!fs::is_symlink(fs::symlink_status(file, noThrow)))
            return false;
        // A link could make a resend read, send and remove a file outside the folder.
        if (s_unsendable.insert(file).second)
            Shared::Warn("The failures folder holds a link, " + file.string() +
                         ": it is skipped, and it and its target are left alone.");
        return true;
    });
    return files;
}

std::size_t ReportProperties::CountSendableStoredReports()
{
    const auto files = ListStoredReports();
    return static_cast<std::size_t>(
        std::count_if(files.begin(), files.end(), [](const fs::path& file) { return !s_unsendable.contains(file); }));
}

bool ReportProperties::HaveTransmissionError(const platform::HttpOutcome& www) { return !www.error.empty(); }

bool ReportProperties::HaveSavedReportsAtTimeStamp(std::int64_t nTimeStampTicks)
{
    // Stored files are named "<ticks>.<type>": asking for each type's exact name costs the same
    // however many files the folder holds, where listing it grew with every stored report.
    const std::string prefix = GetReportFailuresDir() + "/" + std::to_string(nTimeStampTicks) + ".";
    for (auto type = static_cast<std::int32_t>(ReportType::Unassigned);
         type <= static_cast<std::int32_t>(ReportType::SetDeviceUser); ++type) {
        std::error_code noThrow;
        // A link is never a stored report (ListStoredReports skips it too).
        if (fs::is_regular_file(fs::symlink_status(prefix + ReportTypeName(static_cast<ReportType>(type)), noThrow)))
            return true;
    }
    return false;
}

platform::Routine ReportProperties::TransmitReport(std::int64_t nTimeStampTicks,
                                                   std::function<void(bool)> actionOnCompletion,
                                                   bool bFollowUpOnSendAttempt)
{
    return Transmit(shared_from_this(), nTimeStampTicks, std::move(actionOnCompletion), bFollowUpOnSendAttempt);
}

platform::Routine ReportProperties::TransmitStoredReport()
{
    auto self = shared_from_this();
    return [](std::shared_ptr<ReportProperties> report) -> platform::Routine {
        Shared::OptionalTrace(Trace(), "TransmitStoredReport");
        const std::function<void(bool)> noCallback;
        co_await report->TransmitReport(0, noCallback, false);
    }(std::move(self));
}

platform::Routine ReportProperties::TrackReportStatus(std::string strReportType, platform::HttpOutcome www,
                                                      std::int64_t nTimeStampTicks)
{
    return Track(shared_from_this(), std::move(strReportType), std::move(www), nTimeStampTicks);
}

platform::Routine ReportProperties::Transmit(std::shared_ptr<ReportProperties> self, std::int64_t nTimeStampTicks,
                                             std::function<void(bool)> actionOnCompletion,
                                             bool bFollowUpOnSendAttempt)
{
    const std::string unknown(UNKNOWN);
    const std::string mode = bFollowUpOnSendAttempt ? kFirstAttempt : kRetry;

    const std::string type = self->RemProperty(Key(REPORT_TYPE));
    if (type == unknown) {
        Shared::Warn("This call to Properties.TransmitReport(...) does not have a valid REPORT_TYPE property in this.");
        co_return;
    }
    const std::string storedPath = self->RemProperty(Key(PATH));
    if (!bFollowUpOnSendAttempt && storedPath == unknown) {
        Shared::Warn("This call to Properties.TransmitReport(..., true) does not have a valid PATH property in this.");
        co_return;
    }
    const std::string originalTimestamp = self->RemProperty(Key(ORIGINAL_TIME_STAMP));
    if (originalTimestamp == unknown) {
        Shared::Warn("This call to Properties.TransmitReport(...) does not have a valid ORIGINAL_TIME_STAMP property in this.");
        co_return;
    }
    Shared::OptionalTrace(Trace(), ">TransmitReport() " + mode + " of a " + type + " report from time: " + originalTimestamp);

    if (SUPPRESS_ERROR_REPORTS && type == "Error") {
        Shared::OptionalTrace(Trace(), "<TransmitReport() -- The " + type +
                                           " report was skipped. SUPPRESS_ERROR_REPORT_TRANSMISSION is true awaiting "
                                           "the server implementation of .../api/errorreport");
        Shared::OptionalTrace(Trace(), kCompleted);
        co_return;
    }

    platform::HttpFields form;
    for (const auto& key : self->GetPropertyKeys())
        form.emplace_back(key, FormValue(self->GetPropertyValue(key)));
    if (!PersistentVariables::token.empty())
        form.emplace_back("auth_token", PersistentVariables::token);

    const APIRequestProperties* route = ReportUtils::APIRequestPropertiesForType(type);
    if (!route)
        co_return;
    // The "{auth_token}" query placeholder stays as written: the token travels in the body only,
    // so it never lands in an address that servers and proxies log.
    const std::string address = Shared::GetCorvaneServerRoot() + ReportUtils::PopulatePathParams(route->Path, self.get());
    if (Trace())
        Shared::OptionalTrace(true, "SENDING " + type + " REPORT TO: " + address + " CONTENTS:\n" +
                                        self->ToMultilineString(false));

    platform::HttpOptions options;
    // A connection on which nothing moves (including one that never connects), or one that
    // trickles past the total limit, fails, so its report is stored, not held for ever.
    options.stallTimeoutSeconds = s_nStallTimeoutSeconds;
    options.timeoutSeconds = s_nTotalTimeoutSeconds;
    options.connectTimeoutSeconds = s_nStallTimeoutSeconds;
    platform::Http& http = platform::Http::Current();
    platform::HttpRequest request;
    if (route->Method == "PUT")
        request = http.Put(address, platform::CurlHttp::EncodeForm(form), "application/x-www-form-urlencoded", options);
    else if (route->Method == "DELETE")
        request = http.Delete(address, options);
    else
        request = http.PostForm(address, form, options);
    std::shared_ptr<AttemptInFlight> flight;
    if (bFollowUpOnSendAttempt) {
        flight = std::make_shared<AttemptInFlight>(AttemptInFlight { self, type, nTimeStampTicks });
        s_attemptsInFlight.push_back(flight);
    }
    platform::HttpOutcome www = co_await request;
    if (flight)
        flight->answered = true;

    const bool failed = HaveTransmissionError(www);
    Shared::OptionalTrace(Trace(), "TRANSMITTING " + type + " report " + mode + " -- " +
                                       (failed ? "Failed with WWW Error: " + www.error + ", WWW Text: " + www.text
                                               : std::string(" Succeeded: ")));

    if (bFollowUpOnSendAttempt) {
        if (!flight->stored) {
            co_await self->TrackReportStatus(type, www, nTimeStampTicks);
        } else if (!failed) {
            // Stored at a pause, then sent after all: the stored copies would send it twice.
            RemovePropertiesFile(StoredReportPath(nTimeStampTicks, type));
            RemovePropertiesFile(StoredReportPath(nTimeStampTicks, "Error"));
            Shared::OptionalTrace(true, "Transmitted " + type + " at " + TimestampText(nTimeStampTicks) +
                                            " successfully; its stored copy is removed");
        }
        std::erase(s_attemptsInFlight, flight);
        // The report is safe when it went through or its own backup file exists; an error
        // report alone (same tick count), or a folder in the backup's place, does not make it so.
        std::error_code noThrow;
        const bool saved = HaveSavedReportsAtTimeStamp(nTimeStampTicks) &&
                           fs::is_regular_file(StoredReportPath(nTimeStampTicks, type), noThrow);
        if (failed && !saved)
            Shared::OptionalTrace(true, "Unexpectedly, the " + type + " report from time " + TimestampText(nTimeStampTicks) +
                                            " was neither sent nor saved for later resend.");
        if (actionOnCompletion)
            actionOnCompletion(!failed || saved);
        Shared::OptionalTrace(Trace(), "<TransmitReport() -- The " + type + " report first attempt " +
                                           (failed ? "failed." : "succeeded."));
        if (!failed)
            ReportResender::OnFirstAttemptSucceeded();
    } else if (failed) {
        Shared::OptionalTrace(Trace(), "<TransmitReport() -- The " + type + " report retry attempt failed with WWW Error: " +
                                           www.error + " Text: " + www.text);
    } else if (InsideFailuresDir(storedPath)) {
        // The disk's time to remove the file is spent while the next stored report goes out.
        s_removing.insert(fs::path(storedPath));
        ReportResender::RunPersistent(FinishRemoval(type, storedPath, BackgroundWriter::Remove(storedPath)));
        co_return; // FinishRemoval writes the closing traces
    } else {
        Shared::Warn("A stored " + type + " report names a file outside the failures folder: " + storedPath +
                     ". It is not removed.");
        Shared::OptionalTrace(Trace(), "<TransmitReport() -- The " + type + " report retry attempt succeeded. File Remove failed.");
    }
    Shared::OptionalTrace(Trace(), kCompleted);
}

platform::Routine ReportProperties::FinishRemoval(std::string type, std::string path, BackgroundWriter::Job removal)
{
    co_await removal;
    // A file that could not be removed is listed, and sent, again.
    s_removing.erase(fs::path(path));
    Shared::OptionalTrace(Trace(), "<TransmitReport() -- The " + type + " report retry attempt succeeded." +
                                       (removal.Ok() ? " File removed." : " File Remove failed."));
    Shared::OptionalTrace(Trace(), kCompleted);
}

platform::Routine ReportProperties::Track(std::shared_ptr<ReportProperties> self, std::string strReportType,
                                          platform::HttpOutcome www, std::int64_t nTimeStampTicks)
{
    if (Trace()) {
        std::string headers;
        for (const auto& [name, value] : www.headers)
            headers += name + ": " + value + "\n";
        Shared::OptionalTrace(true, "RESPONSE HEADERS:\n-------------------\n" + headers + "\n-------------------\n");
    }
    const bool failed = HaveTransmissionError(www);
    co_await platform::NextFrame();

    const std::string timestamp = TimestampText(nTimeStampTicks);
    if (!failed) {
        Shared::OptionalTrace(true, "Transmitted " + strReportType + " at " + timestamp + " successfully");
        co_return;
    }
    const std::string errorMessage = www.error.empty() ? "<inexplicit>" : www.error;
    Shared::AlwaysTrace("HANDLE ERROR: " + errorMessage + ", text: " + www.text + ", byte count: " +
                        std::to_string(www.bytesReceived) + " for a " + strReportType + " report from time " +
                        timestamp + (SUPPRESS_ERROR_REPORTS ? ". Skipping error report." : ""));

    if (!SUPPRESS_ERROR_REPORTS) {
        Properties error;
        error.AddProperty("originalTimestamp", timestamp);
        error.AddProperty("reportName", strReportType);
        error.AddProperty("timestamp", timestamp);
        error.AddProperty("errorMessage", errorMessage);
        // A long answer (an HTML error page) is cut, so the error report stays a small file.
        error.AddProperty("wwwText", CutUtf8(www.text, MAX_STORED_RESPONSE_BYTES));
        co_await SaveErrorReport(ErrorType::ReportTransmission, std::move(error), nTimeStampTicks);
    }

    const std::string path = self->AddBackupEntries(strReportType, nTimeStampTicks);
    auto saved = std::make_shared<bool>(false);
    auto save = SaveInBackground(self->ToMultilineString(true), path, saved);
    co_await save;
    TraceBackup(*saved, strReportType, path, timestamp);
    co_await platform::NextFrame();

    Properties backup;
    backup.LoadPropertiesFromFile(path);
    Shared::OptionalTrace(Trace(), "AFTER BACKUP FOR RESEND: PATH=" + backup.GetPropertyValue(Key(PATH)) + ", TYPE=" +
                                       backup.GetPropertyValue(Key(REPORT_TYPE)) + ", TIMESTAMP=" +
                                       self->GetPropertyValue(Key(ORIGINAL_TIME_STAMP)));

    if (Trace()) {
        const auto files = ListStoredReports();
        for (std::size_t i = 0; i < files.size(); ++i) {
            Properties stored;
            stored.LoadPropertiesFromFile(files[i].string());
            Shared::AlwaysTrace("\n-------------\nTO RESEND: " + std::to_string(i + 1) + " of " +
                                std::to_string(files.size()) + " : " + files[i].string() + "\n" +
                                stored.ToMultilineString(false) + "\n-------------\n");
            co_await platform::NextFrame();
        }
    }
}

std::string ReportProperties::AddBackupEntries(const std::string& strReportType, std::int64_t nTimeStampTicks)
{
    const std::string path = StoredReportPath(nTimeStampTicks, strReportType);
    AddProperty(Key(PATH), path);
    AddProperty(Key(REPORT_TYPE), strReportType);
    AddProperty(Key(ORIGINAL_TIME_STAMP), TimestampText(nTimeStampTicks));
    Shared::OptionalTrace(Trace(), "BEFORE BACKUP: PATH=" + GetPropertyValue(Key(PATH)) + ", TYPE=" +
                                       GetPropertyValue(Key(REPORT_TYPE)) + ", TIMESTAMP=" +
                                       GetPropertyValue(Key(ORIGINAL_TIME_STAMP)));
    return path;
}

void ReportProperties::TraceBackup(bool saved, const std::string& strReportType, const std::string& path,
                                   const std::string& timestamp)
{
    if (saved)
        Shared::OptionalTrace(true, "Created back up at " + path);
    else
        Shared::OptionalTrace(true, "Failed to back up a " + strReportType + " report that failed transmssion at " +
                                        timestamp + ".  See exception above in log.");
}

bool ReportProperties::SaveBackup(const std::string& strReportType, std::int64_t nTimeStampTicks)
{
    const std::string path = AddBackupEntries(strReportType, nTimeStampTicks);
    const bool saved = SavePropertiesToFile(path);
    TraceBackup(saved, strReportType, path, TimestampText(nTimeStampTicks));
    return saved;
}

void ReportProperties::AddErrorReportFields(Properties& properties, ErrorType errorType, std::int64_t nTimeStampTicks)
{
    properties.AddProperty(Key(REPORT_TYPE), std::string("Error"));
    properties.AddProperty(Key(PATH), StoredReportPath(nTimeStampTicks, "Error"));
    properties.AddProperty(Key(ORIGINAL_TIME_STAMP), TimestampText(nTimeStampTicks));
    properties.AddProperty("errorType", ErrorTypeName(errorType));
    properties.AddProperty("userId", Utils::CurrentUserId);
    properties.AddProperty("sessionId", Utils::SessionId());
    properties.AddProperty("deviceId", Utils::DeviceId());
    properties.AddProperty("gameId", std::string("kelvo"));
}

void ReportProperties::StoreAttemptsInFlight(bool bQuitting)
{
    const std::string why = bQuitting ? "the app quit" : "the app was paused";
    for (const auto& flight : s_attemptsInFlight) {
        // A tracked attempt stores itself within a few frames, unless the app is going.
        if (flight->stored || (flight->answered && !bQuitting))
            continue;
        flight->stored = true;
        const std::string timestamp = TimestampText(flight->ticks);
        const std::string errorPath = StoredReportPath(flight->ticks, "Error");
        std::error_code noThrow;
        if (!SUPPRESS_ERROR_REPORTS && !fs::exists(errorPath, noThrow)) {
            Properties error;
            error.AddProperty("originalTimestamp", timestamp);
            error.AddProperty("reportName", flight->type);
            error.AddProperty("timestamp", timestamp);
            error.AddProperty("errorMessage", "no answer before " + why);
            error.AddProperty("wwwText", std::string());
            AddErrorReportFields(error, ErrorType::ReportTransmission, flight->ticks);
            if (!error.SavePropertiesToFile(errorPath))
                Shared::OptionalTrace(true, "Saving error report at " + timestamp + " failed.  See exception above in log.");
        }
        if (!fs::exists(StoredReportPath(flight->ticks, flight->type), noThrow)) {
            Shared::AlwaysTrace("The " + flight->type + " report from time " + timestamp + " had no answer before " +
                                why + ": it is stored for a later resend.");
            flight->report->SaveBackup(flight->type, flight->ticks);
        }
    }
    if (bQuitting)
        s_attemptsInFlight.clear();
}

platform::Routine ReportProperties::SaveErrorReport(ErrorType errorType, Properties properties, std::int64_t nTimeStampTicks)
{
    if (SUPPRESS_ERROR_REPORTS) {
        co_await platform::NextFrame();
        co_return;
    }
    Shared::OptionalTrace(Trace(), "> SaveErrorReport()");
    const std::string path = StoredReportPath(nTimeStampTicks, "Error");
    const std::string timestamp = TimestampText(nTimeStampTicks);
    AddErrorReportFields(properties, errorType, nTimeStampTicks);
    co_await platform::NextFrame();

    auto written = std::make_shared<bool>(false);
    auto save = SaveInBackground(properties.ToMultilineString(true), path, written);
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
        reread.LoadPropertiesFromFile(path);
        Shared::AlwaysTrace("ERROR REPORT POST SAVE:\n-------------\n" + reread.ToMultilineString(false) +
                            "\n-------------\n");
    }
    Shared::OptionalTrace(Trace(), "<SaveErrorReport()");
    co_await platform::NextFrame();
}

platform::Routine ReportProperties::AttemptResendFailuredReports()
{
    Shared::OptionalTrace(Trace(), "> AttemptResendFailuredReports()");
    const auto files = ListStoredReports();
    const std::string unknown(UNKNOWN);
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string file = files[i].string();
        if (s_unsendable.contains(files[i]))
            continue;
        auto report = std::make_shared<ReportProperties>();
        report->LoadPropertiesFromFile(file);
        const std::string type = report->GetPropertyValue(Key(REPORT_TYPE));
        const bool noType = type == unknown;
        const std::string storedPath = report->GetPropertyValue(Key(PATH));
        const bool noPath = storedPath == unknown;
        // Refused at every pass and never removed: warned about (here or by the transmission)
        // this once, then left out.
        if (noType || noPath || report->GetPropertyValue(Key(ORIGINAL_TIME_STAMP)) == unknown ||
            !ParseReportType(type))
            s_unsendable.insert(files[i]);
        if (noType)
            Shared::OptionalTrace(true, "Failed report at " + file + " has no REPORT_TYPE property.");
        if (noPath)
            Shared::OptionalTrace(true, "Failed report at " + file + " has no PATH property.");
        if (noType || noPath) {
            co_await platform::NextFrame();
        } else if (storedPath != file) {
            // The data folder may have moved (or the file was edited): a success removes the
            // file that was read, never another one.
            Shared::Warn("Failed report at " + file + " names another path: " + storedPath + ". Using its own path.");
            report->RemProperty(Key(PATH));
            report->AddProperty(Key(PATH), file);
        }
        Shared::OptionalTrace(Trace(), "Attempting to resend report " + std::to_string(i) + " from: " + file);
        co_await report->TransmitStoredReport();
    }
    auto removed = [] { return s_removing.empty(); };
    co_await platform::Until(removed);
    const std::size_t remaining = CountSendableStoredReports();
    Shared::AlwaysTrace("AttemptResendFailuredReports--of " + std::to_string(files.size()) + " resends attempted " +
                        std::to_string(remaining) + " remain unsent.");
    Shared::OptionalTrace(Trace(), "< AttemptResendFailuredReports()");
}

} // namespace velquin
