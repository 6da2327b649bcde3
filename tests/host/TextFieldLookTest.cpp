#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/engine/Widgets.h"
#include "support/HeadlessCanvas.h"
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

} // namespace
} // namespace velquin
