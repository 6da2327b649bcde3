// Bold text in Chinese is bold: the CJK font has no bold face, so it is emboldened. A text's
// measure without drawing is the size of its drawn picture, wrapped or not. A text keeps every
// character unless it carries italics marks. Texts and fonts let go come back the same.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_ttf.h>

#include "host/TextRenderer.h"

namespace velquin {
namespace {

TEST(TextRendererTest, ChineseHeadingsAreBoldToo)
{
    ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
    host::Compositor compositor;
    ASSERT_TRUE(compositor.OpenCanvas(64, 64)) << SDL_GetError();
    {
        host::TextRenderer text(compositor);
        if (!text.Open())
            GTEST_SKIP() << "no fonts";
        for (const char* words : { "结束游戏", "Start" }) {
            const auto regular = text.Get(words, 60, false, platform::TextAlign::Center, 0);
            const auto bold = text.Get(words, 60, true, platform::TextAlign::Center, 0);
            ASSERT_NE(regular.picture, nullptr) << words;
            ASSERT_NE(bold.picture, nullptr) << words;
            EXPECT_GT(bold.width, regular.width) << words << ": bold strokes are wider";
        }
    }
}

TEST(TextRendererTest, MeasureIsTheSizeOfTheDrawnText)
{
    ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
    host::Compositor compositor;
    ASSERT_TRUE(compositor.OpenCanvas(64, 64)) << SDL_GetError();
    host::TextRenderer text(compositor);
    if (!text.Open())
        GTEST_SKIP() << "no fonts";
    struct Case {
        const char* text;
        int size;
        bool bold;
        int wrap;
    };
    for (const Case& c : { Case { "Start", 44, true, 0 }, Case { "Two lines\nby a break", 40, false, 0 },
                           Case { "Wähle eine App für dein Kind und das Spiel", 52, true, 400 },
                           Case { "请确认已在手机设置中打开蓝牙。", 36, false, 300 },
                           Case { "<i>Italic</i> and a word wider than the line: Donaudampfschiff", 48, false, 200 } }) {
        const auto drawn = text.Get(c.text, c.size, c.bold, platform::TextAlign::Left, c.wrap);
        const auto measured = text.Measure(c.text, c.size, c.bold, c.wrap);
        EXPECT_EQ(measured.width, drawn.width) << c.text;
        EXPECT_EQ(measured.height, drawn.height) << c.text;
    }
    EXPECT_GT(text.Measure("Wähle eine App für dein Kind und das Spiel", 52, true, 400).height,
              text.Measure("Wähle eine App für dein Kind und das Spiel", 52, true, 0).height);
    EXPECT_EQ(text.Measure("", 40, false, 0).height, 0);
}

// Texts and font sizes of another screen are let go; drawn again, a text is the same as before.
TEST(TextRendererTest, AnotherScreensTextsAndFontSizesGoAndComeBackTheSame)
{
    ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
    host::Compositor compositor;
    ASSERT_TRUE(compositor.OpenCanvas(64, 64)) << SDL_GetError();
    host::TextRenderer text(compositor);
    if (!text.Open())
        GTEST_SKIP() << "no fonts";
    const auto first = text.Get("Wähle eine App 结束", 44, true, platform::TextAlign::Left, 300);
    ASSERT_NE(first.picture, nullptr);
    const int width = first.width, height = first.height;
    text.EndFrame(1);
    // The next screen: one text at another size, and a width measured.
    ASSERT_NE(text.Get("Start", 60, false, platform::TextAlign::Center, 0).picture, nullptr);
    const int measured = text.Width("Start", 60, false);
    const std::size_t fonts = text.OpenFonts();
    text.ForgetUnusedBefore(1);
    EXPECT_LT(text.OpenFonts(), fonts);
    EXPECT_EQ(text.Width("Start", 60, false), measured);
    text.EndFrame(2);
    // Every size let go, as after a long while unused.
    text.ForgetUnusedBefore(3);
    EXPECT_EQ(text.Bytes(), 0u);
    const auto again = text.Get("Wähle eine App 结束", 44, true, platform::TextAlign::Left, 300);
    ASSERT_NE(again.picture, nullptr);
    EXPECT_EQ(again.width, width);
    EXPECT_EQ(again.height, height);
    EXPECT_EQ(text.Width("Start", 60, false), measured);
}

// A text that grows in an animation is drawn at a new size each frame: only its latest size and
// the fonts of the last frames stay, and the other texts' sizes with them.
TEST(TextRendererTest, ATextThatGrowsKeepsItsLatestSizeOnly)
{
    ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
    host::Compositor compositor;
    ASSERT_TRUE(compositor.OpenCanvas(64, 64)) << SDL_GetError();
    host::TextRenderer text(compositor);
    if (!text.Open())
        GTEST_SKIP() << "no fonts";
    std::uint64_t frame = 0;
    const auto still = text.Get("Still", 30, false, platform::TextAlign::Left, 0);
    ASSERT_NE(still.picture, nullptr);
    const std::size_t stillBytes = text.Bytes();
    std::size_t fonts = 0;
    for (int size = 40; size <= 100; ++size) {
        ASSERT_NE(text.Get("Still", 30, false, platform::TextAlign::Left, 0).picture, nullptr);
        const auto grown = text.Get("Say: “That's right!”", size, true, platform::TextAlign::Center, 10 * size);
        ASSERT_NE(grown.picture, nullptr) << size;
        ASSERT_EQ(text.Bytes(), stillBytes + grown.picture->Bytes()) << size;
        text.EndFrame(++frame);
        fonts = std::max(fonts, text.OpenFonts());
    }
    EXPECT_LE(fonts, 6u) << "the probe, the still text's and the last frames' sizes";
    const auto last = text.Get("Say: “That's right!”", 100, true, platform::TextAlign::Center, 1000);
    host::TextRenderer fresh(compositor);
    ASSERT_TRUE(fresh.Open());
    const auto reference = fresh.Get("Say: “That's right!”", 100, true, platform::TextAlign::Center, 1000);
    EXPECT_EQ(last.width, reference.width);
    EXPECT_EQ(last.height, reference.height);
}

// Typed text with "<i>" in it is eight characters wide; the same text as a prompt writes it is one
// italic "x". Both are asked of one renderer, so a mask kept for the one is never shown as the other.
TEST(TextRendererTest, OnlyAMarkedTextLosesItsItalicsMarks)
{
    ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
    host::Compositor compositor;
    ASSERT_TRUE(compositor.OpenCanvas(64, 64)) << SDL_GetError();
    host::TextRenderer text(compositor);
    if (!text.Open())
        GTEST_SKIP() << "no fonts";
    using platform::TextMarks;
    const int x = text.Width("x", 40, false);
    ASSERT_GT(x, 0);
    struct Case {
        const char* name;
        const char* text;
        TextMarks marks;
        int minX, maxX; ///< the width in widths of one "x"
    };
    const Case cases[] = {
        { "typed, marks and all", "<i>x</i>", TextMarks::Plain, 5, 12 },
        { "a prompt's italics", "<i>x</i>", TextMarks::Italics, 1, 1 },
        { "an unmatched close typed", "x</i>", TextMarks::Plain, 3, 8 },
        { "a marked text without marks", "x", TextMarks::Italics, 1, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto drawn = text.Get(c.text, 40, false, platform::TextAlign::Left, 0, c.marks);
        ASSERT_NE(drawn.picture, nullptr);
        EXPECT_GE(drawn.width, c.minX * x - 2);
        EXPECT_LE(drawn.width, c.maxX * x + 2);
        EXPECT_EQ(text.Width(c.text, 40, false, c.marks), drawn.width) << "the caret stands where the text ends";
        const auto measured = text.Measure(c.text, 40, false, 0, c.marks);
        EXPECT_EQ(measured.width, drawn.width);
        EXPECT_EQ(measured.height, drawn.height);
    }
}

} // namespace
} // namespace velquin
