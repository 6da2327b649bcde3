#include "screens/ClippedTexts.h"

#include <algorithm>
#include <cmath>

#include "platform/app/Display.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/TextMeasure.h"
#include "platform/engine/Widgets.h"
#include "screens/TextFlow.h"

namespace velquin::kit {

namespace {

struct Shown {
    platform::GameObject* object;
    platform::Label* label;
    std::string path;
    bool covered { false };
};

// The shown labels in drawing order; a full-screen panel drawn later covers the ones before it.
void Collect(platform::GameObject& object, float opacity, const std::string& parent, std::vector<Shown>& out)
{
    if (!object.ActiveSelf() || object.IsDestroyed())
        return;
    opacity *= object.Opacity();
    if (opacity <= 0.01f)
        return;
    const std::string path = parent.empty() ? object.Name() : parent + "/" + object.Name();
    if (const auto* panel = object.GetComponent<platform::Panel>(); panel && panel->Enabled()) {
        const auto size = object.WorldRect().size;
        if (size.x >= platform::Display::Canvas().x && size.y >= platform::Display::Canvas().y && panel->background.a > 0.05f)
            for (auto& earlier : out)
                earlier.covered = true;
    }
    if (auto* label = object.GetComponent<platform::Label>(); label && label->Enabled() && label->color.a > 0.01f &&
                                                              label->text.find_first_not_of(" \t\n") != std::string::npos)
        out.push_back({ &object, label, path });
    for (const auto& child : object.Children())
        Collect(*child, opacity, path, out);
}

} // namespace

std::vector<std::string> ClippedTexts()
{
    std::vector<Shown> shown;
    float overflow = 0, scrolled = 0;
    platform::Engine::Get().ForEachRoot([&](platform::GameObject& root) {
        Collect(root, 1.0f, "", shown);
        if (const auto* flow = root.GetComponent<kit::TextFlow>(); flow && root.ActiveSelf()) {
            overflow = std::max(overflow, flow->Overflow());
            scrolled = std::max(scrolled, flow->Scrolled());
        }
    });
    struct Box {
        float left, right, bottom, top;
    };
    const auto boxOf = [](const platform::Rect& r) {
        return Box { r.centre.x - r.size.x / 2, r.centre.x + r.size.x / 2, r.centre.y - r.size.y / 2, r.centre.y + r.size.y / 2 };
    };
    const auto number = [](float v) { return std::to_string(static_cast<int>(std::lround(v))); };
    constexpr float kSlack = 1.5f; // rounding, and letters' own overhang
    std::vector<std::string> clipped;
    std::vector<std::pair<std::size_t, Box>> texts;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const Shown& s = shown[i];
        if (s.covered)
            continue;
        const platform::Label& label = *s.label;
        const platform::Rect rect = s.object->WorldRect();
        const Box box = boxOf(rect);
        const auto extent = platform::MeasureText(label.text, label.fontSize, label.bold, label.wrap ? rect.size.x : 0, label.marks);
        // Lines' boxes hold blank leading above and below the letters (a fifth of their size).
        if (!label.bestFit && extent.height > rect.size.y + 0.2f * label.fontSize)
            clipped.push_back(s.path + ": its text is " + number(extent.height) + " px high in a box of " + number(rect.size.y));
        const bool cut = label.ellipsis && !label.wrap; // cut with "…" where it ends, as it should
        // A caption may use its button's inset; the button's own edge is checked below.
        const bool caption = s.object->Parent() && s.object->Parent()->GetComponent<platform::Button>();
        if (!label.bestFit && !cut && !caption && extent.width > rect.size.x + 0.2f * label.fontSize)
            clipped.push_back(s.path + ": its text is " + number(extent.width) + " px wide in a box of " + number(rect.size.x));
        // Where the letters are: aligned across the box, centred up and down.
        const float width = std::min(extent.width, rect.size.x), height = std::min(extent.height, rect.size.y);
        const float left = label.align == platform::TextAlign::Left    ? box.left
                           : label.align == platform::TextAlign::Right ? box.right - width
                                                                       : rect.centre.x - width / 2;
        // A line's box has blank room above its capitals and below its descenders.
        const float blank = 0.1f * label.fontSize;
        const Box ink { left, left + width, rect.centre.y - height / 2 + blank, rect.centre.y + height / 2 - blank };
        const platform::GameObject* root = s.object;
        while (root->Parent())
            root = root->Parent();
        const Box screen = boxOf(root->WorldRect());
        // Past the bottom (or, scrolled, the top) is only scrolled out of sight.
        if (ink.left < screen.left - kSlack || ink.right > screen.right + kSlack ||
            (scrolled <= 0 && ink.top > screen.top + kSlack) || (overflow <= 0 && ink.bottom < screen.bottom - kSlack))
            clipped.push_back(s.path + ": its text runs past the screen's edge");
        // The panel it is drawn on (a card, a button): the letters stay on it.
        for (const platform::GameObject* up = s.object; up; up = up->Parent()) {
            const auto* panel = up->GetComponent<platform::Panel>();
            if (!panel || !panel->Enabled() || panel->background.a < 0.05f)
                continue;
            const platform::Rect onRect = up->WorldRect();
            const Box on = boxOf(onRect);
            // A full-screen page, or a label its builder hung outside the panel (a hint under a button).
            if ((onRect.size.x >= 1080 && onRect.size.y >= 1920) || !onRect.Contains(rect.centre))
                break;
            if (ink.left < on.left - kSlack || ink.right > on.right + kSlack || ink.bottom < on.bottom - kSlack ||
                ink.top > on.top + kSlack)
                clipped.push_back(s.path + ": its text runs past " + up->Name());
            break;
        }
        texts.emplace_back(i, ink);
    }
    // A line's box holds its leading as well as its letters: overlaps of less are not ink on ink.
    const float kLeading = 6;
    for (std::size_t a = 0; a < texts.size(); ++a)
        for (std::size_t b = a + 1; b < texts.size(); ++b) {
            const Box& p = texts[a].second;
            const Box& q = texts[b].second;
            const float across = std::min(p.right, q.right) - std::max(p.left, q.left);
            const float down = std::min(p.top, q.top) - std::max(p.bottom, q.bottom);
            if (across > kLeading && down > kLeading)
                clipped.push_back(shown[texts[a].first].path + " and " + shown[texts[b].first].path + ": their texts overlap");
        }
    return clipped;
}

} // namespace velquin::kit
