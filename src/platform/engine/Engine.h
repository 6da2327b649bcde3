// The engine: one main thread, a caller-owned loop, and a virtual clock. Each Frame(dt) runs,
// in order: fixed physics steps (0.02 s) and their waiters; input events and the pumps of the
// transports and the HTTP client; Start of new components; Update of shown components in tree
// order; due timed calls; due routines; tweens; end-of-frame routines; destruction of objects
// and a requested screen change; the immediate-mode widgets of components that draw them
// (ImmediateGui). The host draws after Frame returns, the widgets over the screen.
//
// Not thread-safe by design: nothing here is touched from another thread.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/engine/Badge.h"
#include "platform/engine/Component.h"
#include "platform/engine/FrameNeed.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/HookHandle.h"
#include "platform/engine/Input.h"
#include "platform/engine/Routine.h"
#include "platform/engine/Types.h"

namespace velquin::platform {

class Control;
class Image;
using ScreenBuilder = std::function<void()>;

class Engine {
public:
    static constexpr double kFixedStep = 0.02;

    /// The process's engine.
    static Engine& Get();
    /// Replaces the engine with a fresh one: no objects, time 0. Every object of the old one goes
    /// down as in a screen change (OnDisable, OnDestroy), persistent ones too; its routines and
    /// timed calls stop and its hook handles turn stale. The host at start and exit and the test
    /// harness call it; screen registrations are kept.
    static void Reset();

    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    /// Runs one frame of `dt` seconds (see the order above).
    void Frame(double dt);
    /// Engine time in seconds: the sum of every frame's dt so far.
    double Time() const { return m_time; }
    /// The duration of the current (or last) frame.
    double DeltaTime() const { return m_deltaTime; }
    std::uint64_t FrameCount() const { return m_frameCount; }
    std::uint64_t FixedStepCount() const { return m_fixedStepCount; }

    // Objects.

    /// Creates a root object of the shown screen.
    GameObject& CreateObject(std::string name);
    /// Destroys the object and its subtree at the end of the frame; its components get
    /// OnDisable and OnDestroy, their timed calls and routines stop.
    void Destroy(GameObject& object);
    /// Makes the root of `object` survive every screen change.
    void MarkPersistent(GameObject& object);
    /// The shown object at `path` (a name, or names joined by "/"), searching the persistent
    /// objects and then the screen's, depth first; nullptr when none is shown.
    GameObject* Find(std::string_view path) const;
    /// As Find, but shown or hidden.
    GameObject* FindAny(std::string_view path) const;
    /// Persistent roots first, then the screen's roots, in creation order.
    template <class Fn>
    void ForEachRoot(Fn&& fn) const
    {
        for (const auto& root : m_persistentRoots)
            fn(*root);
        for (const auto& root : m_screenRoots)
            fn(*root);
    }

    // Screens.

    /// Makes `builder` the builder of the screen `name` (the app's are in RegisterScreens()).
    static void RegisterScreen(const std::string& name, ScreenBuilder builder);
    static bool HasScreen(const std::string& name);
    /// Records the request; the change happens at the end of the frame.
    void LoadScreen(const std::string& name);
    /// The shown screen's name (empty before the first).
    const std::string& ActiveScreen() const { return m_activeScreen; }
    /// The screen asked for and not yet opened, or empty.
    const std::string& PendingScreen() const { return m_pendingScreen; }

    // Tweens. A new tween of the same kind on the same target replaces the old one.

    /// Shows `object`, sets its opacity to 0 and raises it evenly to 1 over `seconds`.
    void FadeIn(GameObject& object, double seconds);
    /// Lowers the opacity of `object` evenly to 0 over `seconds`; it stays shown.
    void FadeOut(GameObject& object, double seconds);
    /// Cross-fades the colour of `image`, alpha included, to `target` over `seconds`.
    void CrossFadeColor(Image& image, Color target, double seconds);
    /// Stops every tween of `object` where it stands.
    void StopTweens(GameObject& object);
    bool IsFading(const GameObject& object) const;

    // Input, applied in the next frame's input phase.

    /// A finger's touch; a press and a release over the same control clicks it.
    void QueueTouch(const Touch& touch);
    /// A click on the control `object` (a button, toggle or text input), as a finger would.
    void QueueClick(GameObject& object);
    /// Text typed into the focused text input.
    void QueueText(std::string text);
    using Key = platform::Key;
    void QueueKey(Key key);
    /// The mouse wheel turned by `notches` (above 0: away from the user, showing what is above)
    /// with the pointer at `at`: scrolls the innermost scrollable there that can move so.
    void QueueWheel(Vec2 at, float notches);
    /// Whether a shown scrollable has more to show (then Up and Down scroll where no field takes them).
    bool Scrolls() const;
    /// What the back key does while `owner` lives (the screen's way back); a later call replaces it.
    void SetBackAction(GameObject& owner, std::function<void()> action);
    /// The back action's owner and action as last set, so an overlay can put them back.
    ObjectRef BackOwner() const { return m_backOwner; }
    const std::function<void()>& BackAction() const { return m_backAction; }
    /// The control last pressed (the currently selected control).
    ObjectRef SelectedControl() const { return m_selected; }
    void SetSelectedControl(GameObject* object);
    /// The control with the keyboard focus: the text input that receives typed text, or a
    /// button or toggle that Enter works (Tab and Shift+Tab move it).
    ObjectRef FocusedInput() const { return m_focused; }
    /// Gives the keyboard focus to the control on `object` (nothing: no focus), as Tab would.
    void SetFocus(GameObject* object) { m_focused = object ? object->GetRef() : ObjectRef {}; }
    /// The controls Tab visits, in reading order: shown, usable and not covered by a panel.
    std::vector<GameObject*> FocusOrder() const;
    /// The topmost shown control under `point`, or nullptr; a shown panel or image above a
    /// control hides it from touches.
    GameObject* HitTest(Vec2 point) const;

    // Pumps: callbacks run in every frame's input phase (transports, the HTTP client) and after
    // every fixed step (physics). Each lives as long as the handle it returns: keep the handle
    // beside what the callback touches.

    /// Calls `pump` in every frame's input phase until the handle goes away. `need` says, between
    /// frames, what the pump waits for (its sockets, a frame by a time); a pump without one is
    /// taken to need every frame.
    [[nodiscard]] HookHandle AddPump(std::function<void()> pump, std::function<void(FrameNeed&)> need = {});
    /// Adds `need` to what the host waits for between frames (NextFrameNeed) until the handle goes.
    [[nodiscard]] HookHandle AddFrameNeed(std::function<void(FrameNeed&)> need)
    {
        return AddPump([] {}, std::move(need));
    }
    /// Calls `hook` after every fixed step until the handle goes away; `need` as for AddPump.
    [[nodiscard]] HookHandle AddFixedStepHook(std::function<void()> hook, std::function<void(FrameNeed&)> need = {});
    /// The process's engine when its generation is `generation`, else nullptr; never creates one.
    static Engine* Live(std::uint64_t generation);
    /// This engine's generation: each engine of the process has a new one.
    std::uint64_t Generation() const { return m_generation; }

    // Between frames.

    /// What the next frame waits for: at once while input, a screen change, a tween, a routine
    /// waiting for a frame or a frame asked for is pending; else the first timed call or routine
    /// due, and what the pumps and fixed-step hooks need. Asked by the host after a frame.
    FrameNeed NextFrameNeed() const;
    /// Asks for the next frame: a component that moves something by DeltaTime calls it in each
    /// Update, since nothing else tells the host it animates. With `within` above 0 the motion is
    /// shown at that pace (a slow busy sign needs no 60 frames a second); else at the full rate.
    void RequestFrame(double within = 0)
    {
        m_frameRequested = true;
        m_frameRequestedWithin = std::min(m_frameRequestedWithin, within);
    }

    // Application notifications, delivered to every component at once.

    void NotifyPause(bool paused);
    void NotifyQuit();

    // For GameObject and Component only (the badge): their engine side.

    void OnComponentAttached(Badge<GameObject>, const std::shared_ptr<Component>& component);
    void OnActiveChanged(Badge<GameObject>, GameObject& object, bool nowActive);
    void AddTimedCall(Badge<Component>, Component& owner, const std::string& name, double delay, double period,
                      std::function<void()> fn);
    void CancelTimedCalls(Badge<Component>, const Component& owner, const std::string* name);
    bool HasTimedCall(Badge<Component>, const Component& owner, const std::string& name) const;
    void AddRoutine(Badge<Component>, Component& owner, const std::string& name, Routine::Handle handle);
    void StopRoutines(Badge<Component>, const Component& owner, const std::string* name);
    bool HasRoutine(Badge<Component>, const Component& owner, const std::string& name) const;

private:
    struct TimedCall;
    struct RoutineEntry;
    struct Tween;
    struct InputEvent;
    friend class HookHandle;
    using HookId = int;
    struct Hook {
        HookId id;
        std::function<void()> fn;
        std::function<void(FrameNeed&)> need;
    };
    bool HasHook(HookId id) const;
    void RemoveHook(HookId id);

    void RunFixedSteps(double dt);
    void RunInput();
    void RunPumps();
    void RunStarts();
    void RunUpdates();
    static void UpdateTree(GameObject& object);
    static void NotifyActive(GameObject& object, bool nowActive);
    void RunTimedCalls();
    void ResumeRoutines(Routine::Wait phase);
    void RunTweens();
    void CollectRoutines();
    void FinishFrame();
    void BuildScreen(const std::string& name);
    /// Takes every object down as a screen change does (OnDisable, OnDestroy), persistent ones
    /// included, and drops their routines and timed calls.
    void TearDown();
    void DestroyNow(GameObject& object);
    void CallDisableAndDestroy(GameObject& object);
    void RouteTouch(const Touch& touch);
    /// Hands a press (or a script's click, no point) to the control on `object`.
    void Activate(GameObject& object, std::optional<Vec2> point);
    /// The control that has the text focus while it is shown, or nullptr.
    Control* FocusedControl() const;
    /// Moves the focus `step` places along FocusOrder (wrapping), into and through a list's
    /// rows scrolled out of sight, and scrolls the focused control into view.
    void MoveFocus(int step);
    void RouteWheel(Vec2 at, float notches);
    /// Scrolls for a scroll key that no focused control takes; false for any other key.
    bool ScrollByKey(Key key);
    static void ResetInput();

    double m_time { 0 };
    double m_deltaTime { 0 };
    double m_fixedAccumulator { 0 };
    std::uint64_t m_frameCount { 0 };
    std::uint64_t m_fixedStepCount { 0 };
    std::uint64_t m_sequence { 0 };

    std::vector<std::shared_ptr<GameObject>> m_persistentRoots;
    std::vector<std::shared_ptr<GameObject>> m_screenRoots;
    std::vector<std::weak_ptr<GameObject>> m_destroyQueue;
    std::string m_activeScreen;
    std::string m_pendingScreen;
    bool m_building { false };
    std::vector<std::weak_ptr<Component>> m_pendingAwake;
    std::vector<std::weak_ptr<Component>> m_pendingStart;

    std::vector<TimedCall> m_timedCalls;
    std::vector<std::size_t> m_dueScratch;
    std::vector<std::unique_ptr<RoutineEntry>> m_routines;
    std::vector<Tween> m_tweens;
    std::vector<InputEvent> m_inputQueue;
    std::vector<InputEvent> m_inputScratch;
    ObjectRef m_selected;
    ObjectRef m_focused;
    ObjectRef m_backOwner;
    std::function<void()> m_backAction;
    ObjectRef m_pressed;

    std::vector<Hook> m_pumps;
    std::vector<Hook> m_fixedHooks;
    HookId m_nextHookId { 1 };
    bool m_frameRequested { false };
    double m_frameRequestedWithin { FrameNeed::kNever };
    std::uint64_t m_generation { 0 };
};

/// The shown screen and screen changes by name, as the system's code uses them.
class Screens {
public:
    /// Opens the screen `name` at the end of the current frame.
    static void Load(const std::string& name) { Engine::Get().LoadScreen(name); }
    static const std::string& ActiveName() { return Engine::Get().ActiveScreen(); }
};

} // namespace velquin::platform
