/*
 * Runs the process's single engine: its replacement, the phases of a frame, the tree of objects,
 * screen changes and hooks. Frame drives the phases in a fixed order, and requests made during
 * them (Destroy, LoadScreen) are only recorded, then carried out by FinishFrame once the tree
 * walks are over. A component passes through Awake, OnEnable and Start by way of the pending
 * lists, and its flags decide which callbacks it may still get. Objects are owned by the two root
 * lists and by their parents, while the queues hold weak references, so an entry may outlive its
 * object.
 */
#include "platform/engine/Engine.h"

#include <algorithm>
#include <map>

#include "platform/app/Log.h"
#include "platform/engine/EngineRecords.h"
#include "platform/engine/ImmediateGui.h"

namespace velquin::platform {

namespace {
std::unique_ptr<Engine>& EngineSlot()
{
    static std::unique_ptr<Engine> s_engine;
    return s_engine;
}

// Plain values, so that a handle destroyed during the process's exit can still read them.
Engine* s_live = nullptr;
// Raised before each use, so the first engine has generation 1 and 0 never names one; Live relies
// on this to refuse a handle that was never set.
std::uint64_t s_lastGeneration = 0;

// A function's static is built on first use, so a screen can be registered even while other
// globals are still being initialised.
std::map<std::string, ScreenBuilder>& ScreenRegistry()
{
    static std::map<std::string, ScreenBuilder> s_builders;
    return s_builders;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Life of the engine

Engine& Engine::Get()
{
    auto& slot = EngineSlot();
    if (!slot) {
        slot = std::make_unique<Engine>();
        s_live = slot.get();
    }
    return *slot;
}

void Engine::Reset()
{
    auto& slot = EngineSlot();
    // The old engine's objects go down as in a screen change while it is still the process's
    // engine, so their OnDisable and OnDestroy reach it. The new engine is in place before the old
    // one's memory goes, so anything a destructor reaches finds a live engine.
    if (slot)
        slot->TearDown();
    auto old = std::move(slot);
    slot = std::make_unique<Engine>();
    // Must change before the old engine goes: its destructor clears s_live only if that still
    // points to itself, so the new pointer survives.
    s_live = slot.get();
    old.reset();
    ResetInput();
}

Engine::Engine() : m_generation(++s_lastGeneration) { }

Engine* Engine::Live(std::uint64_t generation)
{
    return s_live && generation != 0 && s_live->m_generation == generation ? s_live : nullptr;
}

Engine::~Engine()
{
    TearDown();
    if (s_live == this)
        s_live = nullptr;
}

void Engine::TearDown()
{
    // OnDestroy may create or destroy objects; a few passes take down what it made.
    for (int pass = 0; pass < 4 && !(m_screenRoots.empty() && m_persistentRoots.empty()); ++pass) {
        // Moving the lists out lets OnDestroy add new roots without disturbing these loops. If A's
        // OnDestroy creates B, the first pass takes down A and the second B. The locals also keep
        // the objects alive until the routines below are gone.
        auto screen = std::move(m_screenRoots);
        auto persistent = std::move(m_persistentRoots);
        m_screenRoots.clear();
        m_persistentRoots.clear();
        for (auto& root : screen)
            CallDisableAndDestroy(*root);
        for (auto& root : persistent)
            CallDisableAndDestroy(*root);
        // Routine frames may hold handles to objects; drop them before the objects.
        m_routines.clear();
        m_timedCalls.clear();
    }
    // Cleared again because the loop body does not run at all when there are no roots.
    m_routines.clear();
    m_timedCalls.clear();
    m_tweens.clear();
    m_destroyQueue.clear();
    m_pendingAwake.clear();
    m_pendingStart.clear();
    m_inputQueue.clear();
    m_pendingScreen.clear();
    m_selected = {};
    m_focused = {};
    m_pressed = {};
    m_backOwner = {};
    m_backAction = nullptr;
}

void Engine::RegisterScreen(const std::string& name, ScreenBuilder builder)
{
    ScreenRegistry()[name] = std::move(builder);
}

bool Engine::HasScreen(const std::string& name) { return ScreenRegistry().count(name) > 0; }

// ---------------------------------------------------------------------------------------------
// The frame

void Engine::Frame(double dt)
{
    // A negative step counts as 0, so engine time never runs backwards.
    if (dt < 0)
        dt = 0;
    m_deltaTime = dt;
    m_time += dt;
    ++m_frameCount;
    // Cleared before the phases, so a RequestFrame made by an Update in this frame still stands
    // when the host asks afterwards. RequestFrame keeps the smallest pace, hence the restart from
    // kNever.
    m_frameRequested = false;
    m_frameRequestedWithin = FrameNeed::kNever;
    RunFixedSteps(dt);
    RunInput();
    RunPumps();
    RunStarts();
    RunUpdates();
    RunTimedCalls();
    ResumeRoutines(Routine::Wait::Seconds);
    RunTweens();
    ResumeRoutines(Routine::Wait::EndOfFrame);
    CollectRoutines();
    FinishFrame();
    ImmediateGui::RunPhase({}, dt);
}

void Engine::RunFixedSteps(double dt)
{
    // The remainder is carried over: a dt of 0.05 runs two steps and leaves 0.01, so a second 0.05
    // makes 0.06 and runs three.
    m_fixedAccumulator += dt;
    // A small slack keeps float sums such as 50 x 0.02 from losing a step.
    while (m_fixedAccumulator >= kFixedStep - 1e-9) {
        m_fixedAccumulator -= kFixedStep;
        ++m_fixedStepCount;
        // A hook may add or remove hooks while it runs. The index stays usable when the vector
        // grows, and the copied function stays alive even if the hook removes its own entry.
        for (std::size_t i = 0; i < m_fixedHooks.size(); ++i)
            if (auto fn = m_fixedHooks[i].fn)
                fn();
        ResumeRoutines(Routine::Wait::FixedStep);
    }
}

void Engine::RunPumps()
{
    // Goes by index and calls a copy for the same reasons as the fixed-step hooks; a pump added by
    // a pump already runs in this frame.
    for (std::size_t i = 0; i < m_pumps.size(); ++i)
        if (auto fn = m_pumps[i].fn)
            fn();
}

void Engine::RunStarts()
{
    const std::size_t count = m_pendingStart.size();
    std::size_t kept = 0;
    // Entries still waiting are packed to the front. With A ready, B hidden and C gone, A starts,
    // B moves to place 0, C is skipped, and places 1 and 2 are erased. B is tried again in each
    // later call until it is shown and enabled.
    for (std::size_t i = 0; i < count; ++i) {
        auto component = m_pendingStart[i].lock();
        if (!component || component->m_destroyed || component->m_started)
            continue;
        if (component->m_awakened && component->IsActiveAndEnabled()) {
            component->m_started = true;
            component->Start();
        } else {
            m_pendingStart[kept++] = m_pendingStart[i];
        }
    }
    // Components added by a Start wait at the end of the list for the next frame.
    m_pendingStart.erase(m_pendingStart.begin() + static_cast<std::ptrdiff_t>(kept),
                         m_pendingStart.begin() + static_cast<std::ptrdiff_t>(count));
}

void Engine::UpdateTree(GameObject& object)
{
    // A hidden object ends the walk here, so its whole subtree gets no Update whatever the
    // children's own flags say.
    if (!object.ActiveSelf() || object.IsDestroyed())
        return;
    const auto& components = object.Components();
    for (std::size_t i = 0; i < components.size(); ++i) {
        Component& component = *components[i];
        // The component's own flag is enough, as the walk only comes down through shown objects.
        // One attached during this walk has not started yet and is passed over until RunStarts has
        // reached it.
        if (component.Enabled() && component.IsStartedForEngine({}))
            component.Update();
        if (!object.ActiveSelf())
            return; // an Update hid its own object
    }
    const auto& children = object.Children();
    for (std::size_t i = 0; i < children.size(); ++i)
        UpdateTree(*children[i]);
}

void Engine::RunUpdates()
{
    for (std::size_t i = 0; i < m_persistentRoots.size(); ++i)
        UpdateTree(*m_persistentRoots[i]);
    for (std::size_t i = 0; i < m_screenRoots.size(); ++i)
        UpdateTree(*m_screenRoots[i]);
}

void Engine::FinishFrame()
{
    if (!m_destroyQueue.empty()) {
        // Emptied first, so an object destroyed from an OnDestroy in this loop joins a new queue
        // and goes at the end of the next frame.
        auto queue = std::move(m_destroyQueue);
        m_destroyQueue.clear();
        for (auto& weak : queue)
            if (auto object = weak.lock(); object && !object->IsDestroyed())
                DestroyNow(*object);
    }
    if (!m_pendingScreen.empty()) {
        // Taken out before building, so a LoadScreen made by the new screen's Awake is kept as a
        // fresh request for the next frame.
        std::string name = std::move(m_pendingScreen);
        m_pendingScreen.clear();
        BuildScreen(name);
        // The new screen is drawn at the end of this frame: its components start now, so that
        // what is drawn is what they made and a tap in the next frame finds them started.
        RunStarts();
    }
    // Removed hooks are only blanked until now; here no hook loop is running whose index an erase
    // could shift.
    std::erase_if(m_pumps, [](const Hook& hook) { return !hook.fn; });
    std::erase_if(m_fixedHooks, [](const Hook& hook) { return !hook.fn; });
}

// ---------------------------------------------------------------------------------------------
// Objects and screens

GameObject& Engine::CreateObject(std::string name)
{
    auto object = std::make_shared<GameObject>(std::move(name));
    m_screenRoots.push_back(object);
    return *object;
}

void Engine::Destroy(GameObject& object)
{
    // Only a weak reference is queued, and the object stays usable for the rest of the frame.
    if (!object.IsDestroyed())
        m_destroyQueue.push_back(object.weak_from_this());
}

void Engine::MarkPersistent(GameObject& object)
{
    GameObject* root = &object;
    while (root->Parent())
        root = root->Parent();
    if (root->m_persistent)
        return;
    root->m_persistent = true;
    // The root changes lists rather than being copied, since BuildScreen takes down whatever is
    // left in m_screenRoots. It is added to the new list before it leaves the old one, so it
    // always has an owner.
    for (auto it = m_screenRoots.begin(); it != m_screenRoots.end(); ++it) {
        if (it->get() == root) {
            m_persistentRoots.push_back(*it);
            m_screenRoots.erase(it);
            return;
        }
    }
}

// Takes down an object before its children, and for each component calls OnDisable before
// OnDestroy. The flags make it harmless to meet a component twice.
void Engine::CallDisableAndDestroy(GameObject& object)
{
    for (std::size_t i = 0; i < object.m_components.size(); ++i) {
        auto component = object.m_components[i];
        if (component->m_destroyed)
            continue;
        if (component->m_enabledCalled) {
            // Cleared first, so a SetEnabled(false) inside OnDisable does not call it a second
            // time.
            component->m_enabledCalled = false;
            component->OnDisable();
        }
        // Set before OnDestroy, so the component already counts as inactive there and StartRoutine
        // ignores it. One that never had its Awake gets no OnDestroy either.
        component->m_destroyed = true;
        if (component->m_awakened)
            component->OnDestroy();
    }
    object.m_destroyed = true;
    for (std::size_t i = 0; i < object.m_children.size(); ++i)
        CallDisableAndDestroy(*object.m_children[i]);
}

void Engine::DestroyNow(GameObject& object)
{
    // Holds the object until the return, as the list it is removed from may have the last other
    // reference.
    auto keep = object.shared_from_this();
    CallDisableAndDestroy(object);
    auto removeFrom = [&](std::vector<std::shared_ptr<GameObject>>& list) {
        std::erase_if(list, [&](const std::shared_ptr<GameObject>& o) { return o.get() == &object; });
    };
    if (object.m_parent)
        removeFrom(object.m_parent->m_children);
    else {
        removeFrom(m_screenRoots);
        removeFrom(m_persistentRoots);
    }
}

void Engine::LoadScreen(const std::string& name)
{
    // An unknown name leaves an earlier request of the same frame in place; among known names the
    // last one wins.
    if (!HasScreen(name)) {
        GetLog().Write("\nDEVELOPER WARNING: Screen '" + name + "' is not built into the app; staying on '" + m_activeScreen + "'.");
        return;
    }
    m_pendingScreen = name;
}

void Engine::BuildScreen(const std::string& name)
{
    auto roots = std::move(m_screenRoots);
    m_screenRoots.clear();
    for (auto& root : roots)
        CallDisableAndDestroy(*root);
    // Lets go of the old screen's objects before the builder makes the new ones.
    roots.clear();
    m_pressed = {};

    m_activeScreen = name;
    // While this is set, attached components wait in m_pendingAwake. Their Awake runs only once
    // the whole screen stands, so it can find objects the builder made after its own.
    m_building = true;
    // LoadScreen lets only registered names through and no registration is ever removed, so the
    // lookup finds an existing entry.
    ScreenRegistry()[name]();
    m_building = false;

    auto pending = std::move(m_pendingAwake);
    m_pendingAwake.clear();
    for (auto& weak : pending) {
        auto component = weak.lock();
        if (!component || component->m_destroyed || component->m_awakened)
            continue;
        component->m_awakened = true;
        component->Awake();
        // Awake may already have caused OnEnable, for example by SetEnabled(false) and then
        // SetEnabled(true), as m_awakened was set before it; the second test avoids a repeat.
        if (component->IsActiveAndEnabled() && !component->m_enabledCalled) {
            component->m_enabledCalled = true;
            component->OnEnable();
        }
        m_pendingStart.push_back(weak);
    }
}

// Outside a build, Awake and OnEnable run inside the attaching call itself, so the component is
// awake when that call returns. Only Start waits, for the next RunStarts.
void Engine::OnComponentAttached(Badge<GameObject>, const std::shared_ptr<Component>& component)
{
    if (m_building) {
        m_pendingAwake.push_back(component);
        return;
    }
    component->m_awakened = true;
    component->Awake();
    if (component->IsActiveAndEnabled() && !component->m_enabledCalled) {
        component->m_enabledCalled = true;
        component->OnEnable();
    }
    m_pendingStart.push_back(component);
}

void Engine::NotifyActive(GameObject& object, bool nowActive)
{
    const auto& components = object.Components();
    for (std::size_t i = 0; i < components.size(); ++i)
        components[i]->NotifyActiveForEngine({}, nowActive);
    const auto& children = object.Children();
    // A child switched off by itself stays hidden whether its parent is shown or not, so nothing
    // changes for its subtree and it is not told.
    for (std::size_t i = 0; i < children.size(); ++i)
        if (children[i]->ActiveSelf())
            NotifyActive(*children[i], nowActive);
}

void Engine::OnActiveChanged(Badge<GameObject>, GameObject& object, bool nowActive) { NotifyActive(object, nowActive); }

namespace {
// Searches depth first for an object named `first`, then follows `rest` below it. If that fails,
// the search goes on: for "Panel/title", a Panel without a title is passed over for a later one
// that has it. With shownOnly, a hidden object rules out its whole subtree.
GameObject* FindIn(const GameObject& object, std::string_view first, std::string_view rest, bool shownOnly)
{
    if (shownOnly && !object.ActiveSelf())
        return nullptr;
    if (object.Name() == first) {
        GameObject* at = rest.empty() ? const_cast<GameObject*>(&object) : object.FindPath(rest);
        if (at && (!shownOnly || at->ActiveInHierarchy()))
            return at;
    }
    for (const auto& child : object.Children())
        if (GameObject* found = FindIn(*child, first, rest, shownOnly))
            return found;
    return nullptr;
}
} // namespace

GameObject* Engine::Find(std::string_view path) const
{
    // "Form/row/ok" splits into "Form" and "row/ok". Without a slash, `first` is the whole path
    // and `rest` is empty.
    const auto slash = path.find('/');
    const auto first = path.substr(0, slash);
    const auto rest = slash == std::string_view::npos ? std::string_view {} : path.substr(slash + 1);
    GameObject* found = nullptr;
    ForEachRoot([&](GameObject& root) {
        // ForEachRoot cannot stop early, so this test keeps the first match and spares the
        // remaining roots a search.
        if (!found)
            found = FindIn(root, first, rest, true);
    });
    return found;
}

GameObject* Engine::FindAny(std::string_view path) const
{
    const auto slash = path.find('/');
    const auto first = path.substr(0, slash);
    const auto rest = slash == std::string_view::npos ? std::string_view {} : path.substr(slash + 1);
    // A shown match wins over a hidden one of the same name.
    if (GameObject* shown = Find(path))
        return shown;
    GameObject* found = nullptr;
    ForEachRoot([&](GameObject& root) {
        if (!found)
            found = FindIn(root, first, rest, false);
    });
    return found;
}

// ---------------------------------------------------------------------------------------------
// Hooks and notifications

HookHandle Engine::AddPump(std::function<void()> pump, std::function<void(FrameNeed&)> need)
{
    // Pumps and fixed-step hooks draw ids from one counter, so an id alone tells them apart in
    // HasHook and RemoveHook. The handle carries the generation too, because a new engine counts
    // from 1 again.
    m_pumps.push_back({ m_nextHookId, std::move(pump), std::move(need) });
    return HookHandle(m_generation, m_nextHookId++);
}

HookHandle Engine::AddFixedStepHook(std::function<void()> hook, std::function<void(FrameNeed&)> need)
{
    m_fixedHooks.push_back({ m_nextHookId, std::move(hook), std::move(need) });
    return HookHandle(m_generation, m_nextHookId++);
}

bool Engine::HasHook(HookId id) const
{
    for (const auto* list : { &m_pumps, &m_fixedHooks })
        for (const auto& hook : *list)
            if (hook.id == id && hook.fn)
                return true;
    return false;
}

// Blanks the entry instead of erasing it, since a hook may be removed while RunPumps or
// RunFixedSteps is going through the list. An empty function is skipped there and counts as absent
// in HasHook.
void Engine::RemoveHook(HookId id)
{
    for (auto* list : { &m_pumps, &m_fixedHooks })
        for (auto& hook : *list)
            if (hook.id == id) {
                hook.fn = nullptr;
                hook.need = nullptr;
            }
}

namespace {
template <class Fn>
void ForEachLiveComponent(GameObject& object, Fn&& fn)
{
    if (!object.ActiveSelf() || object.IsDestroyed())
        return;
    const auto& components = object.Components();
    // Each component is tested just before its own call, so one that an earlier callback disabled
    // or hid is left out.
    for (std::size_t i = 0; i < components.size(); ++i)
        if (components[i]->IsActiveAndEnabled())
            fn(*components[i]);
    const auto& children = object.Children();
    for (std::size_t i = 0; i < children.size(); ++i)
        ForEachLiveComponent(*children[i], fn);
}
} // namespace

void Engine::NotifyPause(bool paused)
{
    ForEachRoot([&](GameObject& root) { ForEachLiveComponent(root, [&](Component& c) { c.OnApplicationPause(paused); }); });
}

// Reaches the same components as NotifyPause, persistent roots first; those disabled or on hidden
// objects are not told.
void Engine::NotifyQuit()
{
    ForEachRoot([&](GameObject& root) { ForEachLiveComponent(root, [&](Component& c) { c.OnApplicationQuit(); }); });
}

} // namespace velquin::platform
