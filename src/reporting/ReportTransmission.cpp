#include "reporting/ReportTransmission.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <filesystem>

#include "foundation/Culture.h"
#include "foundation/Shared.h"
#include "foundation/SignedInAdult.h"
#include "foundation/Utils.h"
#include "reporting/AttemptsInFlight.h"
#include "reporting/BackgroundWriter.h"
#include "reporting/ReportHost.h"
#include "reporting/ReportProperties.h"
#include "reporting/ReportTracking.h"
#include "reporting/ReportUtils.h"
#include "reporting/StoredReports.h"

namespace velquin {

namespace fs = std::filesystem;

namespace {
const char* const kFirstAttempt = "transmit (store on failure)";
const char* const kRetry = "transmit (already stored)";
const char* const kCompleted = "*********** TransmitReport() COMPLETED ***************";
/// The longest wait a Retry-After may ask for.
constexpr double kMaxRetryAfterSeconds = 24 * 3600.0;

std::string Key(std::string_view name) { return std::string(name); }
bool Trace() { return Utils::TraceReportTransmission; }

/// A form value as sent: the canonical decimal text when it reads as a 32-bit integer.
std::string FormValue(const std::string& value)
{
    if (const auto number = Culture::ParseInt32(value))
        return std::to_string(*number);
    return value;
}

/// The log rendering of `set` with every key and value escaped: they may come from outside.
std::string VisibleRendering(const Properties& set)
{
    Properties shown;
    for (const auto& key : set.GetPropertyKeys())
        shown.AddProperty(Shared::Visible(key), Shared::Visible(set.GetPropertyValue(key)));
    return shown.ToMultilineString(false);
}

/// Awaits the removal of a stored file that was sent again, then traces its end.
platform::Routine FinishRemoval(std::string type, std::string path, BackgroundWriter::Job removal)
{
    co_await removal;
    // A file that could not be removed is listed, and sent, again.
    StoredReports::DoneRemoving(fs::path(path));
    Shared::OptionalTrace(Trace(), "<TransmitReport() -- The " + type + " report retry attempt succeeded." +
                                       (removal.Ok() ? " File removed." : " File Remove failed."));
    Shared::OptionalTrace(Trace(), kCompleted);
}
} // namespace

std::string ReportTransmission::IdempotencyKey(std::string_view storedName) { return platform::PercentEncode(storedName); }

bool ReportTransmission::RefusedForGood(long status)
{
    return status >= 400 && status < 500 && status != 401 && status != 408 && status != 429;
}

double ReportTransmission::RetryAfterSeconds(const platform::HttpOutcome& www)
{
    const std::string value = www.Header("Retry-After");
    if (value.empty())
        return -1;
    if (std::all_of(value.begin(), value.end(), [](unsigned char c) { return std::isdigit(c) != 0; })) {
        if (value.size() > 9)
            return kMaxRetryAfterSeconds;
        return std::min(kMaxRetryAfterSeconds, static_cast<double>(std::stol(value)));
    }
    std::tm when {};
    const char* end = ::strptime(value.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &when);
    if (!end || *end != '\0')
        return -1;
    const double seconds = std::difftime(::timegm(&when), std::time(nullptr));
    return std::clamp(seconds, 0.0, kMaxRetryAfterSeconds);
}

ReportTransmission::Readiness ReportTransmission::Prepare(std::shared_ptr<ReportProperties> self,
                                                          std::int64_t nTimeStampTicks, bool bFirstAttempt,
                                                          OutgoingReport& out)
{
    const std::string unknown(Properties::UNKNOWN);
    const std::string mode = bFirstAttempt ? kFirstAttempt : kRetry;
    out.report = self;
    out.firstAttempt = bFirstAttempt;

    out.type = self->RemProperty(Key(ReportProperties::REPORT_TYPE));
    if (out.type == unknown) {
        Shared::Warn("This call to Properties.TransmitReport(...) does not have a valid REPORT_TYPE property in this.");
        return Readiness::Refused;
    }
    out.storedPath = self->RemProperty(Key(ReportProperties::PATH));
    if (!bFirstAttempt && out.storedPath == unknown) {
        Shared::Warn("This call to Properties.TransmitReport(..., true) does not have a valid PATH property in this.");
        return Readiness::Refused;
    }
    out.originalTimestamp = self->RemProperty(Key(ReportProperties::ORIGINAL_TIME_STAMP));
    if (out.originalTimestamp == unknown) {
        Shared::Warn("This call to Properties.TransmitReport(...) does not have a valid ORIGINAL_TIME_STAMP property in this.");
        return Readiness::Refused;
    }
    // The adult the report was made for: a stored report names it; a new one is the adult now
    // signed in. Empty: made while nobody was signed in (or stored before reports kept theirs).
    out.adult = self->RemProperty(Key(ReportProperties::ADULT));
    if (out.adult == unknown)
        out.adult = bFirstAttempt ? SignedInAdult::Key() : std::string();
    const std::string& type = out.type;
    Shared::OptionalTrace(Trace(), ">TransmitReport() " + mode + " of a " + type + " report from time: " + out.originalTimestamp);

    if (ReportProperties::SUPPRESS_ERROR_REPORTS && type == "Error") {
        Shared::OptionalTrace(Trace(), "<TransmitReport() -- The " + type +
                                           " report was skipped. SUPPRESS_ERROR_REPORT_TRANSMISSION is true awaiting "
                                           "the server implementation of .../api/errorreport");
        Shared::OptionalTrace(Trace(), kCompleted);
        return Readiness::Skipped;
    }

    const std::optional<std::string> token = SignedInAdult::TokenFor(out.adult);
    if (!out.adult.empty() && !token) {
        // Never another adult's credential, never none: it waits until its adult signs in again.
        if (!bFirstAttempt)
            Shared::OptionalTrace(Trace(), "<TransmitReport() -- The " + type + " report at " + out.storedPath +
                                               " waits for its adult to sign in again.");
        return Readiness::WaitsForAdult;
    }

    for (const auto& key : self->GetPropertyKeys())
        out.form.emplace_back(key, FormValue(self->GetPropertyValue(key)));
    if (token)
        out.form.emplace_back("auth_token", *token);
    out.withToken = token.has_value();

    const APIRequestProperties* route = ReportUtils::APIRequestPropertiesForType(type);
    if (!route)
        return Readiness::Refused;
    out.method = route->Method;
    // The "{auth_token}" query placeholder stays as written: the token travels in the body only,
    // so it never lands in an address that servers and proxies log.
    out.address = Shared::GetCorvaneServerRoot() + ReportUtils::PopulatePathParams(route->Path, self.get());
    if (Trace())
        Shared::OptionalTrace(true, "SENDING " + type + " REPORT TO: " + out.address + " CONTENTS:\n" +
                                        VisibleRendering(*self));

    // A connection on which nothing moves (including one that never connects), or one that
    // trickles past the total limit, fails, so its report is stored, not held for ever.
    out.options.stallTimeoutSeconds = ReportProperties::s_nStallTimeoutSeconds;
    out.options.timeoutSeconds = ReportProperties::s_nTotalTimeoutSeconds;
    out.options.connectTimeoutSeconds = ReportProperties::s_nStallTimeoutSeconds;
    // The same key on every attempt, so that a service that took an earlier one can tell.
    const std::string storedName =
        bFirstAttempt ? std::to_string(nTimeStampTicks) + "." + type : fs::path(out.storedPath).filename().string();
    out.options.headers.emplace_back("Idempotency-Key", IdempotencyKey(storedName));
    return Readiness::Ready;
}

platform::HttpRequest ReportTransmission::Send(const OutgoingReport& out)
{
    platform::Http& http = platform::Http::Current();
    if (out.method == "PUT")
        return http.PutForm(out.address, out.form, out.options);
    if (out.method == "DELETE")
        return http.Delete(out.address, out.options);
    return http.PostForm(out.address, out.form, out.options);
}

void ReportTransmission::Answered(const OutgoingReport& out, const platform::HttpOutcome& www, TransmitResult& result)
{
    const std::string& type = out.type;
    const std::string mode = out.firstAttempt ? kFirstAttempt : kRetry;
    const bool failed = ReportProperties::HaveTransmissionError(www);
    result.attempted = true;
    result.forAdult = out.withToken;
    result.failed = failed;
    result.status = www.status;
    result.networkError = www.networkError;
    if (www.status == 429 || www.status == 503)
        result.retryAfterSeconds = RetryAfterSeconds(www);
    if (www.status == 401)
        SignedInAdult::RefuseToken(out.adult);
    Shared::OptionalTrace(Trace(), "TRANSMITTING " + type + " report " + mode + " -- " +
                                       (failed ? "Failed with WWW Error: " + Shared::Visible(www.error) +
                                                     ", WWW Text: " + Shared::Visible(www.text)
                                               : std::string(" Succeeded: ")));
    if (out.firstAttempt)
        return;
    const std::string& storedPath = out.storedPath;
    if (failed) {
        Shared::OptionalTrace(Trace(), "<TransmitReport() -- The " + type +
                                           " report retry attempt failed with WWW Error: " + Shared::Visible(www.error) +
                                           " Text: " + Shared::Visible(www.text));
    } else if (StoredReports::Inside(storedPath)) {
        // The disk's time to remove the file is spent while the next stored report goes out.
        StoredReports::MarkRemoving(fs::path(storedPath));
        ReportHost::Run(FinishRemoval(type, storedPath, BackgroundWriter::Remove(storedPath)));
        return; // FinishRemoval writes the closing traces
    } else {
        Shared::Warn("A stored " + type + " report names a file outside the failures folder: " + storedPath +
                     ". It is not removed.");
        Shared::OptionalTrace(Trace(), "<TransmitReport() -- The " + type +
                                           " report retry attempt succeeded. File Remove failed.");
    }
    Shared::OptionalTrace(Trace(), kCompleted);
}

platform::Routine ReportTransmission::Transmit(std::shared_ptr<ReportProperties> self, std::int64_t nTimeStampTicks,
                                               std::function<void(bool)> actionOnCompletion, bool bFirstAttempt,
                                               std::shared_ptr<TransmitResult> result)
{
    if (!result)
        result = std::make_shared<TransmitResult>();
    OutgoingReport out;
    const Readiness readiness = Prepare(self, nTimeStampTicks, bFirstAttempt, out);
    if (readiness == Readiness::WaitsForAdult) {
        result->waitsForAdult = true;
        if (!bFirstAttempt)
            co_return;
        Shared::OptionalTrace(true, "The " + out.type + " report from time " + out.originalTimestamp +
                                        " is kept until the adult it was made for signs in again.");
        auto saved = std::make_shared<bool>(false);
        auto store = ReportTracking::StoreBackup(self, out.type, nTimeStampTicks, out.adult, saved);
        co_await store;
        result->safe = *saved;
        if (actionOnCompletion)
            actionOnCompletion(*saved);
        co_return;
    }
    if (readiness != Readiness::Ready)
        co_return;

    const std::string& type = out.type;
    platform::HttpRequest request = Send(out);
    std::shared_ptr<AttemptsInFlight::Attempt> flight;
    if (bFirstAttempt)
        flight = AttemptsInFlight::Add(self, type, nTimeStampTicks, out.adult);
    platform::HttpOutcome www = co_await request;
    if (flight)
        flight->answered = true;
    Answered(out, www, *result);
    if (!bFirstAttempt)
        co_return;

    const bool failed = result->failed;
    if (!flight->stored) {
        co_await ReportTracking::Track(self, type, www, nTimeStampTicks, out.adult);
    } else if (!failed) {
        // Stored at a pause, then sent after all: the stored copies would send it twice.
        Properties::RemovePropertiesFile(StoredReports::PathOf(nTimeStampTicks, type));
        Properties::RemovePropertiesFile(StoredReports::PathOf(nTimeStampTicks, "Error"));
        Shared::OptionalTrace(true, "Transmitted " + type + " at " + ReportProperties::TimestampText(nTimeStampTicks) +
                                        " successfully; its stored copy is removed");
    }
    AttemptsInFlight::Remove(flight);
    // The report is safe when it went through or its own backup file exists; an error
    // report alone (same tick count), or a folder in the backup's place, does not make it so.
    std::error_code noThrow;
    const bool saved = StoredReports::HaveAt(nTimeStampTicks) &&
                       fs::is_regular_file(StoredReports::PathOf(nTimeStampTicks, type), noThrow);
    if (failed && !saved)
        Shared::OptionalTrace(true, "Unexpectedly, the " + type + " report from time " +
                                        ReportProperties::TimestampText(nTimeStampTicks) +
                                        " was neither sent nor saved for later resend.");
    result->safe = !failed || saved;
    if (actionOnCompletion)
        actionOnCompletion(result->safe);
    Shared::OptionalTrace(Trace(), "<TransmitReport() -- The " + type + " report first attempt " +
                                       (failed ? "failed." : "succeeded."));
    Shared::OptionalTrace(Trace(), kCompleted);
}

} // namespace velquin
