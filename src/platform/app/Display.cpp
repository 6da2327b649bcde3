#include "platform/app/Display.h"

#include "platform/engine/StaticReset.h"

namespace velquin::platform {

namespace {
struct DisplayState {
    SleepTimeout timeout { SleepTimeout::SystemSetting };
    std::function<void(SleepTimeout)> applier;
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

void Display::SetApplier(std::function<void(SleepTimeout)> applier) { State().applier = std::move(applier); }

} // namespace velquin::platform
