/*
 * Holds the process's component and its listener, which are set independently and both cleared on
 * a static reset.
 */
#include "platform/link/SerialComponent.h"

#include "platform/engine/StaticReset.h"

namespace velquin::platform {

namespace {
std::shared_ptr<SerialComponent> s_current;
Ref<SerialListener> s_listener;
StaticReset s_reset([] {
    s_current.reset();
    s_listener = {};
});
} // namespace

SerialComponent& SerialComponent::Current()
{
    static InertSerialComponent s_inert;
    // Falls back to the inert object, so callers need no null check; SetCurrent may destroy the
    // component behind an earlier reference.
    return s_current ? *s_current : static_cast<SerialComponent&>(s_inert);
}

void SerialComponent::SetCurrent(std::shared_ptr<SerialComponent> component) { s_current = std::move(component); }

void SerialComponent::SetListener(Ref<SerialListener> listener) { s_listener = std::move(listener); }

SerialListener* SerialComponent::Listener() { return s_listener.Get(); }

} // namespace velquin::platform
