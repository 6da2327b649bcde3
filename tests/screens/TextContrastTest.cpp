// The contrast check of the screenshot tests measures what is drawn: white on amber fails, white
// on the app's teal passes, and a locked button's caption keeps its contrast; a field's
// placeholder and typed text are measured too.
#include <gtest/gtest.h>

#include <map>
#include <string>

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
    // Centres are 400, 0 and -400. At 170 high, each button leaves 230 px of bare root panel
    // before the next.
    float y = 400;
    for (const auto& b : buttons) {
        auto& object = root.CreateChild(b.name);
        object.GetLayout().position = { 0, y };
        object.GetLayout().size = { 680, 170 };
        object.AddComponent<platform::Panel>(b.fill, 85.0f);
        // The locked button has the same teal fill as the one before it, so a contrast difference
        // between those two captions comes from the lock alone.
        object.AddComponent<platform::Button>().interactable = !b.locked;
        // The child's name ends the path the test looks for, such as "Root/Amber/Text"; renaming
        // it leaves that test without its measurement.
        auto& caption = object.CreateChild("Text");
        caption.GetLayout().size = { 620, 150 };
        caption.AddComponent<platform::Label>("NEXT ROUND (19)", 58.0f).color = Color::Rgb(255, 255, 255);
        caption.GetComponent<platform::Label>()->bold = true;
        y -= 400;
    }
}

// The test loads the screen by this name, so the two strings must stay equal.
const testing::TestScreen s_screen("TextContrastTestScreen", BuildCaptions);

TEST(TextContrastTest, MeasuredFromTheDrawnPixels)
{
    // White on black is the top of the scale: (1 + 0.05) / (0 + 0.05) = 21. The second pair is the
    // amber of the first button, 232, 163, 61 in hex; its luminance is about 0.437, so 1.05 /
    // 0.487 gives 2.16.
    EXPECT_NEAR(testing::ContrastRatio(0xFFFFFF, 0x000000), 21.0, 0.01);
    EXPECT_NEAR(testing::ContrastRatio(0xFFFFFF, 0xE8A33D), 2.16, 0.02);

    testing::TestEngine t;
    t.LoadScreen("TextContrastTestScreen");
    testing::ScreenLook look;
    if (!look.Open())
        GTEST_SKIP() << "no offscreen renderer: " << look.Error();
    // A caption that Measure does not return stays at 0, which the amber and teal checks below
    // reject, so a missing text cannot pass unnoticed.
    double amber = 0, teal = 0, locked = 0;
    for (const auto& text : look.Measure()) {
        if (text.path == "Root/Amber/Text")
            amber = text.contrast;
        else if (text.path == "Root/Teal/Text")
            teal = text.contrast;
        else if (text.path == "Root/LockedTeal/Text")
            locked = text.contrast;
    }
    // The tolerances are wider than for the computed ratio above, since these values come from
    // drawn pixels.
    EXPECT_NEAR(amber, 2.16, 0.15);
    EXPECT_NEAR(teal, 7.4, 0.3);
    EXPECT_GE(locked, testing::ScreenLook::kMinimumContrast) << "a locked caption stays readable";
    EXPECT_LT(locked, teal) << "and still looks locked";
}

// Fields on a white card: empty with a placeholder, typed, and an empty one on a grey panel of
// its own, where the same placeholder cannot be read.
void BuildFields()
{
    auto& root = platform::Engine::Get().CreateObject("Root");
    root.GetLayout().size = { 1080, 1920 };
    // The white root is the background of the first two fields, which get no panel of their own.
    root.AddComponent<platform::Panel>(Color::Rgb(255, 255, 255));
    const struct {
        const char* name;
        const char* text;
        bool grey;
    } fields[] = { { "Empty", "", false }, { "Typed", "pat@example.org", false }, { "OnGrey", "", true } };
    float y = 400;
    for (const auto& f : fields) {
        auto& object = root.CreateChild(f.name);
        object.GetLayout().position = { 0, y };
        object.GetLayout().size = { 880, 144 };
        if (f.grey)
            object.AddComponent<platform::Panel>(Color::Rgb(120, 128, 132), 16.0f);
        // All three fields have the same placeholder. Only "Typed" has text, so the other two show
        // the placeholder and differ just in what is behind it.
        auto& input = object.AddComponent<platform::TextInput>();
        input.placeholder = "Your e-mail address";
        input.text = f.text;
        y -= 300;
    }
}

const testing::TestScreen s_fields("FieldContrastTestScreen", BuildFields);

TEST(TextContrastTest, FieldsPlaceholdersAreMeasuredAndReadable)
{
    testing::TestEngine t;
    t.LoadScreen("FieldContrastTestScreen");
    testing::ScreenLook look;
    if (!look.Open())
        GTEST_SKIP() << "no offscreen renderer: " << look.Error();
    // The picture is saved before anything is asserted, so it is there to look at when a check
    // below fails.
    if (const auto folder = testing::ScreenLook::Folder(); !folder.empty())
        look.Save((folder / "field_placeholders.png").string());
    std::map<std::string, testing::ScreenLook::Text> measured;
    for (const auto& text : look.Measure())
        measured[text.path] = text;
    // These must stop the test: operator[] below would insert an empty entry for a missing path,
    // and its contrast would be compared as if measured.
    ASSERT_EQ(measured.count("Root/Empty"), 1u);
    ASSERT_EQ(measured.count("Root/Typed"), 1u);
    ASSERT_EQ(measured.count("Root/OnGrey"), 1u);
    EXPECT_EQ(measured["Root/Empty"].text, "Your e-mail address");
    EXPECT_GE(measured["Root/Empty"].contrast, testing::ScreenLook::kMinimumContrast);
    EXPECT_GE(measured["Root/Typed"].contrast, testing::ScreenLook::kMinimumContrast);
    EXPECT_LT(measured["Root/Empty"].contrast, measured["Root/Typed"].contrast) << "a placeholder is lighter than typed text";
    // The counterpart of the "Empty" check: the same placeholder passes on white and must fail on
    // grey, which shows that the measurement takes the background into account.
    EXPECT_LT(measured["Root/OnGrey"].contrast, testing::ScreenLook::kMinimumContrast) << "the check finds a placeholder that cannot be read";
}

} // namespace
} // namespace velquin
