#include "screens/AccountWidgets.h"

#include "screens/Theme.h"

namespace velquin::account_widgets {

using platform::GameObject;
using platform::TextAlign;

platform::Button& Bind(platform::Button& button, const std::string& handler, std::function<void()> action)
{
    button.onClick.Add(handler, std::move(action));
    return button;
}

platform::TextInput& AddTextField(GameObject& parent, const std::string& name, const std::string& captionKey,
                                  const std::string& caption, const std::string& placeholder, float y, float width)
{
    Localize(Theme::AddLabel(parent, name + "Label", caption, { 0, y + kTouchHeight / 2 + 36 }, { width, 56 },
                             Theme::CaptionSize, Theme::Text, TextAlign::Left, true),
             captionKey);
    GameObject& field = Theme::Place(parent, name, { 0, y }, { width, kTouchHeight });
    auto& input = field.AddComponent<platform::TextInput>();
    input.placeholder = placeholder;
    input.fontSize = Theme::BodySize + 4;
    return input;
}

platform::Toggle& AddToggleRow(GameObject& parent, const std::string& name, const std::string& captionKey,
                               const std::string& caption, float y, float width)
{
    const float toggleWidth = 140;
    GameObject& object = Theme::Place(parent, name, { -width / 2 + toggleWidth / 2, y }, { toggleWidth, kTouchHeight });
    auto& toggle = object.AddComponent<platform::Toggle>();
    const float labelWidth = width - toggleWidth - 20;
    Localize(Theme::AddLabel(parent, name + "Label", caption, { width / 2 - labelWidth / 2, y },
                             { labelWidth, kTouchHeight }, Theme::BodySize, Theme::Text, TextAlign::Left),
             captionKey);
    return toggle;
}

platform::Button& AddLinkButton(GameObject& parent, const std::string& name, const std::string& textKey,
                                const std::string& text, platform::Vec2 position, platform::Vec2 size)
{
    GameObject& object = Theme::Place(parent, name, position, size);
    // A clear, quiet surface so that the finger's whole target is one.
    object.AddComponent<platform::Panel>(Theme::Background, Theme::ButtonRadius);
    auto& button = object.AddComponent<platform::Button>();
    Localize(Theme::AddLabel(object, "Text", text, {}, { size.x - 32, size.y }, Theme::BodySize, Theme::Primary,
                             TextAlign::Center, true),
             textKey);
    return button;
}

void AddBrandHeader(GameObject& canvas)
{
    Theme::Place(canvas, "Logo", { -540 + Theme::Margin + 44, 830 }, { 88, 88 })
        .AddComponent<platform::Image>("common/velquin_logo");
    Theme::AddLabel(canvas, "AppName", "Velquin", { -540 + Theme::Margin + 112 + 200, 830 }, { 400, 70 }, 46,
                    Theme::PrimaryDark, TextAlign::Left, true);
}

} // namespace velquin::account_widgets
