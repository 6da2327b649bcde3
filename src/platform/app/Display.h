// The display seam: how long the phone's display stays lit without a touch, and the canvas the
// screens are laid out on. The host applies the time-out to the machine (SDL's screen saver
// switch) and tells the phone's screen size; tests read what was asked. The canvas is always
// 1080 wide; a phone taller than 16:9 (19.5:9, 20:9) gets a taller canvas of its own aspect, so
// that the screens use its height instead of sitting between bands.
#pragma once

#include <functional>

#include "platform/engine/Subscription.h"
#include "platform/engine/Types.h"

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

    /// The canvas of a 16:9 phone, the one every screen is designed on.
    static constexpr Vec2 kDesignCanvas { 1080, 1920 };
    /// The tallest canvas (21:9); a still taller phone shows it between bands.
    static constexpr float kTallestCanvas = 2520;
    /// Tells the phone's screen size in pixels (from then on the canvas follows its aspect).
    static void SetScreenSize(int width, int height);
    /// The canvas the screens are laid out on: 1080 wide, as tall as the phone's aspect makes
    /// it, from kDesignCanvas's 1920 (a 16:9 phone or a wider one) up to kTallestCanvas.
    static Vec2 Canvas();
};

} // namespace velquin::platform
