// A behaviour attached to an object. The engine calls its lifecycle: Awake when created,
// OnEnable/OnDisable when its object is shown or hidden, Start before its first Update, Update
// once a frame while shown, OnDestroy, and the application's pause and quit notifications.
// Timed calls and routines belong to the component that started them and stop with it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/engine/Badge.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"

namespace velquin::platform {

class Engine;
class GameObject;

class Component : public std::enable_shared_from_this<Component> {
public:
    virtual ~Component() = default;

    virtual void Awake() { }
    virtual void OnEnable() { }
    virtual void OnDisable() { }
    virtual void Start() { }
    virtual void Update() { }
    virtual void OnDestroy() { }
    virtual void OnApplicationPause(bool /*paused*/) { }
    virtual void OnApplicationQuit() { }
    /// Draws immediate-mode widgets, once a frame after the frame's other phases; called only on
    /// components that asked for it with ImmediateGui::Register.
    virtual void OnGUI() { }

    GameObject& Object() const { return *m_object; }
    /// Runs (Update, Start) only while enabled and its object is shown.
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    bool IsActiveAndEnabled() const;

    // Timed calls by name. Scheduling a name again adds a call; it never replaces one.

    /// Calls `fn` once, in the first timed-call phase at or after now + `delay` seconds.
    void Invoke(const std::string& name, double delay, std::function<void()> fn);
    /// Calls `fn` after `delay` seconds and then every `period` seconds until cancelled.
    void InvokeRepeating(const std::string& name, double delay, double period, std::function<void()> fn);
    /// Cancels every pending call of `name`, one-shot and repeating alike.
    void CancelInvoke(const std::string& name);
    /// Cancels every pending call of this component.
    void CancelInvoke();
    bool IsInvoking(const std::string& name) const;

    // Routines. A routine runs at once up to its first wait.

    void StartRoutine(Routine routine) { StartRoutine(std::string {}, std::move(routine)); }
    void StartRoutine(const std::string& name, Routine routine);
    /// Stops every running routine started under `name`.
    void StopRoutine(const std::string& name);
    void StopAllRoutines();
    bool IsRoutineRunning(const std::string& name) const;

    template <class T = Component>
    Ref<T> GetRef()
    {
        return Ref<T>(std::weak_ptr<T>(std::dynamic_pointer_cast<T>(shared_from_this())));
    }

    // For the engine only (the badge).
    bool IsStartedForEngine(Badge<Engine>) const { return m_started && !m_destroyed; }
    void NotifyActiveForEngine(Badge<Engine>, bool nowActive);

private:
    friend class GameObject;
    friend class Engine;
    GameObject* m_object { nullptr };
    bool m_enabled { true };
    bool m_awakened { false };
    bool m_started { false };
    bool m_enabledCalled { false }; ///< OnEnable ran and OnDisable has not since
    bool m_destroyed { false };
};

} // namespace velquin::platform
