/*
 * Reduces the fields that decide how objects look to one 64-bit number, so that two moments can be
 * compared without keeping a copy of the tree. SceneSignature walks down from the roots and feeds
 * the active objects into a single Hasher; ObjectSignature takes one object without its children.
 * Each value is mixed into the running hash, so the order of the calls is part of the result.
 */
#include "host/SceneSignature.h"

#include <cmath>
#include <cstring>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Widgets.h"

namespace velquin::host {

namespace {

using platform::GameObject;

// FNV-1a over the bytes of each field.
class Hasher {
public:
    void Bytes(const void* data, std::size_t size)
    {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i)
            m_hash = (m_hash ^ p[i]) * 0x100000001b3ull;
    }
    template <class T>
    void Value(const T& value)
    {
        // The raw bytes are hashed, so a type that owns memory, such as a string, would contribute
        // its pointers instead of its contents.
        static_assert(std::is_trivially_copyable_v<T>);
        Bytes(&value, sizeof value);
    }
    void Text(const std::string& text)
    {
        // The length goes first to keep neighbouring texts apart: "ab" then "c" would otherwise
        // hash like "a" then "bc".
        Value(text.size());
        Bytes(text.data(), text.size());
    }
    void Colour(const platform::Color& c)
    {
        Value(c.r);
        Value(c.g);
        Value(c.b);
        Value(c.a);
    }
    std::uint64_t Result() const { return m_hash; }

private:
    std::uint64_t m_hash { 0xcbf29ce484222325ull };
};

// Null for a disabled component as well as an absent one, so switching a widget off drops its
// fields from the hash.
template <class T>
const T* Shown(const GameObject& object)
{
    const auto* component = object.GetComponent<T>();
    return component && component->Enabled() ? component : nullptr;
}

void HashControl(Hasher& h, const GameObject& object)
{
    // A control that is not interactable is drawn in greys.
    for (const auto& component : object.Components())
        if (const auto* control = dynamic_cast<const platform::Control*>(component.get())) {
            h.Value(control->Enabled());
            h.Value(control->interactable);
        }
}

// The fields of `object` itself that change its pixels, its children left out.
void HashOwnFields(Hasher& h, const GameObject& object)
{
    // The address tells apart two objects with equal fields, and makes signatures comparable only
    // within one run of the program.
    h.Value(&object);
    h.Value(object.Opacity());
    const auto& layout = object.GetLayout();
    h.Value(layout.position);
    h.Value(layout.size);
    h.Value(layout.scale);
    h.Value(layout.rotation);
    if (const auto* panel = Shown<platform::Panel>(object)) {
        h.Value('P');
        h.Colour(panel->background);
        h.Value(panel->cornerRadius);
        h.Colour(panel->border);
        h.Value(panel->borderWidth);
    }
    if (const auto* image = Shown<platform::Image>(object)) {
        h.Value('I');
        // Only the sprite's name counts here; new pixels under the same name leave the signature
        // as it was.
        h.Text(image->sprite);
        h.Colour(image->color);
        h.Value(image->preserveAspect);
    }
    if (const auto* label = Shown<platform::Label>(object)) {
        h.Value('L');
        h.Text(label->text);
        h.Value(label->fontSize);
        h.Colour(label->color);
        h.Value(label->align);
        h.Value(label->bold);
        h.Value(label->wrap);
        h.Value(label->ellipsis);
    }
    if (const auto* input = Shown<platform::TextInput>(object)) {
        h.Value('T');
        h.Text(input->text);
        h.Text(input->placeholder);
        h.Value(input->masked);
        h.Value(input->fontSize);
        h.Value(input->Caret());
        h.Value(input->firstShownLine);
    }
    if (const auto* button = Shown<platform::Button>(object); button && button->busy) {
        // Its spinner turns: a new picture every sixteenth of a second.
        h.Value('B');
        // At 2.05 s this is floor(32.8) = 32 and at 2.07 s floor(33.12) = 33, so the signature
        // holds still between steps.
        h.Value(static_cast<long>(std::floor(platform::Engine::Get().Time() * 16)));
    }
    if (const auto* toggle = Shown<platform::Toggle>(object)) {
        h.Value('O');
        h.Value(toggle->isOn);
    }
    if (const auto* slider = Shown<platform::Slider>(object)) {
        h.Value('S');
        h.Value(slider->minValue);
        h.Value(slider->maxValue);
        h.Value(slider->value);
    }
    HashControl(h, object);
}

void HashObject(Hasher& h, const GameObject& object)
{
    // The same objects the renderer skips.
    if (!object.ActiveSelf() || object.IsDestroyed())
        return;
    HashOwnFields(h, object);
    // The count records the tree's shape: a chain of three objects gives 1, 1, 0, a parent with
    // two children 2, 0, 0.
    h.Value(object.ChildCount());
    for (const auto& child : object.Children())
        HashObject(h, *child);
}

} // namespace

// Leaves out what comes from elsewhere, such as the ancestors' opacity and rotation or which field
// has the focus.
std::uint64_t ObjectSignature(const platform::GameObject& object)
{
    Hasher h;
    HashOwnFields(h, object);
    return h.Result();
}

std::uint64_t SceneSignature(const platform::Engine& engine, int width, int height)
{
    Hasher h;
    h.Value(width);
    h.Value(height);
    const GameObject* focused = engine.FocusedInput().Get();
    h.Value(focused);
    // The focused field's caret blinks every half second.
    if (focused)
        h.Value(std::fmod(engine.Time(), 1.0) < 0.5);
    engine.ForEachRoot([&](const GameObject& root) { HashObject(h, root); });
    return h.Result();
}

} // namespace velquin::host
