/*
 * Turns the definition structs of the screens' builders into engine objects, and keeps them fitted
 * to canvases taller than kCanvas. Place creates each child, gives it its design box and pins it;
 * the functions for labels, pictures and panels add their widget to that, and cards and buttons
 * are put together from panels and labels. Pin leaves an Anchored component that holds the extra
 * height already applied, and FollowCanvas later moves the piece by the difference alone.
 */
#include "screens/ScreenKit.h"

#include <algorithm>
#include <functional>

#include "localization/LocalizationManager.h"
#include "localization/LocalizedText.h"
#include "platform/app/App.h"
#include "platform/app/Display.h"
#include "platform/engine/Engine.h"
#include "screens/TextFlow.h"

namespace velquin::kit {

using platform::GameObject;

namespace {

// Searches depth first: the object's own label wins, then the first one found in child order,
// which for a kit button is its "Text" caption. Null when there is none.
platform::Label* OwnOrFirstLabel(GameObject& object)
{
    if (auto* label = object.GetComponent<platform::Label>())
        return label;
    for (const auto& child : object.Children())
        if (auto* label = OwnOrFirstLabel(*child))
            return label;
    return nullptr;
}

/// What a button's shape and style make of it.
struct ButtonLook {
    Color face {};
    Color caption {};
    float radius;
    float outline;
    float inset; ///< the caption's box is this much narrower than the button
    float fontSize;
};

// Starts from the Filled look and lets the style override it. A 700 x 140 pill gets a radius of
// 70, a caption box 660 wide and a caption size of 52, before the text scale.
ButtonLook LookOf(const ButtonDef& def)
{
    const bool pill = def.shape == ButtonShape::Pill;
    ButtonLook look { .face = def.colour,
                      .caption = Theme::OnPrimary,
                      .radius = pill ? def.size.y / 2 : Theme::ButtonRadius,
                      .outline = 0,
                      .inset = pill ? 40.0f : 48.0f,
                      .fontSize = pill ? 52.0f : Theme::ButtonSize };
    switch (def.style) {
    case ButtonStyle::Filled:
        break;
    case ButtonStyle::Outlined:
        look.face = Theme::Surface;
        look.caption = def.colour;
        look.outline = pill ? 5.0f : 3.0f;
        break;
    case ButtonStyle::Link:
        look.face = Theme::Background;
        look.caption = def.colour;
        look.inset = 32;
        // Replaces the pill's larger caption size as well.
        look.fontSize = Theme::BodySize;
        break;
    }
    // Comes last so that the definition's own size wins over shape and style.
    if (def.fontSize > 0)
        look.fontSize = def.fontSize;
    return look;
}

} // namespace

float TextScale()
{
    const auto& facts = platform::App().accessibility;
    // TextFlow divides by this scale, so the lower bound matters there as much as the upper one
    // does for the layout.
    return std::clamp(facts.fontScale, facts.kMinFontScale, facts.kMaxFontScale);
}

Action Call(std::string handler, void (*function)())
{
    // Captures a bare function pointer: there is no target to outlive, but the pointer is called
    // unchecked and must not be null.
    return { std::move(handler), [function] { function(); } };
}

platform::Button& Bind(platform::Button& button, const std::vector<Action>& actions)
{
    for (const Action& action : actions)
        button.onClick.Add(action.handler, action.run);
    return button;
}

void BindBack(GameObject& screen, Action action)
{
    // Only the function is handed on; the handler's name is dropped here.
    platform::Engine::Get().SetBackAction(screen, std::move(action.run));
}

void Localize(GameObject& object, const std::string& key)
{
    // The label's present text is the fallback, so it has to be set before this call.
    if (platform::Label* label = OwnOrFirstLabel(object))
        label->SetText(LocalizationManager::Localized(key, label->text));
    object.AddComponent<LocalizedText>(key);
}

void Name(GameObject& object, const std::string& key, const std::string& text)
{
    // The text is looked up once, here, unlike Localize, whose component looks it up again.
    object.AddComponent<platform::AccessibleName>(LocalizationManager::Localized(key, text));
}

void NameBy(GameObject& control, GameObject& caption)
{
    // Holds a handle to the caption, not a copy of its text.
    control.AddComponent<platform::AccessibleName>().labelledBy = caption.GetRef();
}

Vec2 Canvas() { return platform::Display::Canvas(); }

namespace {

/// Moves or stretches `object` as its anchor keeps it, from a canvas `from` px taller than
/// kCanvas to one `to` px taller, and records where its edges went (PinnedEdges).
void Repin(GameObject& object, Anchor anchor, float from, float to)
{
    // Layouts are relative to the centre, so each edge of the canvas moves by half the change.
    // From 0 to 480 a Top piece rises 240, a Bottom piece drops 240 and a Fill piece grows 480;
    // from 480 to 200 a Top piece comes down 140.
    const float delta = to - from;
    float dy = 0, dh = 0;
    switch (anchor) {
    case Anchor::Centre:
        return;
    case Anchor::Top:
        dy = delta / 2;
        break;
    case Anchor::Bottom:
        dy = -delta / 2;
        break;
    case Anchor::Fill:
        dh = delta;
        break;
    }
    platform::Layout& layout = object.GetLayout();
    layout.position.y += dy;
    layout.size.y += dh;
    // The text flow keeps where the builder meant each piece: that moves with it.
    for (GameObject* at = &object; at; at = at->Parent())
        if (auto* flow = at->GetComponent<TextFlow>())
            flow->Shift(object, dy, dh);
    // Measured from kCanvas, not from the last placement. With 480 extra, a top bar's bottom edge
    // is at 240 and a bottom action's top edge at -240, which TextFlow's PinnedRoom reads as 480
    // of new room.
    const float top = anchor == Anchor::Top ? to / 2 : anchor == Anchor::Bottom ? -to / 2
                                                                                : to / 2;
    const float bottom = anchor == Anchor::Top ? to / 2 : -to / 2;
    auto* edges = object.GetComponent<PinnedEdges>();
    // A canvas of the design height needs no record, but an existing one is still rewritten, down
    // to zero.
    if (!edges && to != 0)
        edges = &object.AddComponent<PinnedEdges>();
    if (edges) {
        edges->top = top;
        edges->bottom = bottom;
    }
}

} // namespace

void Pin(GameObject& object, Anchor anchor)
{
    if (anchor == Anchor::Centre)
        return;
    const float extra = Canvas().y - kCanvas.y;
    auto* anchored = object.GetComponent<Anchored>();
    // The extra height already in the layout, so that pinning again does not add it twice.
    const float from = anchored ? anchored->extra : 0;
    if (!anchored)
        anchored = &object.AddComponent<Anchored>();
    // Recorded even when nothing moves, so that FollowCanvas finds the piece after a later resize.
    anchored->anchor = anchor;
    anchored->extra = extra;
    if (extra != from)
        Repin(object, anchor, from, extra);
}

void FillCanvas(GameObject& object)
{
    // Starts from the design size because Pin adds the extra height: 1920 + 480 gives 2400.
    object.GetLayout().size = kCanvas;
    Pin(object, Anchor::Fill);
}

void FollowCanvas()
{
    const float extra = Canvas().y - kCanvas.y;
    const std::function<void(GameObject&)> visit = [&](GameObject& object) {
        if (object.IsDestroyed())
            return;
        // Both values come from the same subtraction, so an exact comparison is enough to skip
        // pieces already placed for this canvas.
        if (auto* anchored = object.GetComponent<Anchored>(); anchored && anchored->extra != extra) {
            Repin(object, anchored->anchor, anchored->extra, extra);
            anchored->extra = extra;
        }
        for (const auto& child : object.Children())
            visit(*child);
    };
    platform::Engine::Get().ForEachRoot([&](GameObject& root) { visit(root); });
    // TextFlow refreshes only at the end of a frame something else asked for.
    platform::Engine::Get().RequestFrame();
}

GameObject& Place(GameObject& parent, const BoxDef& def)
{
    GameObject& object = parent.CreateChild(def.name);
    object.GetLayout().position = def.at;
    object.GetLayout().size = def.size;
    // Needs the position and size set first, since it adds to them, and the parent in place, since
    // Repin climbs to the screen's TextFlow.
    Pin(object, def.anchor);
    return object;
}

platform::Label& AddLabel(GameObject& parent, const LabelDef& def)
{
    GameObject& object = Place(parent, { def.name, def.at, def.size, def.anchor });
    // The one place where the text scale is applied; callers pass unscaled sizes or the text would
    // grow twice.
    auto& label = object.AddComponent<platform::Label>(def.text, def.fontSize * TextScale());
    label.color = def.colour;
    label.align = def.align;
    label.bold = def.weight == Weight::Bold;
    label.wrap = def.fit != TextFit::OneLine;
    label.bestFit = def.fit == TextFit::Shrink;
    if (!def.key.empty())
        Localize(object, def.key);
    return label;
}

platform::Image& AddImage(GameObject& parent, const ImageDef& def)
{
    auto& image = Place(parent, { def.name, def.at, def.size, def.anchor }).AddComponent<platform::Image>(def.sprite, def.tint);
    image.blocksTouches = def.touches == Touches::Block;
    image.preserveAspect = def.aspect == Aspect::Keep;
    return image;
}

GameObject& AddPanel(GameObject& parent, const PanelDef& def)
{
    GameObject& object = Place(parent, { def.name, def.at, def.size, def.anchor });
    auto& panel = object.AddComponent<platform::Panel>(def.colour, def.radius);
    panel.border = def.border;
    panel.borderWidth = def.borderWidth;
    return object;
}

GameObject& AddCard(GameObject& parent, const CardDef& def)
{
    GameObject& card = AddPanel(parent, { .name = def.name,
                                          .at = def.at,
                                          .size = def.size,
                                          .colour = Theme::Surface,
                                          .radius = Theme::CardRadius,
                                          .border = Theme::Border,
                                          .borderWidth = 2,
                                          .anchor = def.anchor });
    // The height is read from the layout, not the definition, because pinning may have stretched
    // the card. On a card 600 high the title's centre is at 230, which leaves 30 above its box.
    if (!def.title.empty())
        AddLabel(card, { .name = "Title",
                         .text = def.title,
                         .key = def.key,
                         .at = { 0, card.GetLayout().size.y / 2 - 70 },
                         .size = { def.size.x - 96, 80 },
                         .fontSize = Theme::HeadingSize,
                         .align = TextAlign::Left,
                         .weight = Weight::Bold });
    return card;
}

platform::Button& AddButton(GameObject& parent, const ButtonDef& def)
{
    const ButtonLook look = LookOf(def);
    GameObject& object = AddPanel(parent, { .name = def.name,
                                            .at = def.at,
                                            .size = def.size,
                                            .colour = look.face,
                                            .radius = look.radius,
                                            .border = look.outline > 0 ? def.colour : Color { 0, 0, 0, 0 },
                                            .borderWidth = look.outline,
                                            .anchor = def.anchor });
    auto& button = object.AddComponent<platform::Button>();
    AddLabel(object, { .name = "Text",
                       .text = def.text,
                       .size = { def.size.x - look.inset, def.size.y },
                       .fontSize = look.fontSize, // scaled by AddLabel
                       .colour = look.caption,
                       .weight = Weight::Bold });
    // Called on the button's object, so LocalizedText sits there and reaches the caption through
    // the search for the first label; the caption itself is therefore added without a key.
    if (!def.key.empty())
        Localize(object, def.key);
    return Bind(button, def.onClick);
}

GameObject& AddScreen(const std::string& name)
{
    GameObject& root = platform::Engine::Get().CreateObject(name);
    // Sized before TextFlow is added, so the flow first sees the root at its full height. Pieces
    // pinned later find that flow through their parents.
    FillCanvas(root);
    root.AddComponent<platform::Panel>(Theme::Background);
    root.AddComponent<TextFlow>();
    return root;
}

} // namespace velquin::kit
