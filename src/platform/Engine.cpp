/*
 * Runs the process's one engine, which owns the object trees and drives them frame by frame.
 * Public methods queue input, timed calls, routines and tweens, and Frame works these off in a
 * fixed order. Destroy and LoadScreen only leave a request for FinishFrame, so the loops over the
 * trees do not lose objects under their feet. Callbacks may add to the lists being walked, which
 * is why those loops go by index and removal is mostly a flag that is swept up later. Owners and
 * targets are held weakly and checked before use.
 */
#include "platform/Engine.h"

#include <algorithm>
#include <map>

#include "platform/Log.h"
#include "platform/Widgets.h"

namespace velquin::platform {

// A call that waits on engine time. The owner is held weakly, so a pending call keeps no component
// alive; ownerKey is just its address, for comparing without a lock. Cancelling sets a flag and
// leaves the entry, since RunTimedCalls works with indices into the list.
struct Engine::TimedCall {
    std::weak_ptr<Component> owner;
    const Component* ownerKey { nullptr };
    std::string name;
    double due { 0 };
    double period { -1 }; ///< negative: one-shot
    std::function<void()> fn;
    std::uint64_t sequence { 0 };
    bool cancelled { false };
};

// Owns one coroutine frame and destroys it together with the entry. The engine's list holds
// entries by unique_ptr, so an entry keeps its address when a running routine adds another.
struct Engine::RoutineEntry {
    std::weak_ptr<Component> owner;
    const Component* ownerKey { nullptr };
    std::string name;
    Routine::Handle handle {};
    bool stopped { false };
    ~RoutineEntry()
    {
        if (handle)
            handle.destroy();
    }
};

// A running change of an object's opacity or an image's colour. RunTweens follows object for
// opacity and image for colour; a colour tween fills in both, so that StopTweens can find it by
// its object.
struct Engine::Tween {
    enum class Kind { Opacity, Colour } kind { Kind::Opacity };
    std::weak_ptr<GameObject> object;
    std::weak_ptr<Component> image;
    float fromOpacity { 0 };
    float toOpacity { 0 };
    Color fromColour {};
    Color toColour {};
    double start { 0 };
    double duration { 0 };
};

// One queued input, of which only the fields for its type are filled in. A click holds its target
// weakly, so one whose object is gone by the time RunInput comes to it is skipped.
struct Engine::InputEvent {
    enum class Type { Touch, Click, Text, Key } type { Type::Touch };
    Touch touch {};
    std::weak_ptr<GameObject> target;
    std::string text;
    Key key { Key::Enter };
};

namespace {
// A function static exists from its first use on, even when that use comes from another file's
// static initialiser.
std::unique_ptr<Engine>& EngineSlot()
{
    static std::unique_ptr<Engine> s_engine;
    return s_engine;
}

// Plain values, so that a handle destroyed during the process's exit can still read them.
Engine* s_live = nullptr;
// The constructor raises this before taking it, so generations start at 1 and 0 can stand for no
// engine.
std::uint64_t s_lastGeneration = 0;

// Kept outside the engine, so registered screens survive Engine::Reset.
std::map<std::string, ScreenBuilder>& ScreenRegistry()
{
    static std::map<std::string, ScreenBuilder> s_builders;
    return s_builders;
}

// The touches of the latest RunInput, readable until the next one. Fixed steps run before input in
// a frame, so they still see the touches of the frame before.
std::vector<Touch>& FrameTouches()
{
    static std::vector<Touch> s_touches;
    return s_touches;
}

Vec3& Acceleration()
{
    static Vec3 s_acceleration { 0, -1, 0 };
    return s_acceleration;
}

bool IsControl(const GameObject& object)
{
    return object.GetComponent<Button>() || object.GetComponent<Toggle>() ||
           object.GetComponent<TextInput>() || object.GetComponent<Slider>();
}

// Panels and images catch touches only when flagged and enabled. For a control no enabled state is
// tested here, so a switched-off one still covers what lies beneath it.
bool BlocksTouches(const GameObject& object)
{
    if (const auto* panel = object.GetComponent<Panel>(); panel && panel->blocksTouches && panel->Enabled())
        return true;
    if (const auto* image = object.GetComponent<Image>(); image && image->blocksTouches && image->Enabled())
        return true;
    return IsControl(object);
}

// Removes one UTF-8 character from the end.
void PopUtf8(std::string& text)
{
    // Bytes of the form 10xxxxxx continue a character, so bytes are dropped until a lead byte has
    // gone too. For "é", C3 A9, the A9 masks to 80 and the loop goes on; C3 masks to C0 and ends
    // it. Empty text stays empty.
    while (!text.empty()) {
        const auto c = static_cast<unsigned char>(text.back());
        text.pop_back();
        if ((c & 0xC0) != 0x80)
            break;
    }
}

// Counts characters by leaving out continuation bytes: "aé" is 61 C3 A9 and gives 2.
std::size_t Utf8Length(const std::string& text)
{
    std::size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80)
            ++n;
    return n;
}
} // namespace

const std::vector<Touch>& Input::Touches() { return FrameTouches(); }
Vec3 Input::Acceleration() { return platform::Acceleration(); }
void Input::SetAcceleration(Vec3 acceleration) { platform::Acceleration() = acceleration; }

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
    s_live = slot.get();
    old.reset();
    // Touches and acceleration live outside the engine, so replacing it does not reset them.
    FrameTouches().clear();
    platform::Acceleration() = { 0, -1, 0 };
}

Engine::Engine() : m_generation(++s_lastGeneration) { }

// Gives the engine only to a caller that names its generation. After Reset has replaced generation
// 1 by 2, a caller with 1 gets null and cannot act on the new engine by mistake.
Engine* Engine::Live(std::uint64_t generation)
{
    return s_live && generation != 0 && s_live->m_generation == generation ? s_live : nullptr;
}

Engine::~Engine()
{
    TearDown();
    // After Reset the pointer already names the successor, which the end of the old engine must
    // not wipe.
    if (s_live == this)
        s_live = nullptr;
}

void Engine::TearDown()
{
    // OnDestroy may create or destroy objects; a few passes take down what it made.
    for (int pass = 0; pass < 4 && !(m_screenRoots.empty() && m_persistentRoots.empty()); ++pass) {
        // The lists are moved out so that objects created by an OnDestroy land in the emptied
        // members, where the next pass finds them. The locals keep the old trees alive until the
        // routines below are dropped.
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
    // Negative time counts as zero, so a frame cannot turn the engine's clock back.
    if (dt < 0)
        dt = 0;
    m_deltaTime = dt;
    m_time += dt;
    ++m_frameCount;
    // The order matters. Starts come before updates because UpdateTree skips components that have
    // not started. Tweens follow the timed calls and the Seconds phase, so a fade begun there gets
    // its first step in the same frame. FinishFrame is last because it destroys objects the
    // earlier steps may be walking.
    RunFixedSteps(dt);
    RunInput();
    RunStarts();
    RunUpdates();
    RunTimedCalls();
    ResumeRoutines(Routine::Wait::Seconds);
    RunTweens();
    ResumeRoutines(Routine::Wait::EndOfFrame);
    CollectRoutines();
    FinishFrame();
}

void Engine::RunFixedSteps(double dt)
{
    // The remainder of a frame is carried over. With a step of 0.02, a dt of 0.05 runs two steps
    // and leaves 0.01; a following dt of 0.01 completes one more.
    m_fixedAccumulator += dt;
    // A small slack keeps float sums such as 50 x 0.02 from losing a step.
    while (m_fixedAccumulator >= kFixedStep - 1e-9) {
        m_fixedAccumulator -= kFixedStep;
        ++m_fixedStepCount;
        // The function is copied before the call, because a hook may remove itself, which clears
        // its slot, or add another, which may move the list.
        for (std::size_t i = 0; i < m_fixedHooks.size(); ++i)
            if (auto fn = m_fixedHooks[i].fn)
                fn();
        ResumeRoutines(Routine::Wait::FixedStep);
    }
}

void Engine::RunInput()
{
    m_inputScratch.clear();
    // The swap leaves the queue empty, so input queued by a handler below waits for the next frame
    // instead of growing the list being walked.
    std::swap(m_inputScratch, m_inputQueue);
    auto& touches = FrameTouches();
    touches.clear();
    // The frame's touches are published before the first one is handled, so a handler that reads
    // Input::Touches sees the full set.
    for (const auto& event : m_inputScratch)
        if (event.type == InputEvent::Type::Touch)
            touches.push_back(event.touch);

    for (auto& event : m_inputScratch) {
        switch (event.type) {
        case InputEvent::Type::Touch: {
            const Touch& touch = event.touch;
            if (touch.phase == TouchPhase::Began) {
                // The press is only remembered, except on a slider, which follows the finger at
                // once. Moved goes on driving the slider that was pressed, without a new hit test,
                // so the finger may leave its rectangle.
                GameObject* hit = HitTest(touch.position);
                m_pressed = hit ? hit->GetRef() : ObjectRef {};
                if (hit && hit->GetComponent<Slider>())
                    Activate(*hit, touch.position, true);
            } else if (touch.phase == TouchPhase::Moved) {
                if (GameObject* pressed = m_pressed.Get(); pressed && pressed->GetComponent<Slider>())
                    Activate(*pressed, touch.position, true);
            } else if (touch.phase == TouchPhase::Ended) {
                GameObject* hit = HitTest(touch.position);
                GameObject* pressed = m_pressed.Get();
                m_pressed = {};
                // A tap counts only when the finger lifts over the control it went down on.
                // Lifting where no control is hit drops the text focus instead.
                if (hit && hit == pressed && !hit->GetComponent<Slider>())
                    Activate(*hit, touch.position, true);
                else if (!hit)
                    m_focused = {};
            }
            break;
        }
        case InputEvent::Type::Click:
            // A queued click goes straight to its target without a hit test, so a covered control
            // still gets it, but one hidden or destroyed since does not. As it has no point, a
            // slider keeps its value.
            if (auto target = event.target.lock(); target && !target->IsDestroyed() && target->ActiveInHierarchy())
                Activate(*target, {}, false);
            break;
        case InputEvent::Type::Text:
            if (GameObject* focused = m_focused.Get(); focused && focused->ActiveInHierarchy())
                if (auto* input = focused->GetComponent<TextInput>(); input && input->interactable) {
                    std::string text = input->text;
                    // The limit counts characters, not bytes. With maxLength 4 and "abc" in the
                    // field, typing "dé" adds the "d", then finds the length at 4 and stops.
                    for (std::size_t i = 0; i < event.text.size();) {
                        // Copy one UTF-8 character at a time, up to the length limit.
                        std::size_t len = 1;
                        // The lead byte tells how many bytes belong together: C3 is at least C0
                        // but below E0, so "é" is copied as 2. When the text ends too soon, substr
                        // returns just what is left.
                        const auto c = static_cast<unsigned char>(event.text[i]);
                        if (c >= 0xF0) len = 4; else if (c >= 0xE0) len = 3; else if (c >= 0xC0) len = 2;
                        if (static_cast<int>(Utf8Length(text)) >= input->maxLength)
                            break;
                        text += event.text.substr(i, len);
                        i += len;
                    }
                    input->SetText(std::move(text));
                }
            break;
        case InputEvent::Type::Key:
            // Back is handled before the focused field is looked at, so the field loses the focus
            // and does not get the key.
            if (event.key == Key::Back) {
                m_focused = {};
                if (GameObject* owner = m_backOwner.Get(); owner && !owner->IsDestroyed() && m_backAction) {
                    const auto action = m_backAction; // may set another
                    action();
                }
                break;
            }
            if (GameObject* focused = m_focused.Get(); focused && focused->ActiveInHierarchy())
                if (auto* input = focused->GetComponent<TextInput>(); input && input->interactable) {
                    if (event.key == Key::Backspace) {
                        std::string text = input->text;
                        PopUtf8(text);
                        input->SetText(std::move(text));
                    } else if (input->onEndEdit) {
                        // Keys other than Back and Backspace end up here. The field reports its
                        // text and this branch leaves the focus where it is.
                        input->onEndEdit(input->text);
                    }
                }
            break;
        }
    }
    m_inputScratch.clear();

    // Pumps run after the input and before starts and updates, so components see in the same frame
    // what a pump has changed.
    for (std::size_t i = 0; i < m_pumps.size(); ++i)
        if (auto fn = m_pumps[i].fn)
            fn();
}

// Carries out a tap, click or slide according to the first kind found, in the order button,
// toggle, text input, slider. Only a text input takes the focus; activating one of the other kinds
// clears it, even when that control then refuses to act.
void Engine::Activate(GameObject& control, Vec2 point, bool hasPoint)
{
    if (auto* button = control.GetComponent<Button>()) {
        m_focused = {};
        button->Click();
    } else if (auto* toggle = control.GetComponent<Toggle>()) {
        m_focused = {};
        if (toggle->interactable && toggle->IsActiveAndEnabled()) {
            SetSelectedControl(&control);
            toggle->Set(!toggle->isOn);
        }
    } else if (auto* input = control.GetComponent<TextInput>()) {
        if (input->interactable && input->IsActiveAndEnabled()) {
            SetSelectedControl(&control);
            m_focused = control.GetRef();
        }
    } else if (auto* slider = control.GetComponent<Slider>()) {
        m_focused = {};
        if (slider->interactable && slider->IsActiveAndEnabled() && hasPoint) {
            SetSelectedControl(&control);
            const Rect rect = control.WorldRect();
            // The touch's place along the width. With centre 100 and width 80 the left edge is at
            // 60, so x = 80 gives 0.25. A rectangle without width gives 0 instead of a division by
            // zero, and the clamp below holds touches beyond the ends to 0 or 1.
            const float t = rect.size.x > 0 ? (point.x - (rect.centre.x - rect.size.x / 2)) / rect.size.x : 0;
            slider->SetFromFraction(std::clamp(t, 0.0f, 1.0f));
        }
    }
}

void Engine::RunStarts()
{
    // Entries that cannot start yet, being disabled or hidden, are packed to the front in their
    // old order and tried again next frame. Started, destroyed and expired ones drop out with the
    // erase: of 5 entries with 2 kept, positions 2 to 4 go.
    const std::size_t count = m_pendingStart.size();
    std::size_t kept = 0;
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

namespace {
// Updates an object before its children and skips a hidden object with everything below it. Both
// loops read the size afresh each round, because an Update may add components or children.
void UpdateTree(GameObject& object)
{
    if (!object.ActiveSelf() || object.IsDestroyed())
        return;
    const auto& components = object.Components();
    for (std::size_t i = 0; i < components.size(); ++i) {
        Component& component = *components[i];
        if (component.Enabled() && component.IsStartedForEngine())
            component.Update();
        if (!object.ActiveSelf())
            return; // an Update hid its own object
    }
    const auto& children = object.Children();
    for (std::size_t i = 0; i < children.size(); ++i)
        UpdateTree(*children[i]);
}
} // namespace

void Engine::RunUpdates()
{
    // Persistent objects come first, so those of the screen see their state as of this frame.
    for (std::size_t i = 0; i < m_persistentRoots.size(); ++i)
        UpdateTree(*m_persistentRoots[i]);
    for (std::size_t i = 0; i < m_screenRoots.size(); ++i)
        UpdateTree(*m_screenRoots[i]);
}

void Engine::RunTimedCalls()
{
    const std::uint64_t phaseSequence = m_sequence;
    // The due calls are gathered before the first one runs, so a call scheduled by one of them
    // waits for the next frame even when it has no delay.
    m_dueScratch.clear();
    for (std::size_t i = 0; i < m_timedCalls.size(); ++i) {
        const TimedCall& call = m_timedCalls[i];
        if (!call.cancelled && call.sequence <= phaseSequence && call.due <= m_time)
            m_dueScratch.push_back(i);
    }
    // Earlier due times run first. The stable sort keeps calls due at the same moment in the order
    // they were added.
    std::stable_sort(m_dueScratch.begin(), m_dueScratch.end(), [this](std::size_t a, std::size_t b) {
        return m_timedCalls[a].due < m_timedCalls[b].due;
    });
    for (std::size_t index : m_dueScratch) {
        // Calls scheduled now are appended; indices stay valid, references may not.
        if (m_timedCalls[index].cancelled)
            continue;
        // The lock also keeps the owner alive while its function runs.
        auto owner = m_timedCalls[index].owner.lock();
        if (!owner || owner->m_destroyed) {
            m_timedCalls[index].cancelled = true;
            continue;
        }
        // The function runs from a local, since the list may move while it runs. A one-shot is
        // cancelled first, so HasTimedCall no longer reports it from inside its own call and the
        // function may schedule itself again.
        std::function<void()> fn;
        if (m_timedCalls[index].period < 0) {
            m_timedCalls[index].cancelled = true;
            fn = std::move(m_timedCalls[index].fn);
        } else {
            // The next time is counted from the due time, not from now, so delays do not add up.
            // With period 0.1, due 1.0 and time 1.35 it runs once and is next due at 1.1; the
            // following frames run it once each until it has caught up. A period of 0 means once a
            // frame.
            m_timedCalls[index].due += std::max(m_timedCalls[index].period, 0.0);
            fn = m_timedCalls[index].fn;
        }
        fn();
    }
    std::erase_if(m_timedCalls, [](const TimedCall& call) { return call.cancelled || call.owner.expired(); });
}

// Resumes the routines whose current wait ends in this phase. The count is taken first, because a
// routine added meanwhile has already run to its first wait in AddRoutine. The wait is read from
// the leaf promise, which is also the one resumed.
void Engine::ResumeRoutines(Routine::Wait phase)
{
    const std::size_t count = m_routines.size();
    for (std::size_t i = 0; i < count; ++i) {
        RoutineEntry* entry = m_routines[i].get();
        if (entry->stopped || !entry->handle || entry->handle.promise().done)
            continue;
        auto owner = entry->owner.lock();
        if (!owner || owner->m_destroyed) {
            entry->stopped = true;
            continue;
        }
        Routine::Promise* leaf = entry->handle.promise().leaf;
        bool due = false;
        switch (leaf->wait) {
        case Routine::Wait::FixedStep:
            // Greater, not equal: a wait that noted the present count lasts until the count has
            // risen. NextFrame compares the frame count in the same way.
            due = phase == Routine::Wait::FixedStep && m_fixedStepCount > leaf->waitFrame;
            break;
        case Routine::Wait::EndOfFrame:
            due = phase == Routine::Wait::EndOfFrame;
            break;
        case Routine::Wait::Seconds:
            due = phase == Routine::Wait::Seconds && m_time >= leaf->resumeAt;
            break;
        case Routine::Wait::NextFrame:
            due = phase == Routine::Wait::Seconds && m_frameCount > leaf->waitFrame;
            break;
        case Routine::Wait::Until:
            // The condition is asked once a frame, in the Seconds phase. An empty one counts as
            // met.
            due = phase == Routine::Wait::Seconds && (!leaf->until || leaf->until());
            break;
        default:
            break;
        }
        if (!due)
            continue;
        // The wait is cleared before resuming, because the routine sets its next one while it
        // runs. Clearing it afterwards would wipe that out.
        leaf->wait = Routine::Wait::None;
        leaf->until = nullptr;
        Routine::Handle::from_promise(*leaf).resume();
    }
}

// Erasing an entry destroys its coroutine frame, which must not happen while the routine is
// running. Stopped and finished routines therefore wait for this step, after the phases that
// resume them.
void Engine::CollectRoutines()
{
    std::erase_if(m_routines, [](const std::unique_ptr<RoutineEntry>& entry) {
        return entry->stopped || !entry->handle || entry->handle.promise().done || entry->owner.expired();
    });
}

void Engine::RunTweens()
{
    for (std::size_t i = 0; i < m_tweens.size();) {
        Tween& tween = m_tweens[i];
        // Progress from 0 to 1. A fade from 0 to 1 over 2 seconds stands at 0.25 after half a
        // second. A duration of zero or less counts as finished, which also avoids dividing by it.
        const double t = tween.duration <= 0 ? 1.0 : std::min(1.0, (m_time - tween.start) / tween.duration);
        bool alive = false;
        if (tween.kind == Tween::Kind::Opacity) {
            if (auto object = tween.object.lock(); object && !object->IsDestroyed()) {
                alive = true;
                object->SetOpacity(t >= 1.0 ? tween.toOpacity
                                            : tween.fromOpacity + (tween.toOpacity - tween.fromOpacity) * static_cast<float>(t));
            }
        } else if (auto component = tween.image.lock(); component && !component->m_destroyed) {
            alive = true;
            auto& image = static_cast<Image&>(*component);
            // At the end the target itself is stored, so rounding in the blend cannot leave the
            // colour slightly off.
            if (t >= 1.0) {
                image.color = tween.toColour;
            } else {
                const float f = static_cast<float>(t);
                const Color& a = tween.fromColour;
                const Color& b = tween.toColour;
                image.color = { a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f, a.a + (b.a - a.a) * f };
            }
        }
        // Erasing moves the next tween to position i, so i rises only when nothing was erased.
        // Tweens whose object or image is gone are dropped too.
        if (!alive || t >= 1.0)
            m_tweens.erase(m_tweens.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}

void Engine::FinishFrame()
{
    if (!m_destroyQueue.empty()) {
        // The queue is moved out, so objects queued by an OnDestroy wait for the end of the next
        // frame. An object queued twice, or already taken down with its parent, is passed over.
        auto queue = std::move(m_destroyQueue);
        m_destroyQueue.clear();
        for (auto& weak : queue)
            if (auto object = weak.lock(); object && !object->IsDestroyed())
                DestroyNow(*object);
    }
    if (!m_pendingScreen.empty()) {
        std::string name = std::move(m_pendingScreen);
        // Cleared before the build, so that a LoadScreen made by the new screen's Awake or
        // OnEnable is kept and carried out at the end of the next frame.
        m_pendingScreen.clear();
        BuildScreen(name);
    }
    std::erase_if(m_pumps, [](const Hook& hook) { return !hook.fn; });
    std::erase_if(m_fixedHooks, [](const Hook& hook) { return !hook.fn; });
}

// ---------------------------------------------------------------------------------------------
// Objects and screens

GameObject& Engine::CreateObject(std::string name)
{
    auto object = std::make_shared<GameObject>(std::move(name));
    // The list holds the owning pointer, so a new object goes down with the current screen unless
    // MarkPersistent moves its tree.
    m_screenRoots.push_back(object);
    return *object;
}

// Until FinishFrame the object stays in its tree and IsDestroyed remains false, so it may still
// get calls in this frame.
void Engine::Destroy(GameObject& object)
{
    if (!object.IsDestroyed())
        m_destroyQueue.push_back(object.weak_from_this());
}

// Persistence belongs to whole trees. The mark goes to the topmost parent, so calling this for a
// child keeps its root and siblings through screen changes as well.
void Engine::MarkPersistent(GameObject& object)
{
    GameObject* root = &object;
    while (root->Parent())
        root = root->Parent();
    if (root->m_persistent)
        return;
    root->m_persistent = true;
    for (auto it = m_screenRoots.begin(); it != m_screenRoots.end(); ++it) {
        if (it->get() == root) {
            m_persistentRoots.push_back(*it);
            m_screenRoots.erase(it);
            return;
        }
    }
}

// Takes a tree down, parents before children, without removing it from its list. OnDisable is
// called only where m_enabledCalled is set and OnDestroy only after an Awake; the destroyed flag
// keeps a second visit from repeating them.
void Engine::CallDisableAndDestroy(GameObject& object)
{
    for (std::size_t i = 0; i < object.m_components.size(); ++i) {
        auto component = object.m_components[i];
        if (component->m_destroyed)
            continue;
        if (component->m_enabledCalled) {
            component->m_enabledCalled = false;
            component->OnDisable();
        }
        // Set before OnDestroy, so AddTimedCall already refuses new calls made from there.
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
    // The list entry removed below may be the last owner, and the object's address is still needed
    // while the lists are searched.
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
    if (!HasScreen(name)) {
        GetLog().Write("\nDEVELOPER WARNING: Screen '" + name + "' is not built into the app; staying on '" + m_activeScreen + "'.");
        return;
    }
    // Of several requests in one frame the last one wins.
    m_pendingScreen = name;
}

// Takes the old screen down before the new one is built, leaving persistent roots alone.
// Components attached by the builder are held back in m_pendingAwake and woken when the whole tree
// stands, so an Awake can find objects built after its own.
void Engine::BuildScreen(const std::string& name)
{
    auto roots = std::move(m_screenRoots);
    m_screenRoots.clear();
    for (auto& root : roots)
        CallDisableAndDestroy(*root);
    roots.clear();
    m_pressed = {};

    m_activeScreen = name;
    m_building = true;
    ScreenRegistry()[name]();
    // Switched off before the Awake loop. Left on, a component attached by an Awake would be
    // queued in m_pendingAwake and stay asleep until another screen is built.
    m_building = false;

    auto pending = std::move(m_pendingAwake);
    m_pendingAwake.clear();
    for (auto& weak : pending) {
        auto component = weak.lock();
        if (!component || component->m_destroyed || component->m_awakened)
            continue;
        component->m_awakened = true;
        component->Awake();
        // Awake is called for hidden components too, OnEnable only for active ones. The flag
        // prevents a second OnEnable if one has already been recorded during Awake.
        if (component->IsActiveAndEnabled() && !component->m_enabledCalled) {
            component->m_enabledCalled = true;
            component->OnEnable();
        }
        m_pendingStart.push_back(weak);
    }
}

void Engine::OnComponentAttached(const std::shared_ptr<Component>& component)
{
    if (m_building) {
        m_pendingAwake.push_back(component);
        return;
    }
    // Outside a build the component wakes within the call that attaches it, while its Start still
    // waits for RunStarts.
    component->m_awakened = true;
    component->Awake();
    if (component->IsActiveAndEnabled() && !component->m_enabledCalled) {
        component->m_enabledCalled = true;
        component->OnEnable();
    }
    m_pendingStart.push_back(component);
}

namespace {
// Passes the change down the tree but leaves out children whose own flag is off: they were hidden
// before and stay so.
void NotifyActive(GameObject& object, bool nowActive)
{
    const auto& components = object.Components();
    for (std::size_t i = 0; i < components.size(); ++i)
        components[i]->NotifyActiveForEngine(nowActive);
    const auto& children = object.Children();
    for (std::size_t i = 0; i < children.size(); ++i)
        if (children[i]->ActiveSelf())
            NotifyActive(*children[i], nowActive);
}
} // namespace

void Engine::OnActiveChanged(GameObject& object, bool nowActive) { NotifyActive(object, nowActive); }

namespace {
// Searches depth first for an object named first and then follows rest below it. A match whose
// path leads nowhere does not end the search; its children and the remaining branches are tried
// too. With shownOnly, hidden branches are left out and the object at the end of the path must be
// shown as well.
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
    // "A/B/C" splits into "A" and "B/C". Without a slash rest is empty, and the object named first
    // is itself the result.
    const auto slash = path.find('/');
    const auto first = path.substr(0, slash);
    const auto rest = slash == std::string_view::npos ? std::string_view {} : path.substr(slash + 1);
    GameObject* found = nullptr;
    ForEachRoot([&](GameObject& root) {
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
// Tweens

void Engine::FadeIn(GameObject& object, double seconds)
{
    // The opacity is set to 0 at once, as the first tween step may come only in a later frame and
    // the object would show in full until then. An older fade is removed so that two do not write
    // the same value.
    object.SetActive(true);
    object.SetOpacity(0.0f);
    std::erase_if(m_tweens, [&](const Tween& t) { return t.kind == Tween::Kind::Opacity && t.object.lock().get() == &object; });
    Tween tween;
    tween.kind = Tween::Kind::Opacity;
    tween.object = object.weak_from_this();
    tween.fromOpacity = 0.0f;
    tween.toOpacity = 1.0f;
    tween.start = m_time;
    tween.duration = seconds;
    m_tweens.push_back(std::move(tween));
}

void Engine::FadeOut(GameObject& object, double seconds)
{
    std::erase_if(m_tweens, [&](const Tween& t) { return t.kind == Tween::Kind::Opacity && t.object.lock().get() == &object; });
    Tween tween;
    tween.kind = Tween::Kind::Opacity;
    tween.object = object.weak_from_this();
    // Starts from the present opacity, so a fade-out that cuts off a half-done fade-in goes down
    // from 0.5 without a jump. The object stays active at the end; at opacity 0, HitTestIn passes
    // over it.
    tween.fromOpacity = object.Opacity();
    tween.toOpacity = 0.0f;
    tween.start = m_time;
    tween.duration = seconds;
    m_tweens.push_back(std::move(tween));
}

void Engine::CrossFadeColor(Image& image, Color target, double seconds)
{
    // One colour tween per image: a new one replaces the old and starts from the colour reached so
    // far.
    std::erase_if(m_tweens, [&](const Tween& t) { return t.kind == Tween::Kind::Colour && t.image.lock().get() == &image; });
    Tween tween;
    tween.kind = Tween::Kind::Colour;
    tween.image = image.weak_from_this();
    tween.object = image.Object().weak_from_this();
    tween.fromColour = image.color;
    tween.toColour = target;
    tween.start = m_time;
    tween.duration = seconds;
    m_tweens.push_back(std::move(tween));
}

void Engine::StopTweens(GameObject& object)
{
    std::erase_if(m_tweens, [&](const Tween& t) { return t.object.lock().get() == &object; });
}

bool Engine::IsFading(const GameObject& object) const
{
    return std::any_of(m_tweens.begin(), m_tweens.end(), [&](const Tween& t) {
        return t.kind == Tween::Kind::Opacity && t.object.lock().get() == &object;
    });
}

// ---------------------------------------------------------------------------------------------
// Input

void Engine::QueueTouch(const Touch& touch)
{
    // Touches, clicks, text and keys share one queue, so RunInput handles them in the order they
    // came.
    InputEvent event;
    event.type = InputEvent::Type::Touch;
    event.touch = touch;
    m_inputQueue.push_back(std::move(event));
}

void Engine::QueueClick(GameObject& object)
{
    InputEvent event;
    event.type = InputEvent::Type::Click;
    event.target = object.weak_from_this();
    m_inputQueue.push_back(std::move(event));
}

void Engine::QueueText(std::string text)
{
    InputEvent event;
    event.type = InputEvent::Type::Text;
    event.text = std::move(text);
    m_inputQueue.push_back(std::move(event));
}

// There is one back action at a time, and a new one replaces it. RunInput checks the owner before
// running it, so the action falls silent once its owner is destroyed.
void Engine::SetBackAction(GameObject& owner, std::function<void()> action)
{
    m_backOwner = owner.GetRef();
    m_backAction = std::move(action);
}

void Engine::QueueKey(Key key)
{
    InputEvent event;
    event.type = InputEvent::Type::Key;
    event.key = key;
    m_inputQueue.push_back(std::move(event));
}

void Engine::SetSelectedControl(GameObject* object) { m_selected = object ? object->GetRef() : ObjectRef {}; }

namespace {
// The last match of the walk wins, so a child beats its parent and a later sibling an earlier one.
// Children are tested even when the point misses their parent's rectangle.
void HitTestIn(const GameObject& object, Vec2 point, const GameObject*& top)
{
    if (!object.ActiveSelf() || object.IsDestroyed())
        return;
    // Invisible objects (faded out) neither show nor catch touches.
    if (object.EffectiveOpacity() > 0.01f && BlocksTouches(object) && object.WorldRect().Contains(point))
        top = &object;
    for (const auto& child : object.Children())
        HitTestIn(*child, point, top);
}
} // namespace

GameObject* Engine::HitTest(Vec2 point) const
{
    // A covering panel that belongs to no control ends up as top and gives null, which is how it
    // shields the buttons beneath it.
    const GameObject* top = nullptr;
    ForEachRoot([&](GameObject& root) { HitTestIn(root, point, top); });
    // A picture or label inside a control counts as the control.
    for (const GameObject* at = top; at; at = at->Parent())
        if (IsControl(*at))
            return const_cast<GameObject*>(at);
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Hooks and notifications

HookHandle Engine::AddPump(std::function<void()> pump)
{
    // Both hook lists draw their ids from one counter, so HasHook and RemoveHook can search them
    // by id alone. The handle also carries the generation, which ties it to this engine.
    m_pumps.push_back({ m_nextHookId, std::move(pump) });
    return HookHandle(m_generation, m_nextHookId++);
}

HookHandle Engine::AddFixedStepHook(std::function<void()> hook)
{
    m_fixedHooks.push_back({ m_nextHookId, std::move(hook) });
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

// Only empties the slot, since a loop over the hooks may be standing on it; FinishFrame erases
// empty slots. An unknown id changes nothing.
void Engine::RemoveHook(HookId id)
{
    for (auto* list : { &m_pumps, &m_fixedHooks })
        for (auto& hook : *list)
            if (hook.id == id)
                hook.fn = nullptr;
}

namespace {
// Each component is tested when its turn comes, so one that an earlier callback has disabled is
// left out.
template <class Fn>
void ForEachLiveComponent(GameObject& object, Fn&& fn)
{
    if (!object.ActiveSelf() || object.IsDestroyed())
        return;
    const auto& components = object.Components();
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

void Engine::NotifyQuit()
{
    ForEachRoot([&](GameObject& root) { ForEachLiveComponent(root, [&](Component& c) { c.OnApplicationQuit(); }); });
}

// ---------------------------------------------------------------------------------------------
// Timed calls and routines of components

void Engine::AddTimedCall(Component& owner, const std::string& name, double delay, double period,
                          std::function<void()> fn)
{
    if (owner.m_destroyed)
        return;
    TimedCall call;
    call.owner = owner.weak_from_this();
    call.ownerKey = &owner;
    call.name = name;
    // A negative delay counts as none. A call added without delay from an Update still runs in the
    // same frame, because RunTimedCalls follows RunUpdates.
    call.due = m_time + std::max(delay, 0.0);
    call.period = period;
    call.fn = std::move(fn);
    call.sequence = ++m_sequence;
    m_timedCalls.push_back(std::move(call));
}

// A null name cancels the owner's calls whatever they are called.
void Engine::CancelTimedCalls(const Component& owner, const std::string* name)
{
    for (auto& call : m_timedCalls)
        if (call.ownerKey == &owner && (!name || call.name == *name))
            call.cancelled = true;
}

bool Engine::HasTimedCall(const Component& owner, const std::string& name) const
{
    return std::any_of(m_timedCalls.begin(), m_timedCalls.end(), [&](const TimedCall& call) {
        return !call.cancelled && call.ownerKey == &owner && call.name == name && !call.owner.expired();
    });
}

void Engine::AddRoutine(Component& owner, const std::string& name, Routine::Handle handle)
{
    auto entry = std::make_unique<RoutineEntry>();
    entry->owner = owner.weak_from_this();
    entry->ownerKey = &owner;
    entry->name = name;
    entry->handle = handle;
    // The entry is listed before the first resume, so the routine can already be found or stopped
    // by name while it runs.
    RoutineEntry* raw = entry.get();
    m_routines.push_back(std::move(entry));
    // A routine runs at once up to its first wait.
    raw->handle.resume();
}

// Takes effect at the next wait: a routine that stops itself runs on until it suspends and is then
// not resumed.
void Engine::StopRoutines(const Component& owner, const std::string* name)
{
    for (auto& entry : m_routines)
        if (entry->ownerKey == &owner && (!name || entry->name == *name))
            entry->stopped = true;
}

// A finished or stopped routine no longer counts, even while its entry still waits for
// CollectRoutines.
bool Engine::HasRoutine(const Component& owner, const std::string& name) const
{
    return std::any_of(m_routines.begin(), m_routines.end(), [&](const std::unique_ptr<RoutineEntry>& entry) {
        return !entry->stopped && entry->ownerKey == &owner && entry->name == name && entry->handle &&
               !entry->handle.promise().done;
    });
}

} // namespace velquin::platform
