// A component a finger can work: a button, toggle, text input or slider. The engine's input
// routing finds the topmost shown control under a touch (or the one a script clicks) and hands
// it the gesture; what the gesture does is the control's own.
#pragma once

#include <optional>
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Input.h"
#include "platform/engine/Types.h"

namespace velquin::platform {

class Control : public Component {
public:
    bool interactable { true };

    /// What activating a control does to the text focus.
    enum class Focus {
        Drop, ///< typed text goes nowhere (buttons, toggles, sliders)
        Take, ///< typed text comes to this control (a usable text input)
        Keep, ///< the focus stays where it was (a text input that cannot take it now)
    };

    /// Pressed and released over it (for a control that follows the finger, pressed or moved),
    /// at `point` on the canvas, or clicked by a script (no point).
    virtual Focus Activate(std::optional<Vec2> point) = 0;
    /// True for a control that follows a pressed finger (a slider): it is activated on press and
    /// on every move, never on release.
    virtual bool FollowsFinger() const { return false; }
    /// Text typed while it has the focus.
    virtual void OnText(const std::string& /*text*/) { }
    /// A key pressed while it has the focus.
    virtual void OnKey(Key /*key*/) { }
    /// Whether it works `key` while focused; a scroll key it does not take scrolls instead.
    virtual bool TakesKey(Key key) const { return key == Key::Enter; }

protected:
    /// Interactable, enabled and shown: a finger can work it now.
    bool Usable() const { return interactable && IsActiveAndEnabled(); }
    /// Makes this control the engine's currently selected one (the control last pressed).
    void Select();
};

} // namespace velquin::platform
