// The shared look of every screen: a calm palette (deep teal primary, a warm accent, an off-white
// background, dark slate text), the type sizes, and a few builders for the pieces most screens
// have (a card, a primary and a secondary button with their label, a label). Builders only
// create and style objects; names, bindings and components stay with the screen's builder.
#pragma once

#include <string>

#include "platform/engine/GameObject.h"
#include "platform/engine/Types.h"
#include "platform/engine/Widgets.h"

namespace velquin {

class Theme {
public:
    // Palette.
    static constexpr platform::Color Background = platform::Color::Rgb(246, 244, 239);
    static constexpr platform::Color Surface = platform::Color::Rgb(255, 255, 255);
    static constexpr platform::Color SurfaceTint = platform::Color::Rgb(231, 241, 240); ///< quiet teal wash
    static constexpr platform::Color Border = platform::Color::Rgb(226, 222, 214);
    static constexpr platform::Color Primary = platform::Color::Rgb(31, 95, 107); ///< deep teal
    static constexpr platform::Color PrimaryDark = platform::Color::Rgb(22, 68, 78);
    static constexpr platform::Color Indigo = platform::Color::Rgb(61, 74, 138);
    static constexpr platform::Color Accent = platform::Color::Rgb(232, 163, 61); ///< warm amber
    static constexpr platform::Color Text = platform::Color::Rgb(38, 50, 56);     ///< dark slate
    static constexpr platform::Color TextMuted = platform::Color::Rgb(96, 110, 118);
    static constexpr platform::Color OnPrimary = platform::Color::Rgb(255, 255, 255);
    static constexpr platform::Color Danger = platform::Color::Rgb(183, 68, 56);

    // Type sizes, in canvas pixels (a 1080 x 1920 canvas).
    static constexpr float TitleSize = 68;
    static constexpr float HeadingSize = 52;
    static constexpr float BodySize = 40;
    static constexpr float CaptionSize = 32;
    static constexpr float ButtonSize = 44;

    // Shapes.
    static constexpr float CardRadius = 36;
    static constexpr float ButtonRadius = 28;
    static constexpr float Margin = 60; ///< from the canvas edge

    /// A child of `parent` at `position` (centre, relative to the parent) of `size`.
    static platform::GameObject& Place(platform::GameObject& parent, std::string name, platform::Vec2 position,
                                       platform::Vec2 size);
    /// A label object; its text is wrapped at `size.x`.
    static platform::Label& AddLabel(platform::GameObject& parent, std::string name, std::string text,
                                     platform::Vec2 position, platform::Vec2 size, float fontSize = BodySize,
                                     platform::Color color = Text, platform::TextAlign align = platform::TextAlign::Left,
                                     bool bold = false);
    /// A white card with a thin border; with a non-empty `title`, a bold heading ("Title") along its top.
    static platform::GameObject& Card(platform::GameObject& parent, std::string name, platform::Vec2 position,
                                      platform::Vec2 size, std::string title = {});
    /// A filled teal button with its label child ("Text").
    static platform::Button& PrimaryButton(platform::GameObject& parent, std::string name, std::string text,
                                           platform::Vec2 position, platform::Vec2 size = { 880, 128 });
    /// An outlined button with its label child ("Text").
    static platform::Button& SecondaryButton(platform::GameObject& parent, std::string name, std::string text,
                                             platform::Vec2 position, platform::Vec2 size = { 880, 128 });
};

} // namespace velquin
