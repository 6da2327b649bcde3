/*
 * Keeps the wanted sleep time-out and the layout canvas in one static state, and passes each new
 * time-out to a registered applier if there is one. A static reset puts both values back to their
 * defaults and resets the applier's slot.
 */
#include "platform/app/Display.h"

#include "platform/engine/RegistrationSlot.h"
#include "platform/engine/StaticReset.h"
#include <algorithm>
#include <cmath>

namespace velquin::platform {

namespace {
struct DisplayState {
    SleepTimeout timeout { SleepTimeout::SystemSetting };
    Vec2 canvas { Display::kDesignCanvas };
};
DisplayState& State()
{
    static DisplayState s_state;
    return s_state;
}
/// Apart from the state, so that a reset of the state keeps its ids counting.
RegistrationSlot<void(SleepTimeout)>& Applier()
{
    static RegistrationSlot<void(SleepTimeout)> s_applier;
    return s_applier;
}
StaticReset s_reset([] {
    State() = {};
    Applier().Reset();
});
} // namespace

void Display::SetSleepTimeout(SleepTimeout timeout)
{
    // Stored before the applier runs, so CurrentSleepTimeout answers the same with or without one.
    State().timeout = timeout;
    if (Applier())
        Applier().Get()(timeout);
}

SleepTimeout Display::CurrentSleepTimeout() { return State().timeout; }

Subscription Display::SetApplier(std::function<void(SleepTimeout)> applier)
{
    return Applier().Register(std::move(applier));
}

void Display::SetScreenSize(int width, int height)
{
    if (width <= 0 || height <= 0) {
        State().canvas = kDesignCanvas;
        return;
    }
    // A 1440 x 3200 screen gives 1080 * 3200 / 1440 = 2400; a 1920 x 1080 one gives 608, which the
    // clamp raises to 1920.
    const float tall = std::round(kDesignCanvas.x * static_cast<float>(height) / static_cast<float>(width));
    State().canvas = { kDesignCanvas.x, std::clamp(tall, kDesignCanvas.y, kTallestCanvas) };
}

Vec2 Display::Canvas() { return State().canvas; }

} // namespace velquin::platform
