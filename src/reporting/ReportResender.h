// When stored reports are sent again: at start-up (once the remembered sign-in is loaded),
// after a sign-in, when the network comes back, and when a file's back-off or the service's
// Retry-After ends. Passes never overlap: a request while one runs makes one more after it. After
// an outage every phone would come back at once, so the passes that follow one wait a random
// time first. Not the pass itself (ReportResendPass).
#pragma once

#include "reporting/ReportTransmission.h"

namespace velquin {

class ReportResender {
public:
    /// The longest random wait before the start-up pass.
    static constexpr double START_UP_SPREAD_SECONDS = 3.0;
    /// The longest random wait before the pass when the network comes back.
    static constexpr double RECOVERY_SPREAD_SECONDS = 60.0;
    /// The spreads in use; tests shorten them.
    static double s_nStartUpSpreadSeconds;
    static double s_nRecoverySpreadSeconds;

    /// The start-up resend; only the first call of the process starts one. The host calls it
    /// once the first screen is loaded; the persistent account object does too.
    static void ResendAtStartUp();
    /// Starts a pass now, or one more after the pass that runs.
    static void RequestResend();
    /// A sign-in succeeded: the stored reports of that adult may now go out.
    static void OnSignedIn();
    /// A first attempt ended: a network that failed and now answers starts a pass (after a
    /// random wait), and a Retry-After is kept.
    static void OnFirstAttemptEnded(const TransmitResult& result);
    /// True while a pass runs, or waits its random time to start.
    static bool IsResending();

private:
    static void PassSoon(double maxSpreadSeconds);
};

} // namespace velquin
