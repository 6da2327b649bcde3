// The sprite cache: an SVG drawn at one size is rasterised once; one drawn at many sizes (the
// gems) is rasterised once per size step and scaled from it, close to its exact rasterisation;
// and what is kept stays within its bound of bytes.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "host/ReadableTexture.h"
#include "host/SpriteCache.h"
#include "platform/app/App.h"
#include "support/TestEngine.h"

namespace velquin {
namespace {

constexpr const char* kGem = "playground/gem1";

// A software renderer drawing into a surface of its own: no window needed.
class SpriteCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            GTEST_SKIP() << "no offscreen video: " << SDL_GetError();
        m_target = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
        m_renderer = m_target ? SDL_CreateSoftwareRenderer(m_target) : nullptr;
        if (!m_renderer)
            GTEST_SKIP() << "no software renderer: " << SDL_GetError();
    }
    void TearDown() override
    {
        if (m_renderer)
            SDL_DestroyRenderer(m_renderer);
        if (m_target)
            SDL_FreeSurface(m_target);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    std::unique_ptr<host::SpriteCache> NewCache()
    {
        return std::make_unique<host::SpriteCache>(m_renderer, platform::App().resourceFolder / "Images");
    }

    testing::TestEngine t;
    SDL_Surface* m_target { nullptr };
    SDL_Renderer* m_renderer { nullptr };
};

TEST_F(SpriteCacheTest, ASpriteAtOneSizeIsRasterisedOnceAndAtManySizesOncePerStep)
{
    auto cache = NewCache();
    for (std::uint64_t frame = 1; frame <= 600; ++frame) {
        ASSERT_NE(cache->Get("chooser/kelvo", 300, 200), nullptr);
        cache->EndFrame(frame);
    }
    EXPECT_EQ(cache->Rasterisations(), 1u);

    auto gems = NewCache();
    // Sizes from 60 to 300 px, each drawn for a few frames, as new gems of their own sizes come.
    std::uint64_t frame = 0;
    for (int size = 60; size <= 300; size += 6) {
        for (int i = 0; i < 3; ++i) {
            SDL_Texture* texture = gems->Get(kGem, size, size);
            ASSERT_NE(texture, nullptr) << size;
            int w = 0, h = 0;
            SDL_QueryTexture(texture, nullptr, nullptr, &w, &h);
            ASSERT_EQ(w, size);
            ASSERT_EQ(h, size);
            gems->EndFrame(++frame);
        }
    }
    // Three exact sizes, then one per quarter octave from 66 to 300 px.
    EXPECT_LE(gems->Rasterisations(), static_cast<std::uint64_t>(host::SpriteCache::kManySizes) + 10);
}

TEST_F(SpriteCacheTest, AScaledSizeLooksLikeItsExactRasterisation)
{
    auto gems = NewCache();
    std::uint64_t frame = 0;
    for (int size : { 100, 110, 120, 130 })
        gems->Get(kGem, size, size), gems->EndFrame(++frame);
    SDL_Texture* scaled = gems->Get(kGem, 157, 157);
    auto exact = NewCache();
    SDL_Texture* reference = exact->Get(kGem, 157, 157);
    ASSERT_TRUE(scaled && reference);
    int pitchA = 0, pitchB = 0;
    const Uint32* a = host::ReadPixelsOf(scaled, pitchA);
    const Uint32* b = host::ReadPixelsOf(reference, pitchB);
    ASSERT_TRUE(a && b);
    double sum = 0;
    for (int y = 0; y < 157; ++y)
        for (int x = 0; x < 157; ++x) {
            const Uint32 p = a[y * pitchA / 4 + x], q = b[y * pitchB / 4 + x];
            for (int shift : { 24, 16, 8, 0 })
                sum += std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((q >> shift) & 0xFF));
        }
    // Scaled down from its step by less than a fifth: on average within a few levels.
    EXPECT_LT(sum / (157.0 * 157.0 * 4), 6.0);
}

TEST_F(SpriteCacheTest, WhatIsKeptStaysWithinItsBytes)
{
    auto cache = NewCache();
    std::uint64_t frame = 0;
    // Sizes of 1 to 4 MB each, every one drawn once: far more than the bound in all.
    for (int size = 500; size < 1000; size += 10) {
        ASSERT_NE(cache->Get(kGem, size, size), nullptr);
        cache->EndFrame(++frame);
        const std::size_t own = static_cast<std::size_t>(size) * size * 4;
        ASSERT_LE(cache->Bytes(), host::SpriteCache::kMaxBytes + own) << size;
    }
    // What was let go is made again when asked for.
    EXPECT_NE(cache->Get(kGem, 500, 500), nullptr);
}

} // namespace
} // namespace velquin
