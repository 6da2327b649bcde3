// What a screen reader would be told about the shown screen: each control and text with its role
// ("button", "switch", "text field", "password field", "slider", "list", "heading", "text",
// "image"), its accessible name, its state and its place in the focus order. Built from the
// widget tree as it is: a control is named by its AccessibleName (a text or the label it points
// at), else by the text of its own label or the first one inside it; a label inside a control is
// its name, not a node of its own; a picture is a node only when it has an AccessibleName. The
// order is reading order, as Tab moves (rows from the top, left to right), but a reader reaches
// locked controls and sliders too; a full-screen panel drawn over earlier objects covers them (a
// dialog is modal). This is the ground a platform bridge (AT-SPI,
// TalkBack, VoiceOver) would read.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"

namespace velquin::platform {

class Engine;

/// The accessible name of an object whose text does not say what it is (an icon button), or of
/// a control captioned by a label beside it (`labelledBy`). `text` wins when both are set.
class AccessibleName : public Component {
public:
    AccessibleName() = default;
    explicit AccessibleName(std::string text_) : text(std::move(text_)) { }
    std::string text;
    ObjectRef labelledBy;
};

struct AccessibleNode {
    std::string role {};
    std::string name {};
    std::string state {}; ///< "locked", "on", "off", a slider's value, a field's text; empty for none
    std::string path {};  ///< the object's path from its root (the automation's name)
    int focus { 0 };      ///< 1, 2, ... in focus order for a control; 0 for text and pictures
};

/// The shown screen's nodes in reading order.
std::vector<AccessibleNode> DescribeShown(const Engine& engine);

/// One line a node: `  3 button "Sign in" [locked]  SignInForm/loginButton` (text without a focus
/// number), headed by the number of controls.
std::string FormatDescription(const std::vector<AccessibleNode>& nodes);

} // namespace velquin::platform
