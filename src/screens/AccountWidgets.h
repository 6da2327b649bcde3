// Pieces the account screens share, built with the screen kit: a labelled text field, a
// labelled toggle, and the header with the product's mark. Builders only create and style
// objects; names, bindings and components stay with the screen's builder.
#pragma once

#include <string>

#include "platform/engine/GameObject.h"
#include "platform/engine/Widgets.h"
#include "screens/ScreenKit.h"

namespace velquin::account_widgets {

/// Minimum height of anything a finger presses, in canvas pixels.
constexpr float kTouchHeight = kit::kTouchTarget;

struct TextFieldDef {
    std::string name {};    ///< the field; its caption is "<name>Label"
    std::string caption {}; ///< above the field
    std::string key {};     ///< the caption's localized text key
    float y { 0 };          ///< the field's centre
    float width { 880 };
    int maxLength { 256 };
    kit::Anchor anchor { kit::Anchor::Centre }; ///< the field's and its caption's
};
platform::TextInput& AddTextField(platform::GameObject& parent, const TextFieldDef& def);

struct ToggleRowDef {
    std::string name {};    ///< the toggle; its caption is "<name>Label"
    std::string caption {}; ///< to the right of the toggle
    std::string key {};     ///< the caption's localized text key
    float y { 0 };          ///< the row's centre
    float width { 880 };    ///< the whole row's
};
platform::Toggle& AddToggleRow(platform::GameObject& parent, const ToggleRowDef& def);

/// The product's mark and name along the top of the screen.
void AddBrandHeader(platform::GameObject& canvas);

} // namespace velquin::account_widgets
