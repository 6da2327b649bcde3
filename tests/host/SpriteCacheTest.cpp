// The sprite cache: an SVG drawn at one size is rasterised once; one drawn at many sizes (the
// gems) is rasterised once per size step and scaled from it, close to its exact rasterisation;
// and what is kept stays within its bound of bytes.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "host/Compositor.h"
#include "host/SpriteCache.h"
#include "platform/app/App.h"
#include "support/TestEngine.h"

namespace velquin {
namespace {

constexpr const char* kGem = "playground/gem1";

// A canvas of the compositor's own: no window needed.
class SpriteCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            GTEST_SKIP() << "no offscreen video: " << SDL_GetError();
        m_compositor = std::make_unique<host::Compositor>();
        if (!m_compositor->OpenCanvas(kSide, kSide))
            GTEST_SKIP() << "no canvas: " << SDL_GetError();
    }
    void TearDown() override
    {
        m_compositor.reset();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    std::unique_ptr<host::SpriteCache> NewCache()
    {
        return std::make_unique<host::SpriteCache>(*m_compositor, platform::App().resourceFolder / "Images");
    }
    /// `found` drawn at kSide x kSide over white, as 0xAARRGGBB.
    std::vector<std::uint32_t> Drawn(const host::SpriteCache::Found& found)
    {
        m_compositor->Clear({ 255, 255, 255, 255 });
        m_compositor->Draw(*found.picture, nullptr, { 0, 0, kSide, kSide }, {});
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kSide) * kSide);
        EXPECT_TRUE(m_compositor->ReadPixels({ 0, 0, kSide, kSide }, pixels.data(), kSide * 4));
        return pixels;
    }

    static constexpr int kSide = 157;
    testing::TestEngine t;
    std::unique_ptr<host::Compositor> m_compositor;
};

TEST_F(SpriteCacheTest, ASpriteAtOneSizeIsRasterisedOnceAndAtManySizesOncePerStep)
{
    auto cache = NewCache();
    for (std::uint64_t frame = 1; frame <= 600; ++frame) {
        ASSERT_TRUE(cache->Get("chooser/kelvo", 300, 200));
        cache->EndFrame(frame);
    }
    EXPECT_EQ(cache->Rasterisations(), 1u);

    auto gems = NewCache();
    // Sizes from 60 to 300 px, each drawn for a few frames, as new gems of their own sizes come.
    std::uint64_t frame = 0;
    for (int size = 60; size <= 300; size += 6) {
        for (int i = 0; i < 3; ++i) {
            const auto found = gems->Get(kGem, size, size);
            ASSERT_TRUE(found.picture) << size;
            ASSERT_EQ(found.picture->Width(), size);
            ASSERT_EQ(found.picture->Height(), size);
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
    const auto scaled = gems->Get(kGem, kSide, kSide);
    auto exact = NewCache();
    const auto reference = exact->Get(kGem, kSide, kSide);
    ASSERT_TRUE(scaled.picture && reference.picture);
    ASSERT_TRUE(gems->Stepped(kGem));
    ASSERT_FALSE(exact->Stepped(kGem));
    ASSERT_EQ(scaled.picture->Width(), kSide);
    ASSERT_EQ(reference.picture->Width(), kSide);
    const auto a = Drawn(scaled), b = Drawn(reference);
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        for (int shift : { 16, 8, 0 })
            sum += std::abs(static_cast<int>((a[i] >> shift) & 0xFF) - static_cast<int>((b[i] >> shift) & 0xFF));
    // Scaled down from its step by less than a fifth: on average within a few levels.
    EXPECT_LT(sum / (static_cast<double>(a.size()) * 3), 6.0);
}

TEST_F(SpriteCacheTest, WhatIsKeptStaysWithinItsBytes)
{
    auto cache = NewCache();
    std::uint64_t frame = 0;
    // Sizes of 1 to 4 MB each, every one drawn once: far more than the bound in all.
    for (int size = 500; size < 1000; size += 10) {
        ASSERT_TRUE(cache->Get(kGem, size, size));
        cache->EndFrame(++frame);
        // One size's rasterisation, or one ladder (a quarter octave up, and its halvings).
        const std::size_t own = static_cast<std::size_t>(size) * size * 4 * 2;
        ASSERT_LE(cache->Bytes(), host::SpriteCache::kMaxBytes + own) << size;
    }
    // What was let go is made again when asked for.
    EXPECT_TRUE(cache->Get(kGem, 500, 500));
}

TEST_F(SpriteCacheTest, AnotherScreensPicturesGoAndComeBackTheSame)
{
    auto cache = NewCache();
    std::uint64_t frame = 0;
    const auto before = Drawn(cache->Get("chooser/kelvo", kSide, kSide));
    // Gems at many sizes: a ladder and its scaled sizes.
    for (int size = 100; size < 160; size += 10) {
        ASSERT_TRUE(cache->Get(kGem, size, size));
        cache->EndFrame(++frame);
    }
    // The next screen draws one gem only.
    ASSERT_TRUE(cache->Get(kGem, 150, 150));
    const std::size_t kept = cache->Bytes();
    cache->ForgetUnusedBefore(frame);
    EXPECT_LT(cache->Bytes(), kept);
    EXPECT_GT(cache->Bytes(), 0u) << "what this frame drew stays";
    ASSERT_TRUE(cache->Get(kGem, 150, 150));
    cache->EndFrame(++frame);
    cache->ForgetUnusedBefore(frame + 1);
    EXPECT_EQ(cache->Bytes(), 0u);
    EXPECT_EQ(Drawn(cache->Get("chooser/kelvo", kSide, kSide)), before);
    EXPECT_TRUE(cache->Get(kGem, 120, 120));
}

} // namespace
} // namespace velquin
