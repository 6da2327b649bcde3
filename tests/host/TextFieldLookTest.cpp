#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/engine/Widgets.h"
#include "support/HeadlessCanvas.h"
#include "support/ScreenLook.h"
#include "support/TestEngine.h"

namespace velquin {
namespace {

constexpr const char* kScreen = "TextFieldLookTest";
std::string s_text;

// One text field, 400 wide and 120 high, at the canvas centre on a plain page.
void BuildField()
{
    auto& root = platform::Engine::Get().CreateObject("Root");
    root.GetLayout().size = { 1080, 1920 };
    auto& field = root.CreateChild("Field");
    field.GetLayout().size = { 400, 120 };
    field.AddComponent<platform::TextInput>().text = s_text;
}

bool Dark(std::uint32_t argb)
{
    return ((argb >> 16) & 0xFF) < 120 && ((argb >> 8) & 0xFF) < 120 && (argb & 0xFF) < 120;
}

// Dark pixels on the field's middle row between canvas columns [from, to).
int DarkBetween(const testing::HeadlessCanvas& canvas, int from, int to)
{
    int count = 0;
    for (int y = 940; y < 980; ++y)
        for (int x = from; x < to; ++x)
            count += Dark(canvas.At(x, y)) ? 1 : 0;
    return count;
}

// A short text starts at the field's left; a long one shows its end and stays inside the field.
TEST(TextFieldLookTest, TextStaysInsideItsFieldAndALongOneShowsItsEnd)
{
    struct Case {
        const char* name;
        std::string text;
        bool inLeftQuarter;
        bool inRightQuarter;
    };
    const Case cases[] = {
        { "short", "Ada", true, false },
        { "long", std::string(60, 'W') + "end", true, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TestEngine t;
        s_text = c.text;
        if (!platform::Engine::HasScreen(kScreen))
            platform::Engine::RegisterScreen(kScreen, BuildField);
        t.LoadScreen(kScreen);
        testing::HeadlessCanvas canvas;
        if (!canvas.Open())
            GTEST_SKIP() << "no offscreen video: " << canvas.Error();
        ASSERT_TRUE(canvas.Draw(t.engine()));
        ASSERT_EQ(canvas.Width(), 1080);

        // The field spans canvas columns 340 to 740.
        EXPECT_EQ(DarkBetween(canvas, 0, 340), 0) << "nothing drawn left of the field";
        EXPECT_EQ(DarkBetween(canvas, 740, 1080), 0) << "nothing drawn right of the field";
        EXPECT_EQ(DarkBetween(canvas, 340, 440) > 0, c.inLeftQuarter);
        EXPECT_EQ(DarkBetween(canvas, 640, 740) > 0, c.inRightQuarter);
    }
}

// On a white card: an empty field (with the focus or not) and a toggle that is off.
void BuildControlsOnACard()
{
    auto& root = platform::Engine::Get().CreateObject("Root");
    root.GetLayout().size = { 1080, 1920 };
    auto& card = root.CreateChild("Card");
    card.GetLayout().size = { 1000, 1000 };
    card.AddComponent<platform::Panel>(platform::Color::Rgb(255, 255, 255));
    auto& field = card.CreateChild("Field");
    field.GetLayout().size = { 400, 120 };
    field.AddComponent<platform::TextInput>();
    auto& toggle = card.CreateChild("Toggle");
    toggle.GetLayout() = { { 0, -300 }, { 140, 140 } }; // its track spans columns 484 to 596, the knob at the left
    toggle.AddComponent<platform::Toggle>();
}

// Outlines and tracks stand 3:1 against the card; an empty focused field shows its caret.
TEST(TextFieldLookTest, OutlinesStandOutAndAnEmptyFocusedFieldShowsItsCaret)
{
    testing::TestEngine t;
    if (!platform::Engine::HasScreen("ControlsOnACard"))
        platform::Engine::RegisterScreen("ControlsOnACard", BuildControlsOnACard);
    t.LoadScreen("ControlsOnACard");
    testing::HeadlessCanvas canvas;
    if (!canvas.Open())
        GTEST_SKIP() << "no offscreen video: " << canvas.Error();
    ASSERT_TRUE(canvas.Draw(t.engine(), true));
    const std::uint32_t card = canvas.At(540, 700) & 0xFFFFFF;
    EXPECT_GE(testing::ContrastRatio(canvas.At(341, 960) & 0xFFFFFF, card), 3.0) << "the field's outline";
    EXPECT_GE(testing::ContrastRatio(canvas.At(580, 1260) & 0xFFFFFF, card), 3.0) << "the off toggle's track";
    EXPECT_EQ(DarkBetween(canvas, 350, 420), 0) << "no caret without the focus";

    t.engine().SetFocus(&t.Get("Root/Card/Field"));
    t.Frame(0.0);
    ASSERT_TRUE(canvas.Draw(t.engine(), true));
    EXPECT_GT(DarkBetween(canvas, 350, 420), 0) << "the caret at the start of the empty field";
}

// "<i>x</i>" typed into a field, and the same text in a label (a name from the service), one above
// the other; below them a prompt's label that writes it as italics, and one "x".
void BuildMarkedTexts()
{
    auto& root = platform::Engine::Get().CreateObject("Root");
    root.GetLayout().size = { 1080, 1920 };
    auto& field = root.CreateChild("Field");
    field.GetLayout() = { { 0, 400 }, { 800, 120 } };
    field.AddComponent<platform::TextInput>().text = "<i>x</i>";
    const auto addLabel = [&](const char* name, float y, platform::TextMarks marks, const char* text) {
        auto& object = root.CreateChild(name);
        object.GetLayout() = { { 0, y }, { 800, 120 } };
        object.AddComponent<platform::Label>(text).marks = marks;
    };
    addLabel("Typed", 0, platform::TextMarks::Plain, "<i>x</i>");
    addLabel("Prompt", -400, platform::TextMarks::Italics, "<i>x</i>");
    addLabel("Letter", -700, platform::TextMarks::Plain, "x");
}

// Columns from the first to the last dark pixel in the rows around canvas height `y`, inside
// columns 160 to 920 (a field's outline stays out).
int InkWidthAt(const testing::HeadlessCanvas& canvas, float y)
{
    const int row = 960 - static_cast<int>(y);
    int first = 920, last = 160;
    for (int r = row - 20; r < row + 20; ++r)
        for (int x = 160; x < 920; ++x)
            if (Dark(canvas.At(x, r))) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    return last >= first ? last - first + 1 : 0;
}

TEST(TextFieldLookTest, OnlyAPromptDrawsItsMarksAsItalics)
{
    testing::TestEngine t;
    if (!platform::Engine::HasScreen("MarkedTexts"))
        platform::Engine::RegisterScreen("MarkedTexts", BuildMarkedTexts);
    t.LoadScreen("MarkedTexts");
    testing::HeadlessCanvas canvas;
    if (!canvas.Open())
        GTEST_SKIP() << "no offscreen video: " << canvas.Error();
    ASSERT_TRUE(canvas.Draw(t.engine(), true));
    const int letter = InkWidthAt(canvas, -700);
    ASSERT_GT(letter, 0);
    struct Case {
        const char* name;
        float y;
        bool allEight; ///< every character drawn, else the one italic letter
    };
    const Case cases[] = {
        { "typed into a field", 400, true },
        { "a label's outside text", 0, true },
        { "a prompt", -400, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int width = InkWidthAt(canvas, c.y);
        if (c.allEight)
            EXPECT_GT(width, 5 * letter);
        else
            EXPECT_LT(width, 2 * letter);
    }
}

} // namespace
} // namespace velquin
