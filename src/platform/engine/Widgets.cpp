#include "platform/engine/Widgets.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"

namespace velquin::platform {

void ClickActions::Invoke() const
{
    const auto actions = m_actions;
    for (const auto& [name, action] : actions)
        if (action)
            action();
}

bool Button::Click()
{
    if (!Usable())
        return false;
    Select();
    onClick.Invoke();
    return true;
}

Control::Focus Button::Activate(std::optional<Vec2> /*point*/)
{
    Click();
    return Focus::Drop;
}

Control::Focus Toggle::Activate(std::optional<Vec2> /*point*/)
{
    if (Usable()) {
        Select();
        Set(!isOn);
    }
    return Focus::Drop;
}

Control::Focus Slider::Activate(std::optional<Vec2> point)
{
    if (!Usable() || !point)
        return Focus::Drop;
    Select();
    const Rect rect = Object().WorldRect();
    const float t = rect.size.x > 0 ? (point->x - (rect.centre.x - rect.size.x / 2)) / rect.size.x : 0;
    SetFromFraction(std::clamp(t, 0.0f, 1.0f));
    return Focus::Drop;
}

namespace {
// Removes one UTF-8 character from the end.
void PopUtf8(std::string& text)
{
    while (!text.empty()) {
        const auto c = static_cast<unsigned char>(text.back());
        text.pop_back();
        if ((c & 0xC0) != 0x80)
            break;
    }
}

std::size_t Utf8Length(const std::string& text)
{
    std::size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80)
            ++n;
    return n;
}
} // namespace

Control::Focus TextInput::Activate(std::optional<Vec2> /*point*/)
{
    if (!Usable())
        return Focus::Keep;
    Select();
    return Focus::Take;
}

void TextInput::OnText(const std::string& typed)
{
    if (!interactable)
        return;
    std::string value = text;
    for (std::size_t i = 0; i < typed.size();) {
        // Copy one UTF-8 character at a time, up to the length limit.
        std::size_t len = 1;
        const auto c = static_cast<unsigned char>(typed[i]);
        if (c >= 0xF0)
            len = 4;
        else if (c >= 0xE0)
            len = 3;
        else if (c >= 0xC0)
            len = 2;
        if (static_cast<int>(Utf8Length(value)) >= maxLength)
            break;
        value += typed.substr(i, len);
        i += len;
    }
    SetText(std::move(value));
}

void TextInput::OnKey(Key key)
{
    if (!interactable)
        return;
    if (key == Key::Backspace) {
        std::string value = text;
        PopUtf8(value);
        SetText(std::move(value));
    } else if (onEndEdit) {
        onEndEdit(text);
    }
}

void ImageChooser::Choose(int k)
{
    if (k < 0 || k >= static_cast<int>(images.size()))
        return;
    index = k;
    if (auto* image = Object().GetComponent<Image>())
        image->sprite = images[static_cast<std::size_t>(k)];
}

void TextInput::SetText(std::string value)
{
    // Cut to maxLength characters, not bytes.
    std::size_t chars = 0;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if ((static_cast<unsigned char>(value[i]) & 0xC0) != 0x80) {
            if (static_cast<int>(chars) == maxLength) {
                value.resize(i);
                break;
            }
            ++chars;
        }
    }
    if (value == text)
        return;
    text = std::move(value);
    if (onValueChanged)
        onValueChanged(text);
}

std::string TextInput::DisplayText() const
{
    if (text.empty())
        return placeholder;
    if (!masked)
        return text;
    std::string dots;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80)
            dots += "\xE2\x80\xA2"; // U+2022 BULLET
    return dots;
}

void Toggle::Set(bool on)
{
    if (on == isOn)
        return;
    isOn = on;
    if (onValueChanged)
        onValueChanged(isOn);
}

void Slider::SetValue(float v)
{
    v = std::clamp(v, std::min(minValue, maxValue), std::max(minValue, maxValue));
    if (wholeNumbers)
        v = std::round(v);
    if (v == value)
        return;
    value = v;
    if (onValueChanged)
        onValueChanged(value);
}

void ScrollList::Arrange()
{
    const Layout& own = Object().GetLayout();
    float top = own.size.y / 2 + offset;
    for (const auto& child : Object().Children()) {
        if (!child->ActiveSelf())
            continue;
        Layout& layout = child->GetLayout();
        layout.position.y = top - layout.size.y / 2;
        top -= layout.size.y + spacing;
    }
}

void SetLabelText(const ObjectRef& object, const std::string& text)
{
    if (GameObject* target = object.Get())
        if (auto* label = target->GetComponentInChildren<Label>())
            label->SetText(text);
}

void SetLabelText(const Ref<Label>& label, const std::string& text)
{
    if (Label* target = label.Get())
        target->SetText(text);
}

} // namespace velquin::platform
