// Pieces the account screens share: a labelled text field, a labelled toggle, a link-styled
// button, the header with the product's mark, and the two ways every builder binds a widget
// (its localized text key, its click handler). Builders only create and style objects.
#pragma once

#include <functional>
#include <string>

#include "localization/LocalizedText.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Widgets.h"

namespace velquin::account_widgets {

/// Minimum height of anything a finger presses, in canvas pixels.
constexpr float kTouchHeight = 140;

/// Looks `key` up whenever the widget is enabled (on a first screen the store loads its texts
/// after the screen is built).
template <class Widget>
Widget& Localize(Widget& widget, const std::string& key)
{
    widget.Object().template AddComponent<LocalizedText>(key);
    return widget;
}

/// An action that calls `method` of `target` while it lives.
template <class T>
std::function<void()> Call(const platform::Ref<T>& target, void (T::*method)())
{
    return [target, method] {
        if (T* t = target.Get())
            (t->*method)();
    };
}

/// Gives `button` a click action named after the handler it calls.
platform::Button& Bind(platform::Button& button, const std::string& handler, std::function<void()> action);

/// A caption ("<name>Label") above a text field `name` of `width`; the field's centre is at `y`.
platform::TextInput& AddTextField(platform::GameObject& parent, const std::string& name, const std::string& captionKey,
                                  const std::string& caption, const std::string& placeholder, float y,
                                  float width = 880);
/// A toggle `name` with its caption to the right, the whole row `width` wide at `y`.
platform::Toggle& AddToggleRow(platform::GameObject& parent, const std::string& name, const std::string& captionKey,
                               const std::string& caption, float y, float width = 880);
/// A borderless button `name` whose caption is coloured as a link.
platform::Button& AddLinkButton(platform::GameObject& parent, const std::string& name, const std::string& textKey,
                                const std::string& text, platform::Vec2 position, platform::Vec2 size);
/// The product's mark and name along the top of the screen.
void AddBrandHeader(platform::GameObject& canvas);

} // namespace velquin::account_widgets
