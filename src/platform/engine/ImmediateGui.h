// Immediate-mode widgets for developer overlays, drawn over the screen after the engine's frame.
// A component that asks for it (Register, usually in Awake) has its OnGUI called once a frame in
// the engine's last phase while it is enabled and shown; there it draws widgets at
// rectangles of screen pixels (origin at the top left, y down, the canvas's size), and a button
// reports a press in the frame it is released over it. Dear ImGui does the widgets; the host (or a
// test) owns its context and feeds it pointer events through QueuePointer, and the phase does
// nothing while no context exists.
//
// Not a layout system: callers place every widget themselves, as the overlays' rows demand.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/engine/Badge.h"
#include "platform/engine/Types.h"

namespace velquin::platform {

class Component;
class Engine;

/// A rectangle in screen pixels: origin at the top left of the canvas, y down.
struct GuiRect {
    float x { 0 };
    float y { 0 };
    float width { 0 };
    float height { 0 };
    bool Contains(Vec2 point) const
    {
        return point.x >= x && point.x < x + width && point.y >= y && point.y < y + height;
    }
};

class ImmediateGui {
public:
    /// Font size of widgets unless an overlay sets its own, in pixels.
    static constexpr int kDefaultFontSize = 24;

    /// Has `component`'s OnGUI called in every GUI phase from now on, while it lives.
    static void Register(Component& component);

    /// The GUI phase: applies queued pointer events (one press or release a frame, so that a
    /// quick click still reaches a widget), then calls OnGUI of the registered components in
    /// their order of registration. `dt` is the frame's length in seconds.
    static void RunPhase(Badge<Engine>, double dt);

    // For OnGUI.

    /// The screen's size in whole pixels (the display size given to the context).
    static int ScreenWidth();
    static int ScreenHeight();
    /// The font size of the widgets drawn after it, in pixels of a 720-pixel-wide screen: a
    /// wider screen (a phone's 1080) draws it larger in proportion, so that it reads at the same
    /// size on the glass of the phone, and the adult's text size (TextScale) larger again. A
    /// button's label wider than the button is drawn smaller until it fits.
    static void SetFontSize(int pixels);
    /// The adult's text size (App().accessibility.fontScale, 1 to 2), which overlays follow.
    static float TextScale();
    /// The width of `text` in the font size set last, in screen pixels.
    static float TextWidth(std::string_view text);
    /// A button labelled `label` filling `rect`; true in the frame it was clicked.
    static bool Button(const GuiRect& rect, std::string_view label);
    /// A read-only text field showing `text` (wrapped), filling `rect`; its text starts `indent`
    /// pixels further in, past a widget drawn over the field's left part.
    static void TextField(const GuiRect& rect, std::string_view text, float indent = 0);

    // For the host and tests.

    /// A pointer event at a screen point; `down` is whether the finger (or mouse button) is down.
    static void QueuePointer(Vec2 screenPoint, bool down);
    /// True while queued pointer events wait for a GUI phase.
    static bool PointerPending();
    /// True when a widget drawn in the last GUI phase lies under `screenPoint`: a press there
    /// belongs to the overlay, not to the screen below.
    static bool Covers(Vec2 screenPoint);
    /// The rectangle of the first button labelled `label` drawn in the last GUI phase, or nullptr.
    static const GuiRect* FindButton(std::string_view label);
    /// The labels of the buttons drawn in the last GUI phase, joined by ", " (for messages).
    static std::string DrawnButtons();
    /// The text of text field `index` (in drawing order) of the last GUI phase, or nullptr.
    static const std::string* DrawnTextField(std::size_t index = 0);
};

} // namespace velquin::platform
