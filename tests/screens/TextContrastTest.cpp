// The contrast check of the screenshot tests measures what is drawn: white on amber fails, white
// on the app's teal passes, and a locked button's caption keeps its contrast.
#include <gtest/gtest.h>

#include "platform/engine/Engine.h"
#include "platform/engine/Widgets.h"
#include "support/ScreenLook.h"
#include "support/TestEngine.h"
#include "support/TestScreen.h"

namespace velquin {
namespace {

using platform::Color;

// Captions on three buttons: white on amber, white on teal, and white on a locked teal one.
void BuildCaptions()
{
    auto& root = platform::Engine::Get().CreateObject("Root");
    root.GetLayout().size = { 1080, 1920 };
    root.AddComponent<platform::Panel>(Color::Rgb(246, 244, 239));
    const struct {
        const char* name;
        Color fill;
        bool locked;
    } buttons[] = { { "Amber", Color::Rgb(232, 163, 61), false },
                    { "Teal", Color::Rgb(31, 95, 107), false },
                    { "LockedTeal", Color::Rgb(31, 95, 107), true } };
    float y = 400;
    for (const auto& b : buttons) {
        auto& object = root.CreateChild(b.name);
        object.GetLayout().position = { 0, y };
        object.GetLayout().size = { 680, 170 };
        object.AddComponent<platform::Panel>(b.fill, 85.0f);
        object.AddComponent<platform::Button>().interactable = !b.locked;
        auto& caption = object.CreateChild("Text");
        caption.GetLayout().size = { 620, 150 };
        caption.AddComponent<platform::Label>("NEXT ROUND (19)", 58.0f).color = Color::Rgb(255, 255, 255);
        caption.GetComponent<platform::Label>()->bold = true;
        y -= 400;
    }
}

const testing::TestScreen s_screen("TextContrastTestScreen", BuildCaptions);

TEST(TextContrastTest, MeasuredFromTheDrawnPixels)
{
    EXPECT_NEAR(testing::ContrastRatio(0xFFFFFF, 0x000000), 21.0, 0.01);
    EXPECT_NEAR(testing::ContrastRatio(0xFFFFFF, 0xE8A33D), 2.16, 0.02);

    testing::TestEngine t;
    t.LoadScreen("TextContrastTestScreen");
    testing::ScreenLook look;
    if (!look.Open())
        GTEST_SKIP() << "no offscreen renderer: " << look.Error();
    double amber = 0, teal = 0, locked = 0;
    for (const auto& text : look.Measure()) {
        if (text.path == "Root/Amber/Text")
            amber = text.contrast;
        else if (text.path == "Root/Teal/Text")
            teal = text.contrast;
        else if (text.path == "Root/LockedTeal/Text")
            locked = text.contrast;
    }
    EXPECT_NEAR(amber, 2.16, 0.15);
    EXPECT_NEAR(teal, 7.4, 0.3);
    EXPECT_GE(locked, testing::ScreenLook::kMinimumContrast) << "a locked caption stays readable";
    EXPECT_LT(locked, teal) << "and still looks locked";
}

} // namespace
} // namespace velquin
