/*
 * Turns changes of a component's own switch and of its object's visibility into paired OnEnable
 * and OnDisable calls, and passes its timed calls and routines to the engine. SetEnabled handles
 * the switch and NotifyActiveForEngine the object; both share m_enabledCalled, so neither repeats
 * a callback the other made. Timed calls and routines are stored in the engine under this
 * component and a name.
 */
#include "platform/engine/Component.h"

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"

namespace velquin::platform {

void Component::SetEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    // The new value is kept even when no callback can run yet; the engine tests it right after
    // Awake, and again when the object is shown.
    if (!m_awakened || m_destroyed || !m_object->ActiveInHierarchy())
        return;
    if (enabled && !m_enabledCalled) {
        // Set before the callback, so a SetEnabled(false) inside OnEnable finds the pair open and
        // calls OnDisable.
        m_enabledCalled = true;
        OnEnable();
    } else if (!enabled && m_enabledCalled) {
        m_enabledCalled = false;
        OnDisable();
    }
}

void Component::NotifyActiveForEngine(Badge<Engine>, bool nowActive)
{
    if (!m_awakened || m_destroyed || !m_enabled)
        return;
    if (nowActive && !m_enabledCalled) {
        m_enabledCalled = true;
        OnEnable();
    } else if (!nowActive && m_enabledCalled) {
        m_enabledCalled = false;
        OnDisable();
    }
}

bool Component::IsActiveAndEnabled() const
{
    return m_enabled && !m_destroyed && m_object && m_object->ActiveInHierarchy();
}

// The period of -1 stands where InvokeRepeating passes a real interval, marking a call that runs
// once.
void Component::Invoke(const std::string& name, double delay, std::function<void()> fn)
{
    Engine::Get().AddTimedCall({}, *this, name, delay, -1.0, std::move(fn));
}

void Component::InvokeRepeating(const std::string& name, double delay, double period, std::function<void()> fn)
{
    Engine::Get().AddTimedCall({}, *this, name, delay, period, std::move(fn));
}

void Component::CancelInvoke(const std::string& name) { Engine::Get().CancelTimedCalls({}, *this, &name); }

void Component::CancelInvoke() { Engine::Get().CancelTimedCalls({}, *this, nullptr); }

bool Component::IsInvoking(const std::string& name) const { return Engine::Get().HasTimedCall({}, *this, name); }

void Component::StartRoutine(const std::string& name, Routine routine)
{
    // Returning before Release leaves the handle with the parameter instead of passing it to the
    // engine.
    if (!routine.Valid() || m_destroyed)
        return;
    Engine::Get().AddRoutine({}, *this, name, routine.Release());
}

void Component::StopRoutine(const std::string& name) { Engine::Get().StopRoutines({}, *this, &name); }

void Component::StopAllRoutines() { Engine::Get().StopRoutines({}, *this, nullptr); }

bool Component::IsRoutineRunning(const std::string& name) const { return Engine::Get().HasRoutine({}, *this, name); }

} // namespace velquin::platform
