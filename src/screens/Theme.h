// The shared look of every screen: a calm palette (deep teal primary, a warm accent, an off-white
// background, dark slate text), the type sizes and the shapes. The screen kit (ScreenKit.h)
// builds the pieces in this look; names, bindings and components stay with the screen's builder.
#pragma once

#include "platform/engine/Types.h"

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
};

} // namespace velquin
