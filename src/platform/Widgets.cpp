/*
 * Carries out what the controls do when pressed, changed or laid out. TextInput, Toggle and Slider
 * share a pattern: stop if the value is unchanged, store it, then call onValueChanged, so a
 * handler finds the new value in place and a repeated value stays silent. The label helpers do
 * nothing when their reference or label is absent.
 */
#include "platform/Widgets.h"

#include <algorithm>
#include <cmath>

#include "platform/Engine.h"
#include "platform/GameObject.h"

namespace velquin::platform {

void ClickActions::Invoke() const
{
    // Works on a copy, so an action may change m_actions without upsetting the loop.
    const auto actions = m_actions;
    for (const auto& [name, action] : actions)
        if (action)
            action();
}

bool Button::Click()
{
    if (!interactable || !IsActiveAndEnabled())
        return false;
    Engine::Get().SetSelectedControl(&Object());
    onClick.Invoke();
    return true;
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
        // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted. With
        // maxLength 2, "aéb" is cut before the b, at byte 3.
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
    // std::clamp needs its lower bound first, so the ends are sorted: in a range from 10 to 0, a
    // value of 12 becomes 10.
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
    // With height 200, offset 0, spacing 10 and children 40 high, the first two land at y 80 and
    // 30. Inactive children take no room.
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
