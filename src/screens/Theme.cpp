/*
 * Builds the basic pieces of a screen as child objects of a given parent. Place creates the child
 * and sets its position and size, and the other builders start from it, then add a panel, a button
 * or a label in the theme's colours. Captions are children of the piece they belong to, so their
 * positions count from its centre. What comes back is the new object or component, for the caller
 * to bind or adjust.
 */
#include "screens/Theme.h"

namespace velquin {

using platform::GameObject;
using platform::Vec2;

GameObject& Theme::Place(GameObject& parent, std::string name, Vec2 position, Vec2 size)
{
    GameObject& object = parent.CreateChild(std::move(name));
    object.GetLayout().position = position;
    object.GetLayout().size = size;
    return object;
}

platform::Label& Theme::AddLabel(GameObject& parent, std::string name, std::string text, Vec2 position, Vec2 size,
                                 float fontSize, platform::Color color, platform::TextAlign align, bool bold)
{
    auto& label = Place(parent, std::move(name), position, size).AddComponent<platform::Label>(std::move(text), fontSize);
    label.color = color;
    label.align = align;
    label.bold = bold;
    return label;
}

GameObject& Theme::Card(GameObject& parent, std::string name, Vec2 position, Vec2 size, std::string title)
{
    GameObject& card = Place(parent, std::move(name), position, size);
    auto& panel = card.AddComponent<platform::Panel>(Surface, CardRadius);
    panel.border = Border;
    panel.borderWidth = 2;
    // The 80 high title box is centred 70 below the top edge, so it starts 30 below it; the 96
    // taken off the width leaves 48 on each side. An empty title adds no label.
    if (!title.empty())
        AddLabel(card, "Title", std::move(title), { 0, size.y / 2 - 70 }, { size.x - 96, 80 }, HeadingSize, Text,
                 platform::TextAlign::Left, true);
    return card;
}

platform::Button& Theme::PrimaryButton(GameObject& parent, std::string name, std::string text, Vec2 position, Vec2 size)
{
    GameObject& object = Place(parent, std::move(name), position, size);
    object.AddComponent<platform::Panel>(Primary, ButtonRadius);
    auto& button = object.AddComponent<platform::Button>();
    // The caption is 48 narrower than the button, which keeps 24 free at each end.
    AddLabel(object, "Text", std::move(text), {}, { size.x - 48, size.y }, ButtonSize, OnPrimary,
             platform::TextAlign::Center, true);
    return button;
}

platform::Button& Theme::SecondaryButton(GameObject& parent, std::string name, std::string text, Vec2 position,
                                         Vec2 size)
{
    GameObject& object = Place(parent, std::move(name), position, size);
    auto& panel = object.AddComponent<platform::Panel>(Surface, ButtonRadius);
    panel.border = Primary;
    panel.borderWidth = 3;
    auto& button = object.AddComponent<platform::Button>();
    AddLabel(object, "Text", std::move(text), {}, { size.x - 48, size.y }, ButtonSize, Primary,
             platform::TextAlign::Center, true);
    return button;
}

} // namespace velquin
