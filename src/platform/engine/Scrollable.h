// A part of a screen whose content scrolls: the page that runs past the canvas at a large text
// size, a list of rows. Besides a finger's drag (the scrollable's own), the engine routes the
// mouse wheel to the one under the pointer, the scroll keys (Page Up/Down, Home/End, Up/Down
// where no text field takes them) to the one that holds the focus (else the first that scrolls),
// and scrolls the control Tab focuses into view. A position of 0 shows the content's start;
// scrolling further shows what is further down.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Types.h"

namespace velquin::platform {

/// How far one wheel notch or one arrow key scrolls: a touch target's height, in canvas pixels.
constexpr float kScrollLine = 144;
/// Room left between a control scrolled into view and its scrollable's edge.
constexpr float kRevealRoom = 24;

class Scrollable : public Component {
public:
    /// How far the content can scroll (0: all of it shows).
    virtual float ScrollRange() const = 0;
    /// How far it is scrolled, 0 to ScrollRange().
    virtual float ScrollPosition() const = 0;
    /// Scrolls to `at`, kept within 0 and ScrollRange(), and lays the content out at once.
    virtual void ScrollTo(float at) = 0;
    /// The part of the canvas the content shows in.
    virtual Rect Viewport() const { return Object().WorldRect(); }
    /// The control Tab reaches `step` places on from `from` (nullptr: coming in from outside)
    /// among rows this scrollable hides while they are scrolled out of sight, shown and laid out;
    /// nullptr leaves it to the engine's reading order.
    virtual GameObject* FocusStep(GameObject* /*from*/, int /*step*/) { return nullptr; }

    /// Whether it can move by `by` (the sign is enough) from where it is.
    bool CanScroll(float by) const
    {
        return (by > 0 && ScrollPosition() < ScrollRange() - 0.5f) || (by < 0 && ScrollPosition() > 0.5f);
    }
    void ScrollBy(float by) { ScrollTo(ScrollPosition() + by); }
    /// Scrolls by as little as shows `rect` (canvas) whole, or its top when it is taller.
    void Reveal(const Rect& rect);
};

} // namespace velquin::platform
