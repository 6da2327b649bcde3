// One pass over the stored reports: each file that is due is read and sent again once. A file
// that fails waits longer before each new try (a count of attempts and a doubling delay with
// jitter); one the service refuses for good is set aside; a Retry-After of the service, or a
// network that is gone, ends the pass, and the files left wait for the next one. A file whose
// adult is not signed in waits for that adult. Not the policy of when passes run (ReportResender).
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
