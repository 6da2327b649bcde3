// The process-wide state of the system (its static classes) registers a reset here, so that the
// test harness can start each test as a fresh process would. Nothing but the harness calls
// ResetAll.
#pragma once

#include <functional>

namespace velquin::platform {

class StaticReset {
public:
    /// Registers `reset`; declare one as a static object beside the state it resets.
    explicit StaticReset(std::function<void()> reset);
    /// Runs every registered reset, in registration order.
    static void ResetAll();
};

} // namespace velquin::platform
