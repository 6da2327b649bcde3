// The display seam: how long the phone's display stays lit without a touch. The host applies the
// setting to the machine (SDL's screen saver switch); tests read what was asked.
#pragma once

#include <functional>

#include "platform/engine/Subscription.h"

namespace velquin::platform {

enum class SleepTimeout { SystemSetting,
                          NeverSleep };

class Display {
public:
    /// Sets the display's sleep time-out for the whole app (a screen that sets it does not undo it).
    static void SetSleepTimeout(SleepTimeout timeout);
    static SleepTimeout CurrentSleepTimeout();
    /// What applies a new time-out to the machine (the host's), until the subscription goes.
    static Subscription SetApplier(std::function<void(SleepTimeout)> applier);
};

} // namespace velquin::platform
