// The one kit the screens' builders are written with. Each piece a screen is made of (a box, a
// label, a picture, a panel, a card, a button) has a definition struct filled with designated
// initializers, so a builder reads as what it builds:
//
//   kit::AddButton(card, { .name = "EndGame", .text = "End game", .key = "game_end_game_button",
//                          .at = { 0, -90 }, .size = { 700, 140 }, .shape = ButtonShape::Pill,
//                          .colour = Theme::Danger,
//                          .onClick = { kit::Call("EndGame", gm, &GameManager::EndGame) } });
//
// A button is bound one way: an Action made by Call, which reaches its target through a handle
// and does nothing once the target is gone. The look (palette, type sizes, radii) is Theme's;
// names, components and their fields stay with the screen's builder.
#pragma once

#include <concepts>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/Accessibility.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Types.h"
#include "platform/engine/Widgets.h"
#include "screens/Theme.h"

namespace velquin::kit {

using platform::Color;
using platform::TextAlign;
using platform::Vec2;

/// The design canvas every screen is laid out on: a 16:9 phone's. The positions in the defs
/// are on it; a taller phone's canvas (Canvas()) moves and stretches them by their anchor.
inline constexpr Vec2 kCanvas { 1080, 1920 };
/// The canvas of this phone: kCanvas, or taller on a phone taller than 16:9.
Vec2 Canvas();
/// The least a finger presses (48 dp of a 360 dp wide phone), in canvas pixels, both ways.
inline constexpr float kTouchTarget = 144;
/// The least room between two things a finger presses (8 dp).
inline constexpr float kTouchGap = 24;

/// What a piece keeps on a canvas taller than kCanvas, where its parent is the screen or
/// another piece of the whole canvas's height (Fill): its place about the centre (the content),
/// its distance from the top edge (a top bar) or from the bottom edge (the main actions), or
/// both distances, growing by the extra height (a full-screen panel, a list, the gem field).
enum class Anchor { Centre,
                    Top,
                    Bottom,
                    Fill };

/// The adult's text size, 1 (as built) to 2; every text the kit makes is this much larger.
float TextScale();

enum class Weight { Regular,
                    Bold };
/// How a label's text meets its box: wrapped at its width, kept on one line, or wrapped and
/// shrunk until it fits.
enum class TextFit { Wrap,
                     OneLine,
                     Shrink };
/// Whether a picture takes the touches on it or lets them through to what lies under it.
enum class Touches { Block,
                     PassThrough };
enum class Aspect { Keep,
                    Stretch };
enum class ButtonStyle {
    Filled,   ///< the colour fills it, the caption in white
    Outlined, ///< a white face with an outline and caption in the colour
    Link,     ///< no outline, the page's colour behind a caption in the colour
};
enum class ButtonShape {
    Rounded, ///< the app's button: small corners, the button type size
    Pill,    ///< the game screen's: round ends and a larger caption, read at arm's length
};

/// A named click action: the handler's name (tools and scripts read it) and what it runs.
struct Action {
    std::string handler {};
    std::function<void()> run;
};

/// An action that runs `f` on `target` (a member function or a callable taking `T&`) while the
/// target lives, and does nothing once it is gone.
template <class T, class F>
requires std::invocable<F&, T&>
    Action Call(std::string handler, const platform::Ref<T>& target, F f)
{
    return { std::move(handler), [target, f]() mutable {
                if (T* t = target.Get())
                    std::invoke(f, *t);
            } };
}

/// The same for a component held by reference while the screen is built.
template <class T, class F>
requires std::derived_from<T, platform::Component> && std::invocable<F&, T&>
    Action Call(std::string handler, T& target, F f)
{
    return Call(std::move(handler), target.template GetRef<T>(), std::move(f));
}

/// An action that runs a function of no object (a static handler, a screen change).
Action Call(std::string handler, void (*function)());

/// Adds `actions` to the button's click actions, in order.
platform::Button& Bind(platform::Button& button, const std::vector<Action>& actions);
/// What the phone's back key does while `screen` lives.
void BindBack(platform::GameObject& screen, Action action);

/// Gives the widget's label (its own or its first descendant's) the text of `key` now and
/// whenever it is enabled (on a first screen the store loads its texts after the screen is
/// built); the text it was built with stays for a store that lacks the key.
void Localize(platform::GameObject& object, const std::string& key);
template <class Widget>
Widget& Localize(Widget& widget, const std::string& key)
{
    Localize(widget.Object(), key);
    return widget;
}

/// Names `object` for a screen reader: an icon button, or a picture that means something; the
/// name is the text of `key` (or `text` for a store without it).
void Name(platform::GameObject& object, const std::string& key, const std::string& text);
/// Names a control by the caption beside it (a field's or a slider's label).
void NameBy(platform::GameObject& control, platform::GameObject& caption);

struct BoxDef {
    std::string name {};
    Vec2 at {}; ///< centre, relative to the parent's centre, y up
    Vec2 size {};
    Anchor anchor { Anchor::Centre };
};
/// An empty child of `parent`: a group, a slot a component fills, a row.
platform::GameObject& Place(platform::GameObject& parent, const BoxDef& def);

struct LabelDef {
    std::string name {};
    std::string text {};
    std::string key {}; ///< the localized text's key; empty for a text that is not translated
    Vec2 at {};
    Vec2 size {};
    float fontSize { Theme::BodySize }; ///< at a text scale of 1
    Color colour { Theme::Text };
    TextAlign align { TextAlign::Center };
    Weight weight { Weight::Regular };
    TextFit fit { TextFit::Wrap };
    Anchor anchor { Anchor::Centre };
};
platform::Label& AddLabel(platform::GameObject& parent, const LabelDef& def);

struct ImageDef {
    std::string name {};
    std::string sprite {}; ///< under resources/Images; empty for a plain rectangle of `tint`
    Vec2 at {};
    Vec2 size {};
    Color tint {};
    Touches touches { Touches::Block };
    Aspect aspect { Aspect::Keep };
    Anchor anchor { Anchor::Centre };
};
platform::Image& AddImage(platform::GameObject& parent, const ImageDef& def);

struct PanelDef {
    std::string name {};
    Vec2 at {};
    Vec2 size {};
    Color colour { Theme::Surface };
    float radius { 0 };
    Color border { 0, 0, 0, 0 };
    float borderWidth { 0 };
    Anchor anchor { Anchor::Centre };
};
/// A rounded rectangle behind its children; the object it is on.
platform::GameObject& AddPanel(platform::GameObject& parent, const PanelDef& def);

struct CardDef {
    std::string name {};
    std::string title {}; ///< a bold heading ("Title") along the top; empty for none
    std::string key {};   ///< the title's localized text key
    Vec2 at {};
    Vec2 size {};
    Anchor anchor { Anchor::Centre };
};
/// The app's white card with a thin border.
platform::GameObject& AddCard(platform::GameObject& parent, const CardDef& def);

struct ButtonDef {
    std::string name {};
    std::string text {}; ///< the caption, a label child "Text"
    std::string key {};  ///< the caption's localized text key
    Vec2 at {};
    Vec2 size { 880, 128 };
    ButtonStyle style { ButtonStyle::Filled };
    ButtonShape shape { ButtonShape::Rounded };
    Color colour { Theme::Primary };
    float fontSize { 0 }; ///< 0 for the shape's caption size
    std::vector<Action> onClick {};
    Anchor anchor { Anchor::Centre };
};
platform::Button& AddButton(platform::GameObject& parent, const ButtonDef& def);

/// Moves `object` (a child of the screen or of a Fill piece, placed on kCanvas) to where
/// `anchor` keeps it on this phone's canvas; the defs' `anchor` does this for what the kit adds.
void Pin(platform::GameObject& object, Anchor anchor);

/// On every piece pinned by an anchor other than Centre: its anchor and the extra height of the
/// canvas it is placed for, so that FollowCanvas can place it again for another canvas.
class Anchored : public platform::Component {
public:
    Anchor anchor { Anchor::Centre };
    float extra { 0 };
};

/// Gives `object` (a screen's root, the game's HUD: at the centre) this canvas's size, and
/// places it again with the canvas as a Fill piece.
void FillCanvas(platform::GameObject& object);

/// Lays the shown screen out again for a canvas that changed since it was built (a desktop
/// window resized to another shape): each pinned piece moves or stretches by what its anchor
/// keeps, the screen's root takes the new size, and the text flow flows again. Nothing is built
/// again, so what the adult typed and a game under way stay as they are.
void FollowCanvas();

/// On a pinned piece that moved: how far its top and bottom edges went up (down is negative).
/// The room this opens between two pieces is what the text flow fills before it moves the lower.
class PinnedEdges : public platform::Component {
public:
    float top { 0 };
    float bottom { 0 };
};

/// A screen's root object `name`, the canvas's size, the page's colour behind everything; its
/// pieces flow to the height of their texts (TextFlow).
platform::GameObject& AddScreen(const std::string& name);

} // namespace velquin::kit
