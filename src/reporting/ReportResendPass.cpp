#include "reporting/ReportResendPass.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>

#include "foundation/Shared.h"
#include "foundation/SignedInAdult.h"
#include "foundation/Utils.h"
#include "platform/app/Random.h"
#include "platform/engine/Engine.h"
#include "platform/engine/StaticReset.h"
#include "reporting/ReportProperties.h"
#include "reporting/ReportTransmission.h"
#include "reporting/ReportType.h"
#include "reporting/StoredReports.h"

namespace velquin {

namespace fs = std::filesystem;

namespace {
struct Backoff {
    int attempts { 0 };
    double dueAt { 0 };
};
std::map<fs::path, Backoff> s_backoff;
double s_serviceWaitsUntil { -1 };

platform::StaticReset s_reset([] {
    s_backoff.clear();
    s_serviceWaitsUntil = -1;
});

bool Trace() { return Utils::TraceReportTransmission; }
std::string Key(std::string_view name) { return std::string(name); }
double Now() { return platform::Engine::Get().Time(); }

/// The wait before try `attempts + 1`: doubling from the base, capped, and spread over half to
/// one and a half times, so that phones that failed together do not come back together.
double DelayAfter(int attempts)
{
    const double delay = std::min(ReportResendPass::MAX_DELAY_SECONDS,
                                  ReportResendPass::BASE_DELAY_SECONDS * std::pow(2.0, std::min(attempts - 1, 20)));
    return delay * platform::Random::Range(0.5f, 1.5f);
}
} // namespace

double ReportResendPass::NextDue()
{
    double next = -1;
    for (const auto& [file, backoff] : s_backoff)
        if (next < 0 || backoff.dueAt < next)
            next = backoff.dueAt;
    return next;
}

void ReportResendPass::ServiceAsksToWait(double seconds)
{
    s_serviceWaitsUntil = std::max(s_serviceWaitsUntil, Now() + std::max(0.0, seconds));
}

double ReportResendPass::ServiceWaitsUntil() { return s_serviceWaitsUntil; }

int ReportResendPass::Attempts(const std::string& path)
{
    const auto found = s_backoff.find(fs::path(path));
    return found == s_backoff.end() ? 0 : found->second.attempts;
}

platform::Routine ReportResendPass::Run()
{
    Shared::OptionalTrace(Trace(), "> AttemptResendFailuredReports()");
    if (!StoredReports::OwnFolder()) {
        Shared::OptionalTrace(Trace(), "< AttemptResendFailuredReports()");
        co_return;
    }
    const auto files = StoredReports::List();
    // A file that went away (sent by a pass that ended) forgets its tries.
    std::erase_if(s_backoff, [&files](const auto& entry) {
        return std::find(files.begin(), files.end(), entry.first) == files.end();
    });
    const std::string unknown(Properties::UNKNOWN);
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string file = files[i].string();
        if (StoredReports::IsUnsendable(files[i]))
            continue;
        if (Now() < s_serviceWaitsUntil)
            break;
        if (const auto found = s_backoff.find(files[i]); found != s_backoff.end() && Now() < found->second.dueAt)
            continue;
        auto report = std::make_shared<ReportProperties>();
        report->LoadPropertiesFromFile(file);
        const std::string type = report->GetPropertyValue(Key(ReportProperties::REPORT_TYPE));
        const bool noType = type == unknown;
        const std::string storedPath = report->GetPropertyValue(Key(ReportProperties::PATH));
        const bool noPath = storedPath == unknown;
        // Refused at every pass and never removed: warned about (here or by the transmission)
        // this once, then left out.
        if (noType || noPath || report->GetPropertyValue(Key(ReportProperties::ORIGINAL_TIME_STAMP)) == unknown ||
            !ParseReportType(type))
            StoredReports::MarkUnsendable(files[i]);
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
            report->RemProperty(Key(ReportProperties::PATH));
            report->AddProperty(Key(ReportProperties::PATH), file);
        }
        Shared::OptionalTrace(Trace(), "Attempting to resend report " + std::to_string(i) + " from: " + file);
        auto result = std::make_shared<TransmitResult>();
        Shared::OptionalTrace(Trace(), "TransmitStoredReport");
        const std::function<void(bool)> noCallback;
        co_await ReportTransmission::Transmit(report, 0, noCallback, false, result);
        if (!result->attempted)
            continue; // refused before sending, or waiting for its adult
        if (!result->failed) {
            s_backoff.erase(files[i]);
            continue;
        }
        if (ReportTransmission::RefusedForGood(result->status)) {
            s_backoff.erase(files[i]);
            StoredReports::SetAside(files[i], "HTTP " + std::to_string(result->status));
            continue;
        }
        if (result->status == 401 && result->forAdult)
            continue; // the adult is asked to sign in again; it goes after the sign-in
        Backoff& backoff = s_backoff[files[i]];
        ++backoff.attempts;
        backoff.dueAt = Now() + DelayAfter(backoff.attempts);
        if (result->status == 429 || result->status == 503) {
            // The service's own word beats the file's back-off.
            const double wait = result->retryAfterSeconds >= 0 ? result->retryAfterSeconds : DelayAfter(1);
            backoff.dueAt = Now() + wait;
            ServiceAsksToWait(wait);
            break;
        }
        if (result->networkError)
            break; // the network is gone: the rest waits until it is back
    }
    auto removed = [] { return !StoredReports::RemovalsPending(); };
    co_await platform::Until(removed);
    const std::size_t remaining = StoredReports::CountSendable();
    Shared::AlwaysTrace("AttemptResendFailuredReports--of " + std::to_string(files.size()) + " resends attempted " +
                        std::to_string(remaining) + " remain unsent.");
    Shared::OptionalTrace(Trace(), "< AttemptResendFailuredReports()");
}

} // namespace velquin
