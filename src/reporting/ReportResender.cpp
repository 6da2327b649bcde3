/*
 * Decides when a pass over the stored reports starts, and keeps passes from overlapping. The
 * triggers end in RequestResend, directly or after a wait in AfterWait; it starts Passes, which
 * repeats ReportResendPass::Run while new requests came in and then lets ScheduleLater time the
 * next one. A random wait (PassSoon) and a back-off wait (ScheduleLater) may be pending side by
 * side, each with its own marker in the shared state below.
 */
#include "reporting/ReportResender.h"

#include <algorithm>
#include <memory>

#include "platform/app/Random.h"
#include "platform/engine/Engine.h"
#include "platform/engine/StaticReset.h"
#include "reporting/ReportHost.h"
#include "reporting/ReportResendPass.h"
#include "reporting/StoredReports.h"

namespace velquin {

double ReportResender::s_nStartUpSpreadSeconds { ReportResender::START_UP_SPREAD_SECONDS };
double ReportResender::s_nRecoverySpreadSeconds { ReportResender::RECOVERY_SPREAD_SECONDS };

namespace {
bool s_bStartedUp { false };
bool s_bRunning { false };
bool s_bAgain { false };
bool s_bSoon { false };        ///< a pass waits its random time
double s_nLaterAt { -1 };      ///< engine time of the pass a back-off asked for
bool s_bNetworkDown { false }; ///< the last first attempt got no answer

platform::StaticReset s_reset([] {
    s_bStartedUp = false;
    s_bRunning = false;
    s_bAgain = false;
    s_bSoon = false;
    s_nLaterAt = -1;
    s_bNetworkDown = false;
    ReportResender::s_nStartUpSpreadSeconds = ReportResender::START_UP_SPREAD_SECONDS;
    ReportResender::s_nRecoverySpreadSeconds = ReportResender::RECOVERY_SPREAD_SECONDS;
});

const char* const kSoon = "ResendSoon";
const char* const kLater = "ResendLater";

double Now() { return platform::Engine::Get().Time(); }

platform::Routine AfterWait(double seconds, bool soon);

/// A pass at the earliest of the files' back-offs and the service's wait, if any file is left.
void ScheduleLater()
{
    double at = ReportResendPass::NextDue();
    const double service = ReportResendPass::ServiceWaitsUntil();
    // With now 100, a file due at 130 and a service wait until 160, the pass is set for 160. When
    // no file backs off NextDue is negative, and the service's wait alone can still set the time.
    if (service > Now())
        at = std::max(at, service);
    if (at < 0 || StoredReports::CountSendable() == 0)
        return;
    if (s_nLaterAt >= 0 && s_nLaterAt <= at)
        return;
    ReportHost::Stop(kLater);
    s_nLaterAt = at;
    ReportHost::Run(kLater, AfterWait(std::max(0.0, at - Now()), false));
}

platform::Routine Passes()
{
    do {
        // Cleared before the pass, so that a request made while it runs is still seen at the
        // loop's end; several such requests together make one further pass.
        s_bAgain = false;
        co_await ReportResendPass::Run();
    } while (s_bAgain);
    s_bRunning = false;
    ScheduleLater();
}

platform::Routine AfterWait(double seconds, bool soon)
{
    // One frame at least: the start-up routing loads a remembered sign-in in the first one.
    co_await platform::NextFrame();
    if (seconds > 0)
        co_await platform::Seconds(seconds);
    // The marker goes before the request: if it stayed, PassSoon or ScheduleLater would take this
    // ended wait for a pending one and start no new one.
    if (soon)
        s_bSoon = false;
    else
        s_nLaterAt = -1;
    ReportResender::RequestResend();
}
} // namespace

void ReportResender::ResendAtStartUp()
{
    if (s_bStartedUp)
        return;
    s_bStartedUp = true;
    PassSoon(s_nStartUpSpreadSeconds);
}

void ReportResender::RequestResend()
{
    if (s_bRunning) {
        s_bAgain = true;
        return;
    }
    s_bRunning = true;
    ReportHost::Instance().StartRoutine("AttemptResendFailuredReports", Passes());
}

void ReportResender::OnSignedIn()
{
    if (StoredReports::CountSendable() > 0)
        RequestResend();
}

void ReportResender::OnFirstAttemptEnded(const TransmitResult& result)
{
    if (!result.attempted)
        return;
    if (result.retryAfterSeconds >= 0)
        ReportResendPass::ServiceAsksToWait(result.retryAfterSeconds);
    if (result.networkError) {
        s_bNetworkDown = true;
        return;
    }
    // An answer with an error status also shows that the network is back. Clearing the flag lets
    // only the first answer after an outage ask for a pass.
    if (s_bNetworkDown) {
        s_bNetworkDown = false;
        if (StoredReports::CountSendable() > 0)
            PassSoon(s_nRecoverySpreadSeconds);
    }
}

bool ReportResender::IsResending() { return s_bRunning || s_bSoon; }

void ReportResender::PassSoon(double maxSpreadSeconds)
{
    if (s_bSoon)
        return;
    s_bSoon = true;
    const double wait = maxSpreadSeconds > 0 ? platform::Random::Range(0.0f, static_cast<float>(maxSpreadSeconds)) : 0.0;
    ReportHost::Run(kSoon, AfterWait(wait, true));
}

} // namespace velquin
