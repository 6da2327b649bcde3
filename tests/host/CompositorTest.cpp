// The compositor on the app's canvas: fills, masks, tinted, scaled and turned pictures land where
// and in what colour SDL's renderer would put them, nothing is drawn outside the clip, a window
// is sent only the rectangles asked for, and a resized window gets a canvas of its size.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "host/Compositor.h"

namespace velquin {
namespace {

using host::Compositor;

// The side of the square canvas, in pixels; valid coordinates run from 0 to 63.
constexpr int kSide = 64;

// Takes one 8-bit channel out of a 0xAARRGGBB pixel: shift 16 gives red, 8 green and 0 blue.
int Channel(std::uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xFF); }

/// A picture of `w` x `h` pixels of `colour(x, y)` (0xAARRGGBB, straight alpha).
host::Picture PictureOf(const Compositor& compositor, int w, int h, const std::function<std::uint32_t(int, int)>& colour)
{
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    // The pitch is the length of a row in bytes and may include padding, so the row is found on a
    // byte pointer before the cast to 32-bit pixels.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            reinterpret_cast<std::uint32_t*>(static_cast<Uint8*>(surface->pixels) + y * surface->pitch)[x] = colour(x, y);
    // The surface is freed right after this call, so the picture has to hold its own pixels, and
    // MakePicture must not free the surface itself.
    host::Picture picture = compositor.MakePicture(surface);
    SDL_FreeSurface(surface);
    return picture;
}

class CompositorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // SDL reads the driver hint when video starts, so it is set before that. Where there is no
        // offscreen driver the tests are skipped, not failed.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            GTEST_SKIP() << "no offscreen video: " << SDL_GetError();
    }
    void TearDown() override { SDL_QuitSubSystem(SDL_INIT_VIDEO); }

    // Reads back a single pixel; the 4 is the length in bytes of its one-pixel row.
    static std::uint32_t At(Compositor& compositor, int x, int y)
    {
        std::uint32_t pixel = 0;
        EXPECT_TRUE(compositor.ReadPixels({ x, y, 1, 1 }, &pixel, 4));
        return pixel;
    }
};

TEST_F(CompositorTest, WhatIsDrawnLandsWhereAndAsSdlWouldDrawIt)
{
    struct Probe {
        int x, y;
        int r, g, b;
    };
    // A drawing and the pixels to look at afterwards. Probes sit just inside and just outside an
    // edge where the exact extent matters.
    struct Case {
        std::string name;
        std::function<void(Compositor&)> draw; ///< over a white canvas
        std::vector<Probe> probes;
    };
    // The expected colours follow from blending over white: blue at alpha 128 leaves 255 * (1 -
    // 128/255) = 127 of red and green. In the second case 8.7 is cut to 8 and 4.9 to 4, so pixels
    // 8 to 11 are filled and 12 stays white.
    const std::vector<Case> cases = {
        { "a translucent fill blends by its alpha",
          [](Compositor& c) { c.Fill({ 8, 8, 16, 16 }, { 0, 0, 255, 128 }); },
          { { 8, 8, 127, 127, 255 }, { 23, 23, 127, 127, 255 }, { 24, 24, 255, 255, 255 } } },
        { "a fill is cut to whole pixels as SDL cuts it",
          [](Compositor& c) { c.Fill({ 8.7f, 8.7f, 4.9f, 4.9f }, { 0, 0, 0, 255 }); },
          { { 8, 8, 0, 0, 0 }, { 11, 11, 0, 0, 0 }, { 12, 12, 255, 255, 255 } } },
        { "a mask is its colour through its coverage",
          [](Compositor& c) {
              // The coverage is full everywhere, so only the colour's alpha of 128 thins the red,
              // giving 255, 127, 127. Starting at 4 and 16 wide, the mask ends at pixel 19.
              const std::vector<std::uint8_t> coverage(16 * 16, 255);
              const auto mask = c.MakeMask(16, 16, coverage.data());
              c.Draw(mask, nullptr, { 4, 4, 16, 16 }, { 255, 0, 0, 128 });
          },
          { { 4, 4, 255, 127, 127 }, { 19, 19, 255, 127, 127 }, { 20, 20, 255, 255, 255 } } },
        { "a tinted picture is its colours times the tint",
          [](Compositor& c) {
              // The grey is 128 in each channel, and the tint scales it: 128 * 128/255 is about
              // 64, and 128 * 64/255 about 32.
              const auto grey = PictureOf(c, 8, 8, [](int, int) { return 0xFF808080u; });
              c.Draw(grey, nullptr, { 0, 0, 8, 8 }, { 255, 128, 64, 255 });
          },
          { { 3, 3, 128, 64, 32 } } },
        { "a white picture in a colour is that colour by its alpha, in a quarter of the bytes",
          [](Compositor& c) {
              const auto white = PictureOf(c, 8, 8, [](int x, int) { return x < 4 ? 0x80FFFFFFu : 0x00000000u; });
              // One byte a pixel, not four: a picture that is white throughout needs only its
              // alpha kept, as its colour comes from the draw call.
              EXPECT_EQ(white.Bytes(), 8u * 8u);
              c.Draw(white, nullptr, { 0, 0, 8, 8 }, { 0, 0, 255, 255 });
              // The two alphas multiply: 128 * 128/255 is about 64, so green and blue fall from
              // 255 to 191.
              c.Draw(white, nullptr, { 0, 10, 8, 8 }, { 255, 0, 0, 128 });
          },
          { { 1, 1, 127, 127, 255 }, { 6, 6, 255, 255, 255 }, { 1, 11, 255, 191, 191 } } },
        { "a white picture's part, scaled once and turned, is drawn as a coloured one",
          [](Compositor& c) {
              const auto halves = PictureOf(c, 4, 4, [](int x, int) { return x < 2 ? 0xFFFFFFFFu : 0x00000000u; });
              const SDL_Rect left { 0, 0, 2, 4 };
              // The opaque left half alone is stretched over the 8 pixels from 10 to 17. Had the
              // whole picture been drawn, pixel 15 would lie in its transparent half and stay
              // white.
              c.Draw(halves, &left, { 10, 10, 8, 8 }, { 255, 0, 0, 255 });
              // After scaling, the opaque half is 8 columns wide, so x 32 is green and x 44,
              // beyond column 37, is still white.
              const auto scaled = c.Scaled(halves, 16, 16);
              ASSERT_EQ(scaled.Width(), 16);
              c.Draw(scaled, nullptr, { 30, 0, 16, 16 }, { 0, 255, 0, 255 });
              c.Draw(halves, nullptr, { 30, 40, 20, 20 }, { 0, 0, 0, 255 }, 90);
          },
          { { 10, 10, 255, 0, 0 }, { 15, 15, 255, 0, 0 }, { 20, 20, 255, 255, 255 }, { 32, 8, 0, 255, 0 }, { 44, 8, 255, 255, 255 }, { 40, 43, 0, 0, 0 }, { 40, 57, 255, 255, 255 } } },
        { "a part of a picture is drawn, not its neighbours",
          [](Compositor& c) {
              const auto halves = PictureOf(c, 8, 4, [](int x, int) { return x < 4 ? 0xFFFF0000u : 0xFF0000FFu; });
              // The red half touches the part being drawn, so the probe on the first column would
              // show any red that leaked in.
              const SDL_Rect right { 4, 0, 4, 4 };
              c.Draw(halves, &right, { 10, 10, 4, 4 }, {});
          },
          { { 10, 10, 0, 0, 255 }, { 13, 13, 0, 0, 255 } } },
        { "a picture scaled up keeps each quarter's colour",
          [](Compositor& c) {
              // Each source pixel covers 20 by 20 on the canvas. The probes stay near the corners,
              // away from the middle, where smooth scaling may mix neighbouring colours.
              const auto quarters = PictureOf(c, 2, 2, [](int x, int y) {
                  return x == 0 ? (y == 0 ? 0xFFFF0000u : 0xFF00FF00u) : (y == 0 ? 0xFF0000FFu : 0xFF000000u);
              });
              c.Draw(quarters, nullptr, { 0, 0, 40, 40 }, {});
          },
          { { 5, 5, 255, 0, 0 }, { 34, 5, 0, 0, 255 }, { 5, 34, 0, 255, 0 }, { 34, 34, 0, 0, 0 } } },
        { "a picture turned a quarter clockwise puts its left end on top",
          [](Compositor& c) {
              const auto halves = PictureOf(c, 20, 10, [](int x, int) { return x < 10 ? 0xFFFF0000u : 0xFF0000FFu; });
              // The target is centred on (32, 32), and turning it about its centre makes it 10
              // wide and 20 tall, from y 22 to 41. The red left end is then at the top, and (24,
              // 32), which the unturned picture would cover, stays white.
              c.Draw(halves, nullptr, { 22, 27, 20, 10 }, {}, 90);
          },
          { { 32, 25, 255, 0, 0 }, { 32, 39, 0, 0, 255 }, { 24, 32, 255, 255, 255 } } },
        { "a turned picture keeps its colours",
          [](Compositor& c) {
              const auto grey = PictureOf(c, 20, 20, [](int, int) { return 0xFF404040u; });
              // The probe is at the centre of the turn, which stays covered at any angle; 0x40 is
              // 64 in each channel.
              c.Draw(grey, nullptr, { 22, 22, 20, 20 }, {}, 30);
          },
          { { 32, 32, 64, 64, 64 } } },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Each case gets its own compositor and a fresh white canvas, so nothing drawn by one
        // shows in the next.
        Compositor compositor;
        ASSERT_TRUE(compositor.OpenCanvas(kSide, kSide)) << SDL_GetError();
        compositor.Clear({ 255, 255, 255, 255 });
        test.draw(compositor);
        for (const Probe& p : test.probes) {
            SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
            const std::uint32_t pixel = At(compositor, p.x, p.y);
            // The tolerance of 2 leaves room for rounding in blending and scaling.
            EXPECT_NEAR(Channel(pixel, 16), p.r, 2);
            EXPECT_NEAR(Channel(pixel, 8), p.g, 2);
            EXPECT_NEAR(Channel(pixel, 0), p.b, 2);
        }
    }
}

TEST_F(CompositorTest, NothingChangesOutsideTheClipButAClearPaintsEverything)
{
    Compositor compositor;
    ASSERT_TRUE(compositor.OpenCanvas(kSide, kSide)) << SDL_GetError();
    compositor.Clear({ 255, 255, 255, 255 });
    // The clip covers pixels 10 to 29 both ways, so 9 and 30 are the first ones outside it.
    const SDL_Rect clip { 10, 10, 20, 20 };
    compositor.SetClip(&clip);
    const auto black = PictureOf(compositor, kSide, kSide, [](int, int) { return 0xFF000000u; });
    // A fill, a straight picture and a turned one all reach beyond the clip, so each of the three
    // has to respect it. The straight black picture covers the whole clip, which is why no red
    // remains inside.
    compositor.Fill({ 0, 0, kSide, kSide }, { 255, 0, 0, 255 });
    compositor.Draw(black, nullptr, { 0, 0, 32, kSide }, {});
    compositor.Draw(black, nullptr, { 0, 0, kSide, kSide }, {}, 45);
    EXPECT_EQ(At(compositor, 9, 15), 0xFFFFFFFFu);
    EXPECT_EQ(At(compositor, 30, 15), 0xFFFFFFFFu);
    EXPECT_EQ(At(compositor, 15, 30), 0xFFFFFFFFu);
    EXPECT_EQ(At(compositor, 10, 10), 0xFF000000u);
    EXPECT_EQ(At(compositor, 29, 29) & 0xFFFFFFu, 0u);
    // Clear ignores the clip but must leave it in place, so the same rectangle is read back
    // afterwards.
    compositor.Clear({ 0, 255, 0, 255 });
    EXPECT_EQ(At(compositor, 0, 0), 0xFF00FF00u);
    SDL_Rect kept {};
    ASSERT_TRUE(compositor.Clip(kept));
    EXPECT_TRUE(SDL_RectEquals(&kept, &clip));
}

TEST_F(CompositorTest, AWindowIsSentTheChangedRectanglesAndARezisedOneGetsANewCanvas)
{
    // Asks SDL for a plain software window surface, which the test reads back further down. It is
    // set before the window is created.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Window* window = SDL_CreateWindow("compositor", 0, 0, kSide, kSide, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    {
        // The inner block destroys the compositor while the window it was opened on still exists.
        Compositor compositor;
        ASSERT_TRUE(compositor.OpenCanvas(kSide, kSide, window)) << SDL_GetError();
        compositor.Clear({ 255, 0, 0, 255 });
        // With no list, the whole canvas is sent, so the window is red all over. The canvas then
        // turns blue but only pixels 8 to 15 are sent, so 16 must still show red.
        compositor.Present(nullptr);
        compositor.Clear({ 0, 0, 255, 255 });
        const std::vector<SDL_Rect> changed { { 8, 8, 8, 8 } };
        compositor.Present(&changed);
        SDL_Surface* shown = SDL_GetWindowSurface(window);
        ASSERT_NE(shown, nullptr);
        // The window's pixel format is SDL's choice, so the channels are taken out through the
        // surface's own format and put together again as 0xRRGGBB.
        const auto pixel = [shown](int x, int y) {
            const Uint32 p = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(shown->pixels) + y * shown->pitch)[x];
            Uint8 r = 0, g = 0, b = 0;
            SDL_GetRGB(p, shown->format, &r, &g, &b);
            return (static_cast<std::uint32_t>(r) << 16) | (static_cast<std::uint32_t>(g) << 8) | b;
        };
        EXPECT_EQ(pixel(8, 8), 0x0000FFu);
        EXPECT_EQ(pixel(15, 15), 0x0000FFu);
        EXPECT_EQ(pixel(16, 16), 0xFF0000u) << "outside the changed rectangle: as last shown";

        EXPECT_FALSE(compositor.FollowWindow()) << "the same size keeps its canvas";
        // The generation has to change along with the canvas, so that code which remembers the
        // number can tell that the canvas was replaced.
        const std::uint64_t before = compositor.Generation();
        SDL_SetWindowSize(window, kSide * 2, kSide);
        ASSERT_TRUE(compositor.FollowWindow());
        int w = 0, h = 0;
        compositor.OutputSize(w, h);
        EXPECT_EQ(w, kSide * 2);
        EXPECT_EQ(h, kSide);
        EXPECT_NE(compositor.Generation(), before);
        SDL_GetRendererOutputSize(compositor.Sdl(), &w, &h);
        EXPECT_EQ(w, kSide * 2) << "SDL's renderer draws on the new canvas";
    }
    SDL_DestroyWindow(window);
}

} // namespace
} // namespace velquin
