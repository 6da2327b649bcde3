// Bold text in Chinese is bold: the CJK font has no bold face, so it is emboldened.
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

} // namespace
} // namespace velquin
