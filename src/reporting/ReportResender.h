// When stored reports are sent again: once at start-up, after a sign-in, and again whenever a
// first attempt gets through while stored reports are left (the service is reachable again). The resend runs on a
// persistent object of its own, so it survives screen changes, and never twice at once: a
// request while one runs makes one more pass after it. The same object carries the builders'
// first attempts, so a screen change cannot cut one off between sending and storing. Not the
// resend itself (ReportProperties::AttemptResendFailuredReports).
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Routine.h"

namespace velquin {

class ReportResender : public platform::Component {
public:
    /// The start-up resend; only the first call of the process starts one. The host calls it
    /// once the first screen is loaded; the first report built calls it too.
    static void ResendAtStartUp();
    /// Starts a resend pass now, or one more after the pass that runs.
    static void RequestResend();
    /// A first attempt got through: resends when stored reports are left.
    static void OnFirstAttemptSucceeded();
    /// A sign-in succeeded: resends, since stored reports may now go out. The sign-in calls it.
    static void OnSignedIn();
    /// True while a pass runs.
    static bool IsResending();
    /// Starts `routine` on the persistent object, where no screen change stops it.
    static void RunPersistent(platform::Routine routine);

    /// Stores the first attempts still waiting for an answer, so that none is lost.
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

private:
    static ReportResender& Instance();
    platform::Routine Run();

    bool m_bRunning { false };
    bool m_bAgain { false };
};

} // namespace velquin
