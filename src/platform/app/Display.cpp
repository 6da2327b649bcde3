#include "platform/app/Display.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/engine/StaticReset.h"

namespace velquin::platform {

namespace {
struct DisplayState {
    SleepTimeout timeout { SleepTimeout::SystemSetting };
    std::function<void(SleepTimeout)> applier;
    std::uint64_t applierId { 0 };
    Vec2 canvas { Display::kDesignCanvas };
};
DisplayState& State()
{
    static DisplayState s_state;
    return s_state;
}
StaticReset s_reset([] { State() = {}; });
} // namespace

void Display::SetSleepTimeout(SleepTimeout timeout)
{
    State().timeout = timeout;
    if (State().applier)
        State().applier(timeout);
}

SleepTimeout Display::CurrentSleepTimeout() { return State().timeout; }

Subscription Display::SetApplier(std::function<void(SleepTimeout)> applier)
{
    // Ids are never reused (a reset keeps counting), so a stale subscription removes nothing.
    static std::uint64_t s_next = 0;
    State().applier = std::move(applier);
    const std::uint64_t id = State().applierId = ++s_next;
    return Subscription([id] {
        if (State().applierId == id)
            State().applier = nullptr;
    });
}

void Display::SetScreenSize(int width, int height)
{
    if (width <= 0 || height <= 0) {
        State().canvas = kDesignCanvas;
        return;
    }
    const float tall = std::round(kDesignCanvas.x * static_cast<float>(height) / static_cast<float>(width));
    State().canvas = { kDesignCanvas.x, std::clamp(tall, kDesignCanvas.y, kTallestCanvas) };
}

Vec2 Display::Canvas() { return State().canvas; }

} // namespace velquin::platform
