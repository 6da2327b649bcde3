// Keeps a screen's texts whole at the adult's text size. Each label grows to the height of its
// text wrapped at its width; a box grows with what it holds; what lies below a grown piece (and
// overlaps it across) moves down by as much, keeping the gaps the builder left, so pieces are
// laid out top to bottom from measured heights. A word wider than its box (it cannot wrap) is
// drawn smaller until it fits. A full-screen layer (a dialog's shade, a game
// panel) is a column of its own. A column taller than the canvas scrolls (a finger, the wheel, the
// keys, Tab; see Scrollable). On a
// tall phone the room the anchors opened between two pieces (kit::PinnedEdges) is taken first.
// A Fill area (a list) that is pushed down shrinks, down to two rows, rather than push what is
// below it: the bottom actions under it stay at the bottom edge, in view.
//
// Pieces start where their builder put them, and grow by what the text size adds to their texts:
// at a scale of 1 nothing moves (the same picture as built). A piece that screen code moves or sizes itself (a
// list's rows, a tween) is taken from where it is the next time the flow runs; a list
// (ScrollList) places its own rows and is not looked into.
#pragma once

#include <cstddef>
#include <memory>
#include <unordered_map>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scrollable.h"
#include "platform/engine/Types.h"

namespace velquin::kit {

class TextFlow : public platform::Scrollable {
public:
    /// Follows a finger's drag, and flows at the end of every frame from the first on.
    void Update() override;
    /// Flows again when a text, a size or what is shown changed since the last flow.
    void Refresh();
    /// Flows now.
    void Flow();
    /// How far the tallest column runs past the canvas's bottom (0: nothing to scroll).
    float Overflow() const { return m_overflow; }
    /// How far the columns are scrolled up, 0 to Overflow().
    float Scrolled() const { return m_scrolled; }
    float ScrollRange() const override { return m_overflow; }
    float ScrollPosition() const override { return m_scrolled; }
    /// Scrolls to `at` canvas pixels up, within 0 and Overflow().
    void ScrollTo(float at) override;
    /// `object` was moved up by `dy` and made taller by `dh` as it was meant (the canvas changed
    /// shape): where it was meant and where the flow put it move alike, and the flow runs again.
    void Shift(const platform::GameObject& object, float dy, float dh);

private:
    struct Placed {
        std::weak_ptr<platform::GameObject> object;
        platform::Layout built;   ///< where the builder or the screen code put it
        platform::Layout applied; ///< where the flow put it last
        float builtFont { 0 };    ///< its label's text size as meant
        float appliedFont { -1 }; ///< and as the flow left it
        bool builtWrap { true };
    };
    /// The object's layout as its builder or screen code meant it.
    platform::Layout& Built(platform::GameObject& object);
    /// Lays out the children of `box` (its built size `size`); returns how much taller it becomes.
    float FlowChildren(platform::GameObject& box, platform::Vec2 size, bool layer);
    /// How much taller `object` becomes (its own text, its children), with its children placed.
    float Grow(platform::GameObject& object);
    void Apply(platform::GameObject& object, const platform::Layout& layout);
    std::size_t Signature() const;

    /// What a box's children hung below it (a hint under a button) reach down to, from the box's
    /// centre as built, and how much further down they reach now.
    struct Hanging {
        float bottom { 0 };
        float grows { 0 };
    };
    std::unordered_map<const platform::GameObject*, Placed> m_placed;
    std::unordered_map<const platform::GameObject*, Hanging> m_hanging;
    std::size_t m_signature { 0 };
    bool m_flowed { false };
    float m_overflow { 0 };
    float m_scrolled { 0 };
    bool m_dragging { false };
    float m_dragY { 0 };
};

} // namespace velquin::kit
