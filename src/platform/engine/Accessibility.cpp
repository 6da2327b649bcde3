/*
 * Describes what is on screen as a screen reader would meet it: a list of nodes with role, name,
 * state and path. DescribeShown walks the object tree with Walk, which collects nodes in tree
 * order, then drops captions already spoken as a control's name, sorts the rest into reading order
 * and numbers the controls. FormatDescription turns that list into text. The objects themselves
 * are only read, and all working state lives in the Walk of one call.
 */
#include "platform/engine/Accessibility.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "platform/app/Display.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Widgets.h"

namespace velquin::platform {

namespace {

/// Bold text this large reads as a heading.
constexpr float kHeadingFontSize = 52;

// Searches depth first, the object's own enabled label before its children's. Inactive children
// are passed over, but the starting object's own active state is not looked at, so a hidden
// caption can still name a control.
const Label* OwnOrFirstLabel(const GameObject& object)
{
    if (const auto* label = object.GetComponent<Label>(); label && label->Enabled())
        return label;
    for (const auto& child : object.Children())
        if (child->ActiveSelf())
            if (const Label* label = OwnOrFirstLabel(*child))
                return label;
    return nullptr;
}

/// The label's text as a reader says it: without its italics marks (if it has them), on one line.
std::string Spoken(const Label& label)
{
    std::string text = WithoutMarks(label.text, label.marks);
    for (char& c : text)
        if (c == '\n')
            c = ' ';
    return text;
}

/// The shown texts of `object` and everything in it, joined as a reader says them.
void TextsIn(const GameObject& object, std::string& out)
{
    if (!object.ActiveSelf())
        return;
    if (const auto* label = object.GetComponent<Label>();
        label && label->Enabled() && label->text.find_first_not_of(" \t\n") != std::string::npos)
        out += (out.empty() ? "" : ", ") + Spoken(*label);
    for (const auto& child : object.Children())
        TextsIn(*child, out);
}

// Tries the explicit text, then the label of the object pointed to, then all shown texts inside
// the object. A button holding the labels "Play" and "Level 3" is thus named "Play, Level 3".
std::string NameOf(const GameObject& object)
{
    if (const auto* named = object.GetComponent<AccessibleName>()) {
        if (!named->text.empty())
            return named->text;
        if (const GameObject* by = named->labelledBy.Get())
            if (const Label* label = OwnOrFirstLabel(*by))
                return Spoken(*label);
    }
    std::string texts;
    TextsIn(object, texts);
    return texts;
}

std::string Number(float v)
{
    char text[32];
    // %g drops trailing zeros and keeps six significant digits: 0.5 gives "0.5" and 3 gives "3".
    std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
    return text;
}

// nodes and objects run in parallel: index i in one belongs to index i in the other, so they must
// grow and be cleared together.
struct Walk {
    std::vector<AccessibleNode> nodes;
    std::vector<const GameObject*> objects; ///< of each node
    /// Captions that name a control: read as its name, not again on their own.
    std::vector<const GameObject*> captions;

    void Add(AccessibleNode node, const GameObject& object)
    {
        nodes.push_back(std::move(node));
        objects.push_back(&object);
    }

    // Parents come before their children. insideControl is true below a control, whose name
    // already holds the texts inside it.
    void Visit(const GameObject& object, const std::string& parent, bool insideControl)
    {
        // Returning here leaves out the whole subtree, not just this object.
        if (!object.ActiveSelf() || object.IsDestroyed() || object.Opacity() <= 0.01f)
            return;
        const std::string path = parent.empty() ? object.Name() : parent + "/" + object.Name();
        if (const auto* panel = object.GetComponent<Panel>(); panel && panel->Enabled() && panel->background.a > 0.05f) {
            const Rect rect = object.WorldRect();
            // This runs before the object's own node is added, so what the covering object holds
            // is still described.
            if (rect.size.x >= Display::Canvas().x && rect.size.y >= Display::Canvas().y) {
                nodes.clear(); // drawn over everything before it
                objects.clear();
            }
        }
        bool control = false;
        // The first enabled component of a known kind decides the role; the break below keeps an
        // object from getting two control nodes.
        for (const auto& component : object.Components()) {
            if (!component->Enabled())
                continue;
            AccessibleNode node { .path = path };
            if (const auto* button = dynamic_cast<const Button*>(component.get())) {
                node.role = "button";
                node.state = button->interactable ? "" : "locked";
            } else if (const auto* toggle = dynamic_cast<const Toggle*>(component.get())) {
                node.role = "switch";
                node.state = toggle->isOn ? "on" : "off";
            } else if (const auto* input = dynamic_cast<const TextInput*>(component.get())) {
                node.role = input->masked ? "password field" : "text field";
                // A masked field gives away whether it is filled, not what was typed.
                node.state = input->masked ? std::string(input->text.empty() ? "" : "filled") : input->text;
            } else if (const auto* slider = dynamic_cast<const Slider*>(component.get())) {
                node.role = "slider";
                node.state = Number(slider->value);
            } else if (dynamic_cast<const ScrollList*>(component.get())) {
                node.role = "list";
            } else {
                continue;
            }
            node.name = NameOf(object);
            // Noted here and removed in DescribeShown, because the caption may be visited before
            // or after its control.
            if (const auto* named = object.GetComponent<AccessibleName>(); named && named->labelledBy)
                captions.push_back(named->labelledBy.Get());
            // A list does not count as a control, so the texts inside it get nodes of their own.
            control = node.role != "list";
            Add(std::move(node), object);
            break;
        }
        // Reached with control false also for a list, which can so add a second node for its own
        // label or image.
        if (!control && !insideControl) {
            if (const auto* label = object.GetComponent<Label>();
                label && label->Enabled() && label->color.a > 0.01f && label->text.find_first_not_of(" \t\n") != std::string::npos)
                Add({ .role = label->bold && label->fontSize >= kHeadingFontSize ? "heading" : "text",
                      .name = Spoken(*label),
                      .path = path },
                    object);
            else if (object.GetComponent<Image>() && object.GetComponent<AccessibleName>())
                Add({ .role = "image", .name = NameOf(object), .path = path }, object);
        }
        // The flag holds back loose texts and images alone; a control nested in another still gets
        // its node.
        for (const auto& child : object.Children())
            Visit(*child, path, insideControl || control);
    }
};

} // namespace

std::vector<AccessibleNode> DescribeShown(const Engine& engine)
{
    Walk walk;
    engine.ForEachRoot([&](GameObject& root) { walk.Visit(root, "", false); });
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < walk.nodes.size(); ++i)
        if (std::find(walk.captions.begin(), walk.captions.end(), walk.objects[i]) == walk.captions.end())
            order.push_back(i);
    // Reading order, as the keyboard's focus moves: rows from the top (middles within half the
    // smaller height share a row), left to right within a row.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const Rect ra = walk.objects[a]->WorldRect(), rb = walk.objects[b]->WorldRect();
        // With heights 100 and 40 the tolerance is 20: centres 15 apart share a row and are
        // ordered by x, centres 30 apart do not.
        const float tolerance = std::min(ra.size.y, rb.size.y) / 2;
        // The larger y comes first, as y grows upwards here.
        if (std::fabs(ra.centre.y - rb.centre.y) > tolerance)
            return ra.centre.y > rb.centre.y;
        return ra.centre.x < rb.centre.x;
    });
    std::vector<AccessibleNode> nodes;
    int focus = 0;
    for (std::size_t i : order) {
        AccessibleNode& node = walk.nodes[i];
        // The roles named here cannot take the focus; the others are numbered from 1 in reading
        // order, after captions have gone.
        if (node.role != "text" && node.role != "heading" && node.role != "image" && node.role != "list")
            node.focus = ++focus;
        // Moving out of the walk is fine because each index stands in order once.
        nodes.push_back(std::move(node));
    }
    return nodes;
}

std::string FormatDescription(const std::vector<AccessibleNode>& nodes)
{
    int controls = 0;
    // Adds 1 for each node with a focus number, so the count relies on DescribeShown's numbering.
    for (const auto& node : nodes)
        controls += node.focus > 0;
    std::ostringstream out;
    out << "describe: " << controls << " controls, " << nodes.size() - controls << " other nodes\n";
    for (const auto& node : nodes) {
        // Three blanks match the width of "%3d", so the roles line up. A locked button reads like:
        // 2 button "Play" [locked] Menu/Play.
        char focus[16] = "   ";
        if (node.focus > 0)
            std::snprintf(focus, sizeof focus, "%3d", node.focus);
        out << focus << ' ' << node.role << " \"" << node.name << "\"";
        if (!node.state.empty())
            out << " [" << node.state << "]";
        out << "  " << node.path << "\n";
    }
    return out.str();
}

} // namespace velquin::platform
