// The engine's input routing: queued touches, clicks, text and keys go, in the input phase, to
// the topmost shown control under the finger, to the clicked control or to the focused one.
// What a control does with them is the control's own (Widgets.cpp).
#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/engine/Control.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EngineRecords.h"
#include "platform/engine/Scrollable.h"
#include "platform/engine/Widgets.h"

namespace velquin::platform {

namespace {
// RunInput empties and refills this one list, and Input::Touches hands out a reference to it, so
// what a caller reads stays as it is only until the next RunInput or ResetInput. Copy it to keep
// it longer.
std::vector<Touch>& FrameTouches()
{
    static std::vector<Touch> s_touches;
    return s_touches;
}

// Fingers that are down, with their last position: a finger without an event in a frame is
// published as resting (Stationary), as a phone reports it.
std::vector<Touch>& HeldTouches()
{
    static std::vector<Touch> s_held;
    return s_held;
}

// The starting value must match the one ResetInput writes back, or a reset engine would begin
// differently from a fresh process.
Vec3& Acceleration()
{
    static Vec3 s_acceleration { 0, -1, 0 };
    return s_acceleration;
}

Control* ControlOf(const GameObject& object) { return object.GetComponent<Control>(); }

/// The shown scrollables, parents before their children.
template <class Fn>
void ForEachScrollable(const Engine& engine, Fn&& fn)
{
    std::function<void(GameObject&)> visit = [&](GameObject& object) {
        // An inactive object hides its whole subtree, so its children are skipped too. A merely
        // disabled Scrollable is passed over alone, and the walk still goes on into its children.
        if (!object.ActiveSelf() || object.IsDestroyed())
            return;
        if (auto* scrollable = object.GetComponent<Scrollable>(); scrollable && scrollable->Enabled())
            fn(*scrollable);
        for (const auto& child : object.Children())
            visit(*child);
    };
    engine.ForEachRoot([&](GameObject& root) { visit(root); });
}

/// The scrollables that hold `object`, innermost first.
std::vector<Scrollable*> ScrollablesHolding(GameObject& object)
{
    // The climb starts at the parent, so a scrollable is not counted as holding itself. MoveFocus
    // and ScrollByKey rely on the innermost-first order.
    std::vector<Scrollable*> holding;
    for (GameObject* at = object.Parent(); at; at = at->Parent())
        if (auto* scrollable = at->GetComponent<Scrollable>(); scrollable && scrollable->Enabled())
            holding.push_back(scrollable);
    return holding;
}

// A panel or image stops a touch only with its flag set and while enabled. For a control its mere
// presence is enough, so a disabled one still shields what lies behind it.
bool BlocksTouches(const GameObject& object)
{
    if (const auto* panel = object.GetComponent<Panel>(); panel && panel->blocksTouches && panel->Enabled())
        return true;
    if (const auto* image = object.GetComponent<Image>(); image && image->blocksTouches && image->Enabled())
        return true;
    return ControlOf(object) != nullptr;
}
} // namespace

const std::vector<Touch>& Input::Touches() { return FrameTouches(); }
Vec3 Input::Acceleration() { return platform::Acceleration(); }
void Input::SetAcceleration(Vec3 acceleration) { platform::Acceleration() = acceleration; }

// These values are function statics and not members of an Engine, so without this they would carry
// over into the next engine. Events still waiting in m_inputQueue are left alone.
void Engine::ResetInput()
{
    FrameTouches().clear();
    HeldTouches().clear();
    platform::Acceleration() = { 0, -1, 0 };
}

void Engine::RunInput()
{
    // Swapping takes the whole batch out first. An event queued by a handler below lands in the
    // emptied m_inputQueue and waits for the next call, so the loops never walk a vector that is
    // growing.
    m_inputScratch.clear();
    std::swap(m_inputScratch, m_inputQueue);
    auto& touches = FrameTouches();
    touches.clear();
    // All touches are published before any event is routed, so a handler that reads Input::Touches
    // sees the complete set for the frame and not just those routed so far.
    for (const auto& event : m_inputScratch)
        if (event.type == InputEvent::Type::Touch)
            touches.push_back(event.touch);
    auto& held = HeldTouches();
    for (const Touch& finger : held)
        if (std::none_of(touches.begin(), touches.end(), [&](const Touch& t) { return t.id == finger.id; }))
            touches.push_back({ finger.id, finger.position, TouchPhase::Stationary });
    // Brings the held list up to date for the next frame. A finger that begins in frame 1 is added
    // here, is published as Stationary in frame 2 if it sends nothing, and is removed when it ends
    // in frame 3, so frame 4 no longer shows it.
    for (const Touch& touch : touches) {
        auto it = std::find_if(held.begin(), held.end(), [&](const Touch& t) { return t.id == touch.id; });
        if (touch.phase == TouchPhase::Ended || touch.phase == TouchPhase::Canceled) {
            if (it != held.end())
                held.erase(it);
        } else if (it != held.end()) {
            it->position = touch.position;
        } else {
            held.push_back(touch);
        }
    }

    // Events run in the order they were queued, whatever their type. The resting touches added
    // above exist only in the published list and are not routed.
    for (auto& event : m_inputScratch) {
        switch (event.type) {
        case InputEvent::Type::Touch:
            RouteTouch(event.touch);
            break;
        case InputEvent::Type::Click:
            // The target may have died or been hidden since the click was queued, in which case
            // the click is dropped. There is no hit test here, so a covered control can still be
            // clicked this way, and the empty point tells it that no finger position exists.
            if (auto target = event.target.lock(); target && !target->IsDestroyed() && target->ActiveInHierarchy())
                Activate(*target, std::nullopt);
            break;
        case InputEvent::Type::Text:
            if (Control* focused = FocusedControl())
                focused->OnText(event.text);
            break;
        case InputEvent::Type::Key:
            if (event.key == Key::Back) {
                // Back takes the focus away even when no back action is set or its owner is gone.
                m_focused = {};
                if (GameObject* owner = m_backOwner.Get(); owner && !owner->IsDestroyed() && m_backAction) {
                    const auto action = m_backAction; // may set another
                    action();
                }
                break;
            }
            if (event.key == Key::Tab || event.key == Key::BackTab) {
                MoveFocus(event.key == Key::Tab ? 1 : -1);
                break;
            }
            // A focused control that claims the key gets it first. Otherwise scrolling is tried,
            // and only if nothing scrolled does the key fall back to the focused control. Enter,
            // for example, is no scrolling key, so ScrollByKey returns false and the focused
            // control receives it.
            if (Control* focused = FocusedControl(); focused && focused->TakesKey(event.key))
                focused->OnKey(event.key);
            else if (!ScrollByKey(event.key) && focused)
                focused->OnKey(event.key);
            break;
        case InputEvent::Type::Wheel:
            RouteWheel(event.touch.position, event.notches);
            break;
        }
    }
    m_inputScratch.clear();
}

void Engine::RouteTouch(const Touch& touch)
{
    auto followsFinger = [](const GameObject* object) {
        const Control* control = object ? ControlOf(*object) : nullptr;
        return control && control->FollowsFinger();
    };
    // Controls that follow the finger are activated at once on Began and again on each Moved, even
    // after the finger has left their rectangle, because the moves go to m_pressed and not to what
    // lies under the finger. Other controls wait for the release.
    if (touch.phase == TouchPhase::Began) {
        GameObject* hit = HitTest(touch.position);
        m_pressed = hit ? hit->GetRef() : ObjectRef {};
        if (followsFinger(hit))
            Activate(*hit, touch.position);
    } else if (touch.phase == TouchPhase::Moved) {
        if (GameObject* pressed = m_pressed.Get(); followsFinger(pressed))
            Activate(*pressed, touch.position);
    } else if (touch.phase == TouchPhase::Ended) {
        GameObject* hit = HitTest(touch.position);
        GameObject* pressed = m_pressed.Get();
        m_pressed = {};
        // A press on A released on A activates A. Released on another control B it does nothing
        // and the focus stays, and released where no control is hit it clears the focus.
        if (hit && hit == pressed && !followsFinger(hit))
            Activate(*hit, touch.position);
        else if (!hit)
            m_focused = {};
    }
}

void Engine::Activate(GameObject& object, std::optional<Vec2> point)
{
    Control* control = ControlOf(object);
    if (!control)
        return;
    // The control itself decides what its activation does to the focus, through the value it
    // returns.
    switch (control->Activate(point)) {
    case Control::Focus::Drop:
        m_focused = {};
        break;
    case Control::Focus::Take:
        m_focused = object.GetRef();
        break;
    case Control::Focus::Keep:
        break;
    }
}

std::vector<GameObject*> Engine::FocusOrder() const
{
    // Every field, button and toggle a finger could work now: shown, usable and not covered.
    std::vector<GameObject*> controls;
    std::function<void(GameObject&)> collect = [&](GameObject& object) {
        if (!object.ActiveSelf() || object.IsDestroyed())
            return;
        // The hit test at the control's centre must return this very object, so a control whose
        // middle is covered is left out even if its edges show.
        if (Control* control = ControlOf(object); control && !control->FollowsFinger() && control->interactable &&
                                                  control->IsActiveAndEnabled() &&
                                                  HitTest(object.WorldRect().centre) == &object)
            controls.push_back(&object);
        for (const auto& child : object.Children())
            collect(*child);
    };
    ForEachRoot([&](GameObject& root) { collect(root); });
    // Reading order: rows from the top (controls whose middles are within half a control's
    // height share a row), left to right within a row.
    std::stable_sort(controls.begin(), controls.end(), [](GameObject* a, GameObject* b) {
        const Rect ra = a->WorldRect(), rb = b->WorldRect();
        const float tolerance = std::min(ra.size.y, rb.size.y) / 2;
        // Larger y is higher up. With heights 40 and 20 the tolerance is 10, so centres at y 100
        // and 92 share a row and x decides, while 100 and 85 do not and the one at 100 comes
        // first.
        if (std::fabs(ra.centre.y - rb.centre.y) > tolerance)
            return ra.centre.y > rb.centre.y;
        return ra.centre.x < rb.centre.x;
    });
    return controls;
}

void Engine::MoveFocus(int step)
{
    GameObject* focused = m_focused.Get();
    GameObject* next = nullptr;
    // Within a list, on to its next row even when that is scrolled out of sight.
    if (focused && !focused->IsDestroyed())
        for (Scrollable* list : ScrollablesHolding(*focused))
            if ((next = list->FocusStep(focused, step)))
                break;
    if (!next) {
        const auto order = FocusOrder();
        // With nothing to go to, the focus stays where it was.
        if (order.empty())
            return;
        // Without a current place in the order, going forward starts at the first control and
        // going back at the last. Otherwise it wraps: with 5 controls, index 4 and step 1 give 10
        // % 5 = 0, and index 0 and step -1 give 4 % 5 = 4. Adding the size keeps the left side
        // from going negative, which % would pass on.
        const auto at = std::find(order.begin(), order.end(), focused);
        std::ptrdiff_t index;
        if (at == order.end())
            index = step > 0 ? 0 : static_cast<std::ptrdiff_t>(order.size()) - 1;
        else
            index = ((at - order.begin()) + step + static_cast<std::ptrdiff_t>(order.size())) %
                    static_cast<std::ptrdiff_t>(order.size());
        next = order[static_cast<std::size_t>(index)];
        // Coming into a list: at its first row going forward, at its last going back.
        const auto before = focused && !focused->IsDestroyed() ? ScrollablesHolding(*focused) : std::vector<Scrollable*> {};
        // Only lists that did not already hold the old focus count as entered, so moving between
        // controls of one list does not jump to its end.
        for (Scrollable* list : ScrollablesHolding(*next))
            if (std::find(before.begin(), before.end(), list) == before.end())
                if (GameObject* entry = list->FocusStep(nullptr, step)) {
                    next = entry;
                    break;
                }
    }
    m_focused = next->GetRef();
    // Each scrollable that holds it, the innermost first, so that the outer ones see where the
    // inner ones put it.
    for (Scrollable* scrollable : ScrollablesHolding(*next))
        scrollable->Reveal(next->WorldRect());
}

void Engine::RouteWheel(Vec2 at, float notches)
{
    const float by = -notches * kScrollLine;
    Scrollable* target = nullptr;
    // The last one there in tree order is the innermost (or the one in front).
    ForEachScrollable(*this, [&](Scrollable& scrollable) {
        // A list that cannot move further this way is passed over, so a wheel turn at the end of
        // an inner list moves the outer one. Positive notches give a negative distance, towards
        // the start.
        if (scrollable.Viewport().Contains(at) && scrollable.CanScroll(by))
            target = &scrollable;
    });
    if (target)
        target->ScrollBy(by);
}

// Returns true only if something was scrolled. On false, RunInput offers the key to the focused
// control instead.
bool Engine::ScrollByKey(Key key)
{
    if (key != Key::Up && key != Key::Down && key != Key::PageUp && key != Key::PageDown && key != Key::Home &&
        key != Key::End)
        return false;
    const float direction = key == Key::Up || key == Key::PageUp || key == Key::Home ? -1.0f : 1.0f;
    // The one that holds the focus, else the first (outermost) that can move so.
    Scrollable* target = nullptr;
    if (GameObject* focused = m_focused.Get(); focused && !focused->IsDestroyed())
        for (Scrollable* scrollable : ScrollablesHolding(*focused))
            if (scrollable->CanScroll(direction)) {
                target = scrollable;
                break;
            }
    if (!target)
        ForEachScrollable(*this, [&](Scrollable& scrollable) {
            // The first match is kept here, whereas RouteWheel lets later ones overwrite it.
            if (!target && scrollable.CanScroll(direction))
                target = &scrollable;
        });
    if (!target)
        return false;
    switch (key) {
    case Key::Home:
        target->ScrollTo(0);
        break;
    case Key::End:
        target->ScrollTo(target->ScrollRange());
        break;
    // The lower bound matters for a low viewport: at 1.5 lines high, a page less a line would be
    // half a line, so a whole line is scrolled instead.
    case Key::PageUp:
    case Key::PageDown:
        // A page less a line, so that the line last seen stays in sight.
        target->ScrollBy(direction * std::max(kScrollLine, target->Viewport().size.y - kScrollLine));
        break;
    default:
        target->ScrollBy(direction * kScrollLine);
        break;
    }
    return true;
}

bool Engine::Scrolls() const
{
    bool any = false;
    // A range of half a unit or less counts as nothing to scroll.
    ForEachScrollable(*this, [&](Scrollable& scrollable) { any = any || scrollable.ScrollRange() > 0.5f; });
    return any;
}

// Hiding the focused object does not clear m_focused. It gets no text or keys while inactive, and
// has the focus again if it is shown before the focus moves.
Control* Engine::FocusedControl() const
{
    GameObject* focused = m_focused.Get();
    return focused && focused->ActiveInHierarchy() ? ControlOf(*focused) : nullptr;
}

// Like the other Queue methods, this only records the event; nothing reacts until RunInput. The
// type decides which of the event's fields are read.
void Engine::QueueTouch(const Touch& touch)
{
    InputEvent event;
    event.type = InputEvent::Type::Touch;
    event.touch = touch;
    m_inputQueue.push_back(std::move(event));
}

void Engine::QueueClick(GameObject& object)
{
    InputEvent event;
    event.type = InputEvent::Type::Click;
    // The weak pointer keeps a queued click from holding its object alive.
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

// There is a single slot, so a new action replaces the one before. RunInput calls it only while
// the owner exists and is not destroyed.
void Engine::SetBackAction(GameObject& owner, std::function<void()> action)
{
    m_backOwner = owner.GetRef();
    m_backAction = std::move(action);
}

void Engine::QueueWheel(Vec2 at, float notches)
{
    InputEvent event;
    event.type = InputEvent::Type::Wheel;
    event.touch.position = at;
    event.notches = notches;
    m_inputQueue.push_back(std::move(event));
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
// Each match overwrites the one before, so a child wins over its parent and a later sibling over
// an earlier one. Children are tested even where the point is outside the parent's rectangle.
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
    // Only the topmost blocker is followed upwards. If a blocking panel lies over a button that is
    // not its ancestor, the climb from the panel finds no control and the result is null, so the
    // button behind is not reached.
    const GameObject* top = nullptr;
    ForEachRoot([&](GameObject& root) { HitTestIn(root, point, top); });
    // A picture or label inside a control counts as the control.
    for (const GameObject* at = top; at; at = at->Parent())
        if (ControlOf(*at))
            return const_cast<GameObject*>(at);
    return nullptr;
}

} // namespace velquin::platform
