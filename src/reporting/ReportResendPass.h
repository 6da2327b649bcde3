// One pass over the stored reports: each file that is due is read and sent again once, in folder
// order. One request is out at a time, so every report goes on the one kept-alive connection and
// a route's reports reach the service in the order they were stored; the next one goes the moment
// the service took the last, also while the host sleeps between frames, up to a pace of
// REPORTS_PER_SECOND. A file that fails waits longer before each new try (a count of attempts
// and a doubling delay with jitter), and what follows it on its route waits with it, as does
// what follows a file still waiting its turn; one the service refuses for good is set aside; a
// Retry-After of the service, or a network that is gone, ends the pass, and the files left wait
// for the next one. A file whose adult is not signed in waits for that adult. Not the policy of
// when passes run (ReportResender).
#pragma once

#include <cstddef>
#include <string>

#include "platform/engine/Routine.h"

namespace velquin {

class ReportResendPass {
public:
    /// The wait after a file's first failed try; it doubles with each further one.
    static constexpr double BASE_DELAY_SECONDS = 30.0;
    /// The longest wait between two tries of one file.
    static constexpr double MAX_DELAY_SECONDS = 3600.0;
    /// The pace: stored reports sent a second, at most, on engine time...
    static constexpr double REPORTS_PER_SECOND = 500.0;
    /// ...and sent at once, at most, after a pause (the pace's burst).
    static constexpr double REPORTS_AT_ONCE = 10.0;

    /// Tries every stored report that is due once, in folder order.
    static platform::Routine Run();

    /// Engine time at which the next file is due again; a negative value when none waits.
    static double NextDue();
    /// The service asked that nothing be sent for `seconds`.
    static void ServiceAsksToWait(double seconds);
    /// Engine time before which nothing is resent (the service's Retry-After).
    static double ServiceWaitsUntil();
    /// The number of tries of the stored file `path` in this run.
    static int Attempts(const std::string& path);
};

} // namespace velquin
