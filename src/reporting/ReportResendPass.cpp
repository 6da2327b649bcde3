#include "reporting/ReportResendPass.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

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
    std::string route; ///< its report type: what follows it there waits with it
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

/// One pass, shared by its routine and the callback of the request out. A route is a report
/// type: each has one route.
struct Pass {
    std::vector<fs::path> files;
    std::size_t next { 0 };     ///< the next file to look at
    std::set<std::string> held; ///< routes on which a report stays: what follows it waits too
    double tokens { ReportResendPass::REPORTS_AT_ONCE };
    double tokensAt { 0 };
    bool over { false }; ///< the service asked to wait, or the network is gone
    /// A file that lacks an entry goes (to be refused) a frame after its warning.
    std::shared_ptr<ReportProperties> damaged;
    std::size_t damagedIndex { 0 };
    // The request out and its file.
    bool inFlight { false };
    std::uint64_t sent { 0 };
    OutgoingReport out;
    fs::path file;
    platform::HttpRequest request;
    bool failedAnswer { false }; ///< the routine handles it

    bool Finished() const { return !inFlight && !failedAnswer && !damaged && (over || next >= files.size()); }
};

void Feed(const std::shared_ptr<Pass>& pass, bool inFrame);

/// A success goes on at once; a failure waits for the routine, which decides what follows.
void Landed(Pass& p)
{
    p.inFlight = false;
    if (ReportProperties::HaveTransmissionError(p.request.Outcome())) {
        p.failedAnswer = true;
        return;
    }
    TransmitResult result;
    ReportTransmission::Answered(p.out, p.request.Outcome(), result);
    s_backoff.erase(p.file);
    p.request = {};
}

void HandleFailure(Pass& p)
{
    p.failedAnswer = false;
    TransmitResult result;
    ReportTransmission::Answered(p.out, p.request.Outcome(), result);
    p.request = {};
    if (ReportTransmission::RefusedForGood(result.status)) {
        s_backoff.erase(p.file);
        StoredReports::SetAside(p.file, "HTTP " + std::to_string(result.status));
        return;
    }
    p.held.insert(p.out.type);
    if (result.status == 401 && result.forAdult)
        return; // the adult is asked to sign in again; it goes after the sign-in
    Backoff& backoff = s_backoff[p.file];
    ++backoff.attempts;
    backoff.dueAt = Now() + DelayAfter(backoff.attempts);
    backoff.route = p.out.type;
    if (result.status == 429 || result.status == 503) {
        // The service's own word beats the file's back-off.
        const double wait = result.retryAfterSeconds >= 0 ? result.retryAfterSeconds : DelayAfter(1);
        backoff.dueAt = Now() + wait;
        ReportResendPass::ServiceAsksToWait(wait);
        p.over = true;
        return;
    }
    if (result.networkError)
        p.over = true; // the network is gone: the rest waits until it is back
}

/// Sends the stored report read from file `index` unless it is refused before sending.
void Go(const std::shared_ptr<Pass>& pass, std::size_t index, std::shared_ptr<ReportProperties> report)
{
    Pass& p = *pass;
    const fs::path& path = p.files[index];
    Shared::OptionalTrace(Trace(), "Attempting to resend report " + std::to_string(index) + " from: " + path.string());
    Shared::OptionalTrace(Trace(), "TransmitStoredReport");
    OutgoingReport out;
    if (ReportTransmission::Prepare(std::move(report), 0, false, out) != ReportTransmission::Readiness::Ready)
        return; // refused, or waiting for its adult
    p.tokens -= 1;
    p.out = std::move(out);
    p.file = path;
    p.inFlight = true;
    ++p.sent;
    p.request = ReportTransmission::Send(p.out);
    std::weak_ptr<Pass> weak = pass;
    const bool later = p.request.WhenDone([weak] {
        if (const auto alive = weak.lock()) {
            Landed(*alive);
            Feed(alive, false);
        }
    });
    if (!later)
        Landed(p);
}

/// Sends the next files while the pace allows and nothing is out. `inFrame`: called by the
/// routine, not by an answer between frames.
void Feed(const std::shared_ptr<Pass>& pass, bool inFrame)
{
    Pass& p = *pass;
    if (p.damaged) {
        if (!inFrame)
            return;
        Go(pass, p.damagedIndex, std::move(p.damaged));
        p.damaged.reset();
    }
    const std::string unknown(Properties::UNKNOWN);
    while (!p.over && !p.inFlight && !p.failedAnswer && !p.damaged && p.next < p.files.size()) {
        const double now = Now();
        p.tokens = std::min(ReportResendPass::REPORTS_AT_ONCE,
                            p.tokens + (now - p.tokensAt) * ReportResendPass::REPORTS_PER_SECOND);
        p.tokensAt = now;
        if (p.tokens < 1)
            return; // the next frame goes on
        const std::size_t i = p.next++;
        const fs::path& path = p.files[i];
        const std::string file = path.string();
        if (StoredReports::IsUnsendable(path))
            continue;
        if (now < s_serviceWaitsUntil) {
            p.over = true;
            return;
        }
        if (const auto found = s_backoff.find(path); found != s_backoff.end() && now < found->second.dueAt) {
            p.held.insert(found->second.route);
            continue;
        }
        auto report = std::make_shared<ReportProperties>();
        report->LoadPropertiesFromFile(file);
        const std::string type = report->GetPropertyValue(Key(ReportProperties::REPORT_TYPE));
        const bool noType = type == unknown;
        if (!noType && p.held.contains(type))
            continue;
        const std::string storedPath = report->GetPropertyValue(Key(ReportProperties::PATH));
        const bool noPath = storedPath == unknown;
        // Refused at every pass and never removed: warned about (here or by the transmission)
        // this once, then left out.
        if (noType || noPath || report->GetPropertyValue(Key(ReportProperties::ORIGINAL_TIME_STAMP)) == unknown ||
            !ParseReportType(type))
            StoredReports::MarkUnsendable(path);
        if (noType)
            Shared::OptionalTrace(true, "Failed report at " + file + " has no REPORT_TYPE property.");
        if (noPath)
            Shared::OptionalTrace(true, "Failed report at " + file + " has no PATH property.");
        if (noType || noPath) {
            p.damaged = std::move(report);
            p.damagedIndex = i;
            return;
        }
        if (storedPath != file) {
            // The data folder may have moved (or the file was edited): a success removes the
            // file that was read, never another one.
            Shared::Warn("Failed report at " + file + " names another path: " + storedPath + ". Using its own path.");
            report->RemProperty(Key(ReportProperties::PATH));
            report->AddProperty(Key(ReportProperties::PATH), file);
        }
        Go(pass, i, std::move(report));
    }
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
    auto pass = std::make_shared<Pass>();
    pass->files = files;
    pass->tokensAt = Now();
    std::uint64_t outAtLastFrame = 0;
    for (;;) {
        if (pass->failedAnswer)
            HandleFailure(*pass);
        Feed(pass, true);
        if (pass->failedAnswer)
            continue;
        if (pass->Finished())
            break;
        if (pass->inFlight && pass->sent == outAtLastFrame) {
            // The same request out as a frame ago: a slow answer, whose end wakes the host.
            const std::uint64_t sent = pass->sent;
            auto moved = [pass, sent] { return !pass->inFlight || pass->sent != sent; };
            co_await platform::Until(moved);
        } else {
            // Answers come quickly, or the pace waits: the next frame at the full rate.
            outAtLastFrame = pass->inFlight ? pass->sent : 0;
            co_await platform::NextFrame();
        }
    }
    auto removed = [] { return !StoredReports::RemovalsPending(); };
    co_await platform::Until(removed);
    const std::size_t remaining = StoredReports::CountSendable();
    Shared::AlwaysTrace("AttemptResendFailuredReports--of " + std::to_string(files.size()) + " resends attempted " +
                        std::to_string(remaining) + " remain unsent.");
    Shared::OptionalTrace(Trace(), "< AttemptResendFailuredReports()");
}

} // namespace velquin
