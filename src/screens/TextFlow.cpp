#include "screens/TextFlow.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/engine/Routine.h"
#include "platform/engine/TextMeasure.h"
#include "platform/engine/Widgets.h"
#include "platform/physics/Rigidbody2D.h"
#include "screens/ScreenKit.h"
#include "screens/Theme.h"

namespace velquin::kit {

using platform::GameObject;
using platform::Layout;

namespace {

/// Room above and below a button's caption once it no longer fits its button.
constexpr float kCaptionRoom = 16;
/// Less than this is no overlap and no growth: rounding, not design.
constexpr float kSlack = 0.5f;
/// The least a Fill area (a list) shrinks to when pushed down: two rows a finger can press.
constexpr float kLeastFill = 2 * kTouchTarget + kTouchGap;

bool SameBox(const Layout& a, const Layout& b)
{
    return a.position.x == b.position.x && a.position.y == b.position.y && a.size.x == b.size.x && a.size.y == b.size.y;
}

bool Shown(const GameObject& object) { return object.ActiveSelf() && !object.IsDestroyed(); }

/// Physics moves it (the gems), so it is no piece of the layout: neither flowed nor watched,
/// which would flow the screen again at every step.
bool Physical(const GameObject& object) { return object.GetComponent<platform::Rigidbody2D>() != nullptr; }

/// A full-screen layer of `box`: a column of its own, in front of or behind the others.
bool IsLayer(const GameObject& object, const Layout& child, platform::Vec2 box)
{
    return !object.GetComponent<platform::Label>() && child.size.x >= box.x - 1 && child.size.y >= box.y - 1 &&
           std::fabs(child.position.x) < 1 && std::fabs(child.position.y) < 1;
}

/// A layer that hides what is behind it; a group of the whole size without one is only a frame
/// for its children, which flow with their parent's.
bool Covers(const GameObject& object)
{
    const auto* panel = object.GetComponent<platform::Panel>();
    return panel && panel->Enabled() && panel->background.a > 0.05f;
}

/// A piece pinned to the bottom edge (the main actions): it keeps there while the gap above it
/// lasts, down to the page's margin.
bool AtBottom(const GameObject& object)
{
    const auto* anchored = object.GetComponent<Anchored>();
    return anchored && anchored->anchor == Anchor::Bottom;
}

/// A plain rectangle (a panel, or a picture without a sprite) of its box's whole height and
/// nothing inside it: the box's background (a card behind its texts), which grows with the box.
bool IsBackground(const GameObject& object, const Layout& child, platform::Vec2 box)
{
    if (object.ChildCount() > 0 || child.size.y < box.y - 1 || std::fabs(child.position.y) >= 1)
        return false;
    const auto* image = object.GetComponent<platform::Image>();
    return object.GetComponent<platform::Panel>() || (image && image->sprite.empty());
}

/// A piece that fills the room between the pieces above and below it (a list): pushed down, it
/// shrinks rather than push what is below.
bool Fills(const GameObject& object)
{
    const auto* anchored = object.GetComponent<Anchored>();
    return anchored && anchored->anchor == Anchor::Fill;
}

/// The room a tall phone's anchors opened between the bottom of `above` and the top of `below`.
float PinnedRoom(const GameObject& above, const GameObject& below)
{
    const auto* a = above.GetComponent<PinnedEdges>();
    const auto* b = below.GetComponent<PinnedEdges>();
    return std::max(0.0f, (a ? a->bottom : 0.0f) - (b ? b->top : 0.0f));
}

void Mix(std::size_t& h, std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); }
void Mix(std::size_t& h, float v) { Mix(h, std::hash<float> {}(v)); }

/// Whether `point` is on a shown list that scrolls by itself (a drag there moves the list, not the page).
bool InScrollList(const GameObject& object, platform::Vec2 point)
{
    if (!Shown(object))
        return false;
    if (object.GetComponent<platform::ScrollList>() && object.WorldRect().Contains(point))
        return true;
    for (const auto& child : object.Children())
        if (InScrollList(*child, point))
            return true;
    return false;
}

platform::Routine EveryEndOfFrame(TextFlow& flow)
{
    for (;;) {
        // Nothing changes on a frame nobody else asked for, so the flow asks for none.
        co_await platform::EndOfAnyFrame();
        flow.Refresh();
    }
}

} // namespace

void TextFlow::Update()
{
    if (m_overflow > 0) {
        const platform::Rect area = Object().WorldRect();
        for (const auto& touch : platform::Input::Touches()) {
            if (touch.phase == platform::TouchPhase::Began && area.Contains(touch.position) &&
                !InScrollList(Object(), touch.position)) {
                m_dragging = true;
                m_dragY = touch.position.y;
            } else if (touch.phase == platform::TouchPhase::Moved && m_dragging) {
                ScrollBy(touch.position.y - m_dragY);
                m_dragY = touch.position.y;
            } else if (touch.phase == platform::TouchPhase::Ended || touch.phase == platform::TouchPhase::Canceled) {
                m_dragging = false;
            }
        }
    }
    if (!m_flowed) {
        // After the screen's own updates and tweens, so that a picture shows this frame's flow.
        m_flowed = true;
        StartRoutine("TextFlow", EveryEndOfFrame(*this));
    }
}

void TextFlow::Refresh()
{
    const std::size_t signature = Signature();
    if (signature != m_signature) {
        Flow();
        m_signature = Signature();
        // What reads its size in its own update (a list placing its rows) catches up next frame.
        platform::Engine::Get().RequestFrame();
    }
}

void TextFlow::ScrollTo(float at)
{
    const float scrolled = std::clamp(at, 0.0f, m_overflow);
    if (scrolled == m_scrolled)
        return;
    m_scrolled = scrolled;
    Flow();
    m_signature = Signature();
}

void TextFlow::Shift(const GameObject& object, float dy, float dh)
{
    const auto it = m_placed.find(&object);
    if (it == m_placed.end() || it->second.object.lock().get() != &object)
        return;
    for (Layout* layout : { &it->second.built, &it->second.applied }) {
        layout->position.y += dy;
        layout->size.y += dh;
    }
    m_signature = 0; // flows at the end of the frame
}

Layout& TextFlow::Built(GameObject& object)
{
    auto [it, added] = m_placed.try_emplace(&object);
    Placed& placed = it->second;
    const auto live = placed.object.lock();
    // A text area sizes itself to its lines: the flow keeps its built place and grows it by that.
    const auto* input = object.GetComponent<platform::TextInput>();
    const bool sizesItself = input && input->multiLine && !added && live.get() == &object;
    if (!sizesItself && (added || live.get() != &object || !SameBox(object.GetLayout(), placed.applied))) {
        // New, or moved by someone else since: taken from where it is.
        placed.object = object.weak_from_this();
        placed.built = object.GetLayout();
        placed.applied = object.GetLayout();
    }
    return placed.built;
}

void TextFlow::Apply(GameObject& object, const Layout& layout)
{
    Placed& placed = m_placed[&object];
    object.GetLayout().position = layout.position;
    object.GetLayout().size = layout.size;
    placed.applied = object.GetLayout();
}

void TextFlow::Flow()
{
    GameObject& root = Object();
    // Objects gone since the last flow are forgotten, so that a new one at the same address is new.
    std::erase_if(m_placed, [](const auto& entry) { return entry.second.object.expired(); });
    m_hanging.clear();
    m_overflow = 0;
    FlowChildren(root, Built(root).size, true);
    m_scrolled = std::min(m_scrolled, m_overflow);
}

float TextFlow::Grow(GameObject& object)
{
    const Layout built = Built(object);
    float own = 0;
    if (auto* label = object.GetComponent<platform::Label>();
        label && label->Enabled() && label->text.find_first_not_of(" \t\n") != std::string::npos) {
        Placed& placed = m_placed[&object];
        if (label->fontSize != placed.appliedFont) {
            placed.builtFont = label->fontSize; // set by the builder or the screen since
            placed.builtWrap = label->wrap;
        }
        label->fontSize = placed.builtFont;
        label->wrap = placed.builtWrap;
        const float width = built.size.x;
        const bool caption = object.Parent() && object.Parent()->GetComponent<platform::Button>();
        const float room = caption ? 2 * kCaptionRoom : 0;
        // What the builder allowed for: the box, or the text as it is at a scale of 1 (which may
        // overrun the box into room its builder left) ...
        const auto asBuilt = [&](bool wrap) {
            return platform::MeasureText(label->text, placed.builtFont / TextScale(), label->bold, wrap ? width : 0,
                                         label->marks);
        };
        const auto measure = [&] {
            return platform::MeasureText(label->text, label->fontSize, label->bold, label->wrap ? width : 0, label->marks);
        };
        // ... a caption up to near its button's edges.
        const float widest = caption ? std::max(width, Built(*object.Parent()).size.x - room) : width;
        auto extent = measure();
        if (!label->wrap && !label->ellipsis && extent.width > std::max(widest, asBuilt(false).width) + kSlack) {
            // A line wider than its box breaks into lines rather than run past it.
            label->wrap = true;
            extent = measure();
        }
        const auto original = asBuilt(label->wrap);
        const float allowedWidth = std::max(widest, original.width);
        for (int tries = 0; tries < 8 && !label->ellipsis && width > 0 && extent.width > allowedWidth + kSlack; ++tries) {
            label->fontSize = std::floor(label->fontSize * allowedWidth / extent.width);
            extent = measure();
        }
        placed.appliedFont = label->fontSize;
        const float allowedHeight = std::max(built.size.y, original.height + room);
        if (extent.height + room > allowedHeight + kSlack)
            own = std::ceil(extent.height + room - allowedHeight);
    }
    if (const auto* input = object.GetComponent<platform::TextInput>(); input && input->multiLine) {
        // Its builder left room below for its growth at a text scale of 1; the larger text's lines
        // take about the scale times as much, and the rest pushes what is below.
        const float grown = std::max(0.0f, object.GetLayout().size.y - built.size.y);
        own = std::max(own, grown - grown / TextScale());
    }
    float held = 0;
    if (!object.GetComponent<platform::ScrollList>() && object.ChildCount() > 0)
        held = FlowChildren(object, built.size, false);
    return std::max(own, held);
}

float TextFlow::FlowChildren(GameObject& box, platform::Vec2 size, bool layer)
{
    struct Piece {
        GameObject* object;
        Layout built;
        float grows;
        float shift { 0 };
        float gives { 0 }; ///< how much shorter a Fill area becomes to take its shift
        bool fills { false };
        bool atBottom { false };
        float hangs { 0 }; ///< how much further its hanging children reach down now
        float reach { 0 }; ///< how far below its box they reach as built
        float Top() const { return built.position.y + built.size.y / 2; }
        float Bottom() const { return built.position.y - built.size.y / 2; }
        float Foot() const { return Bottom() - reach; }
        float Left() const { return built.position.x - built.size.x / 2; }
        float Right() const { return built.position.x + built.size.x / 2; }
    };
    std::vector<Piece> pieces;
    std::vector<std::pair<GameObject*, Layout>> backgrounds;
    const std::function<void(GameObject&)> collect = [&](GameObject& parent) {
        for (const auto& child : parent.Children()) {
            if (!Shown(*child) || Physical(*child))
                continue;
            const Layout built = Built(*child);
            if (layer && IsLayer(*child, built, size)) { // a full-screen layer of a screen or layer
                Apply(*child, built);
                if (Covers(*child))
                    FlowChildren(*child, built.size, true);
                else
                    collect(*child);
                continue;
            }
            if (!layer && IsBackground(*child, built, size)) {
                backgrounds.emplace_back(child.get(), built);
                continue;
            }
            Piece piece { child.get(), built, Grow(*child) };
            piece.fills = Fills(*child);
            piece.atBottom = AtBottom(*child);
            if (auto hanging = m_hanging.find(child.get()); hanging != m_hanging.end()) {
                piece.reach = std::max(0.0f, -built.size.y / 2 - hanging->second.bottom);
                piece.hangs = hanging->second.grows;
            }
            pieces.push_back(piece);
        }
    };
    collect(box);
    std::stable_sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) { return a.Top() > b.Top(); });
    const auto isAbove = [](const Piece& above, const Piece& piece) {
        // Boxes that overlap a little (a text's box reaching into room left for it) are still
        // one above the other.
        const float overlap = 0.25f * std::min(above.built.size.y, piece.built.size.y);
        return above.Bottom() >= piece.Top() - std::max(kSlack, overlap);
    };
    const auto across = [](const Piece& a, const Piece& b) {
        return a.Right() > b.Left() + kSlack && b.Right() > a.Left() + kSlack;
    };
    // A Fill area between them takes the push of what is above it: it reaches the piece only
    // through the area.
    const auto shielded = [&](std::size_t above, std::size_t piece) {
        for (std::size_t k = above + 1; k < piece; ++k)
            if (pieces[k].fills && isAbove(pieces[above], pieces[k]) && across(pieces[above], pieces[k]) &&
                isAbove(pieces[k], pieces[piece]) && across(pieces[k], pieces[piece]))
                return true;
        return false;
    };
    // How far down the texts inside `under` that lay above the top of `over` moved.
    const auto textsAboveMoved = [&](const Piece& under, const Piece& over) {
        float moved = 0;
        const std::function<void(const GameObject&, float, float, float)> visit = [&](const GameObject& parent, float builtX,
                                                                                      float builtY, float nowY) {
            for (const auto& child : parent.Children()) {
                const auto placed = m_placed.find(child.get());
                if (!Shown(*child) || Physical(*child) || placed == m_placed.end())
                    continue;
                const Layout& was = placed->second.built;
                const Layout& now = child->GetLayout();
                const float x = builtX + was.position.x, y = builtY + was.position.y, ny = nowY + now.position.y;
                const auto* label = child->GetComponent<platform::Label>();
                const float bottom = y - was.size.y / 2;
                if (label && label->Enabled() && bottom >= over.Top() - kSlack && x + was.size.x / 2 > over.Left() + kSlack &&
                    over.Right() > x - was.size.x / 2 + kSlack)
                    moved = std::max(moved, bottom - (ny - now.size.y / 2));
                if (!child->GetComponent<platform::ScrollList>())
                    visit(*child, x, y, ny);
            }
        };
        const float height = under.built.size.y + under.grows - under.gives;
        visit(*under.object, under.built.position.x, under.built.position.y, under.Top() - under.shift - height / 2);
        return moved;
    };
    // Each piece moves down by the most that a piece above it and across from it grew and moved.
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        Piece& piece = pieces[i];
        for (std::size_t j = 0; j < i; ++j) {
            const Piece& above = pieces[j];
            if (!across(above, piece) || shielded(j, i))
                continue;
            // A piece laid over another (a note over a card) stays clear of the texts of it that
            // were above it.
            if (!isAbove(above, piece) && above.Bottom() < piece.Top() && above.object->ChildCount() > 0)
                piece.shift = std::max(piece.shift, textsAboveMoved(above, piece));
            // On a tall phone the room the anchors opened between them is taken first; a bottom
            // action's gap above it is taken down to the page's margin.
            const float room = PinnedRoom(*above.object, *piece.object);
            const auto taken = [&](float bottom) {
                return piece.atBottom ? std::max(room, bottom - piece.Top() - Theme::Margin) : room;
            };
            const float pushes = above.shift - above.gives;
            if (isAbove(above, piece))
                piece.shift = std::max(piece.shift, pushes + above.grows - taken(above.Bottom()));
            if (above.reach > 0 && above.Foot() >= piece.Top() - kSlack)
                piece.shift = std::max(piece.shift, pushes + std::max(above.grows, above.hangs) - taken(above.Foot()));
        }
        if (piece.fills)
            piece.gives = std::clamp(piece.shift, 0.0f, std::max(0.0f, piece.built.size.y + piece.grows - kLeastFill));
        if (piece.atBottom && piece.grows > 0 && piece.shift <= 0) {
            // A bottom action that grows (a caption on two lines) grows up into the gap above
            // it, down to the page's margin, and keeps its distance from the bottom edge.
            float room = piece.grows;
            for (std::size_t j = 0; j < i; ++j)
                if (across(pieces[j], piece) && isAbove(pieces[j], piece)) {
                    const Piece& above = pieces[j];
                    const float bottom = above.Bottom() - above.shift + above.gives - above.grows;
                    room = std::min(room, bottom - piece.Top() - Theme::Margin);
                }
            piece.shift = -std::max(0.0f, room);
        }
    }
    // The box grows with what lies inside it; a piece its builder hung outside it (a hint under a
    // button) moves with what is above it but does not stretch the box.
    float oldBottom = 0, newBottom = 0, oldHang = 0, newHang = 0;
    bool any = false, hung = false;
    for (const Piece& piece : pieces) {
        const bool inside = layer || (piece.Top() <= size.y / 2 + kSlack && piece.Bottom() >= -size.y / 2 - kSlack);
        if (!inside) {
            if (piece.Bottom() < -size.y / 2) {
                const float moved = piece.Bottom() - piece.shift + piece.gives - piece.grows;
                oldHang = hung ? std::min(oldHang, piece.Bottom()) : piece.Bottom();
                newHang = hung ? std::min(newHang, moved) : moved;
                hung = true;
            }
            continue;
        }
        // With what it hangs below itself.
        const float bottom = piece.Foot();
        const float moved = std::min(piece.Bottom() - piece.grows, piece.Foot() - piece.hangs) - piece.shift + piece.gives;
        oldBottom = any ? std::min(oldBottom, bottom) : bottom;
        newBottom = any ? std::min(newBottom, moved) : moved;
        any = true;
    }
    const float grows = any ? std::max(0.0f, oldBottom - newBottom) : 0;
    if (hung && !layer)
        m_hanging[&box] = { oldHang, std::max(0.0f, oldHang - newHang) };
    else
        m_hanging.erase(&box);
    float scrolled = 0;
    if (layer && grows > kSlack) {
        // Scrolled far enough to show the bottom margin the builder left, up to the page's.
        const float margin = std::clamp(oldBottom + size.y / 2, 0.0f, Theme::Margin);
        const float overflow = std::max(0.0f, -size.y / 2 + margin - newBottom);
        m_overflow = std::max(m_overflow, overflow);
        scrolled = std::min(m_scrolled, overflow);
    }
    const float height = layer ? size.y : size.y + grows;
    for (const Piece& piece : pieces) {
        Layout placed = piece.built;
        const auto* input = piece.object->GetComponent<platform::TextInput>();
        const bool sizesItself = input && input->multiLine;
        if (piece.shift > 0 || piece.grows > 0 || (!layer && grows > 0) || scrolled > 0) {
            const float fromTop = size.y / 2 - piece.Top() + piece.shift;
            placed.size.y = sizesItself ? piece.object->GetLayout().size.y : piece.built.size.y + piece.grows - piece.gives;
            placed.position.y = height / 2 - fromTop - placed.size.y / 2 + scrolled;
        } else if (sizesItself) {
            placed = piece.object->GetLayout(); // its own, from its top as built
        }
        Apply(*piece.object, placed);
    }
    for (auto& [object, built] : backgrounds) {
        Layout placed = built;
        if (!layer && grows > 0) {
            const float fromTop = size.y / 2 - (built.position.y + built.size.y / 2);
            placed.size.y = built.size.y + grows;
            placed.position.y = height / 2 - fromTop - placed.size.y / 2;
        }
        Apply(*object, placed);
    }
    return layer ? 0 : grows;
}

std::size_t TextFlow::Signature() const
{
    std::size_t h = std::hash<float> {}(m_scrolled);
    const std::function<void(const GameObject&)> visit = [&](const GameObject& object) {
        if (Physical(object))
            return;
        Mix(h, reinterpret_cast<std::size_t>(&object));
        Mix(h, static_cast<std::size_t>(Shown(object)));
        if (!Shown(object))
            return;
        const Layout& layout = object.GetLayout();
        for (float v : { layout.position.x, layout.position.y, layout.size.x, layout.size.y })
            Mix(h, v);
        if (const auto* label = object.GetComponent<platform::Label>()) {
            Mix(h, std::hash<std::string> {}(label->text));
            Mix(h, label->fontSize);
            Mix(h, static_cast<std::size_t>(label->Enabled()));
        }
        if (object.GetComponent<platform::ScrollList>())
            return;
        for (const auto& child : object.Children())
            visit(*child);
    };
    visit(Object());
    return h;
}

} // namespace velquin::kit
