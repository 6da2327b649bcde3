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
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(target);
    ASSERT_NE(renderer, nullptr) << SDL_GetError();
    {
        host::TextRenderer text(renderer);
        if (!text.Open())
            GTEST_SKIP() << "no fonts";
        for (const char* words : { "结束游戏", "Start" }) {
            const auto regular = text.Get(words, 60, false, platform::TextAlign::Center, 0);
            const auto bold = text.Get(words, 60, true, platform::TextAlign::Center, 0);
            ASSERT_NE(regular.texture, nullptr) << words;
            ASSERT_NE(bold.texture, nullptr) << words;
            EXPECT_GT(bold.width, regular.width) << words << ": bold strokes are wider";
        }
    }
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(target);
}

} // namespace
} // namespace velquin
