// Starts the real velquin binary headless with a UI script on the app chooser.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "support/ChildProcess.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;

class HostProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("velquin-host-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs velquin with `script` (no shell between); returns its exit status and keeps what it
    // printed.
    int RunWithScript(const std::string& script, const std::vector<std::string>& extra = {})
    {
        std::ofstream(dir / "script.ui") << script;
        std::vector<std::string> args { "--headless", "--fixed-dt", "0.016", "--seconds", "5", "--data-dir",
                                        (dir / "data").string(), "--config-dir", (dir / "config").string(),
                                        "--start-screen", "V2-CorvaneIntro", "--ui-script", (dir / "script.ui").string() };
        args.insert(args.end(), extra.begin(), extra.end());
        testing::ChildProcess app(VELQUIN_BINARY, args, dir / "stderr.txt");
        const int status = app.Started() ? app.Wait(60) : -1;
        stderrText = app.Output();
        return status;
    }

    static bool IsPng(const fs::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        char magic[8] {};
        in.read(magic, 8);
        return in && std::string(magic, 8) == "\x89PNG\r\n\x1a\n" && fs::file_size(file) > 1000;
    }

    /// The chooser drawn by velquin --headless at `size`.
    SDL_Surface* Shoot(const std::string& size)
    {
        const auto file = dir / ("chooser-" + size + ".png");
        EXPECT_EQ(RunWithScript("wait-for HandleKelvo\nwait 0.2\nquit\n", { "--size", size, "--screenshot", file.string() }),
                  0)
            << stderrText;
        SDL_Surface* picture = IMG_Load(file.string().c_str());
        EXPECT_NE(picture, nullptr) << IMG_GetError();
        return picture;
    }

    fs::path dir;
    std::string stderrText;
};

TEST_F(HostProcessTest, ScriptOnTheChooserPassesAndWritesScreenshots)
{
    const auto shot = (dir / "in-script.png").string();
    const int status = RunWithScript("wait-for HandleKelvo\n"
                                     "expect-text HandleKelvo/Title Kelvo\n"
                                     "expect-text SignedInAsText \"Signed in as \"\n"
                                     "click HandleOrvid\n"
                                     "wait-log \"HandleOrvid pressed\" 1\n"
                                     "screenshot " +
                                         shot + "\n"
                                                "wait 0.1\n"
                                                "quit\n",
                                     { "--screenshot", (dir / "at-exit.png").string() });
    EXPECT_EQ(status, 0) << stderrText;
    EXPECT_TRUE(IsPng(shot));
    EXPECT_TRUE(IsPng(dir / "at-exit.png"));
    // A scripted run ends with a short account of what it did.
    EXPECT_NE(stderrText.find("paired with a glass: no"), std::string::npos) << stderrText;
    EXPECT_NE(stderrText.find("rounds played: 0"), std::string::npos) << stderrText;
    EXPECT_NE(stderrText.find("pictures: 2 in " + dir.string()), std::string::npos) << stderrText;
}

TEST_F(HostProcessTest, FailingExpectationExitsWithThree)
{
    const int status = RunWithScript("wait 0.05\nexpect-text HandleKelvo/Title Kelvin\nquit\n");
    EXPECT_EQ(status, 3);
    EXPECT_NE(stderrText.find("expected \"Kelvin\", found \"Kelvo\""), std::string::npos) << stderrText;
}

Uint32 PixelAt(SDL_Surface* surface, int x, int y)
{
    Uint32 pixel = 0;
    std::memcpy(&pixel, static_cast<const Uint8*>(surface->pixels) + y * surface->pitch + x * surface->format->BytesPerPixel,
                surface->format->BytesPerPixel);
    Uint8 r = 0, g = 0, b = 0;
    SDL_GetRGB(pixel, surface->format, &r, &g, &b);
    return (Uint32(r) << 16) | (Uint32(g) << 8) | b;
}

/// Of points sampled every 31 x 37 pixels over the rows `fromRow` to `toRow` of `reference`, how
/// many differ clearly from the point of `picture` that `place` maps them to.
struct FarPoints {
    int far { 0 };
    int samples { 0 };
};
template <class Place>
FarPoints CompareRows(SDL_Surface* reference, SDL_Surface* picture, int fromRow, int toRow, Place place)
{
    FarPoints result;
    for (int y = fromRow + 20; y < toRow; y += 37)
        for (int x = 20; x < reference->w; x += 31) {
            const auto [px, py] = place(x, y);
            const Uint32 a = PixelAt(reference, x, y);
            const Uint32 b = PixelAt(picture, px, py);
            int d = 0;
            for (int shift : { 16, 8, 0 })
                d = std::max(d, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
            result.far += d > 48;
            ++result.samples;
        }
    return result;
}

// Every 16:9 phone shows the whole screen: the picture at another --size is the 1080x1920 one
// scaled to fit (and centred), not a crop of it.
TEST_F(HostProcessTest, EverySizeShowsTheWholeScreenScaled)
{
    SDL_Surface* reference = Shoot("1080x1920");
    ASSERT_NE(reference, nullptr);
    for (const auto& [size, w, h] : { std::tuple { "720x1280", 720, 1280 }, std::tuple { "1440x2560", 1440, 2560 } }) {
        SCOPED_TRACE(size);
        SDL_Surface* picture = Shoot(size);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->w, w);
        EXPECT_EQ(picture->h, h);
        const double scale = std::min(w / 1080.0, h / 1920.0);
        const double left = (w - 1080 * scale) / 2, top = (h - 1920 * scale) / 2;
        const FarPoints points = CompareRows(reference, picture, 0, 1920, [&](int x, int y) {
            return std::pair { static_cast<int>(left + x * scale), static_cast<int>(top + y * scale) };
        });
        EXPECT_LT(points.far, points.samples / 20) << "of " << points.samples << " points, " << points.far << " differ";
        SDL_FreeSurface(picture);
    }
    SDL_FreeSurface(reference);
}

// A phone taller than 16:9 uses its height: no bands above and below; the top bar is at the
// top edge as on a 16:9 phone, the signed-in bar and the buttons above it at the bottom edge.
TEST_F(HostProcessTest, TallPhonesKeepTheTopBarAtTheTopAndTheActionsAtTheBottom)
{
    SDL_Surface* reference = Shoot("1080x1920");
    ASSERT_NE(reference, nullptr);
    for (const auto& [size, h] : { std::pair { "1080x2340", 2340 }, std::pair { "1080x2400", 2400 } }) {
        SCOPED_TRACE(size);
        SDL_Surface* picture = Shoot(size);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->w, 1080);
        EXPECT_EQ(picture->h, h);
        // The top bar and the question under it, then the action row and the signed-in bar.
        const FarPoints top = CompareRows(reference, picture, 0, 500, [](int x, int y) { return std::pair { x, y }; });
        EXPECT_LT(top.far, top.samples / 20) << "top: of " << top.samples << " points, " << top.far << " differ";
        const int extra = h - 1920;
        const FarPoints bottom = CompareRows(reference, picture, 1920 - 480, 1920, [extra](int x, int y) {
            return std::pair { x, y + extra };
        });
        EXPECT_LT(bottom.far, bottom.samples / 20) << "bottom: of " << bottom.samples << " points, " << bottom.far << " differ";
        SDL_FreeSurface(picture);
    }
    SDL_FreeSurface(reference);
}

// A desktop window (not headless) dragged from 16:9 to 20:9: the canvas follows its shape and the
// chooser is laid out again for it, as a 20:9 phone shows it, without bands. The window is on
// SDL's offscreen video driver, so no display is needed.
TEST_F(HostProcessTest, AWindowResizedToATallerShapeGetsTheTallerCanvas)
{
    SDL_Surface* reference = Shoot("1080x1920");
    ASSERT_NE(reference, nullptr);
    const auto before = (dir / "before.png").string(), after = (dir / "after.png").string();
    // The window opens fitted to the (offscreen) desktop; first it is given the phone's size.
    // Both pictures are taken before the first gem drifts in (the reference is too), so that
    // only the layout is compared.
    std::ofstream(dir / "resize.ui") << "wait-for HandleKelvo\nwindow-size 1080 1920\nwait 0.1\nscreenshot " << before
                                     << "\nwindow-size 1080 2400\nwait-log \"canvas follows its new shape, "
                                        "1080x2400\" 2\nwait 0.1\nscreenshot "
                                     << after << "\nquit\n";
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // Under the sanitizers: the offscreen window's graphics library, which SDL loads and unloads,
    // leaves allocations the leak check reports from a module it can no longer name (with or
    // without a resize); the app's own leaks are checked by every headless run.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string asanBefore = asan ? asan : "";
    ::setenv("ASAN_OPTIONS", (asanBefore.empty() ? "" : asanBefore + ":").append("detect_leaks=0").c_str(), 1);
    testing::ChildProcess app(VELQUIN_BINARY,
                              { "--fixed-dt", "0.016", "--seconds", "5", "--size", "1080x1920", "--data-dir",
                                (dir / "data").string(), "--config-dir", (dir / "config").string(), "--start-screen",
                                "V2-CorvaneIntro", "--ui-script", (dir / "resize.ui").string() },
                              dir / "stderr.txt");
    ::unsetenv("SDL_VIDEODRIVER");
    if (asan)
        ::setenv("ASAN_OPTIONS", asanBefore.c_str(), 1);
    else
        ::unsetenv("ASAN_OPTIONS");
    const int status = app.Started() ? app.Wait(60) : -1;
    if (status != 0 && app.Output().find("offscreen") != std::string::npos && !fs::exists(before))
        GTEST_SKIP() << "no offscreen window: " << app.Output();
    ASSERT_EQ(status, 0) << app.Output();
    SDL_Surface* first = IMG_Load(before.c_str());
    SDL_Surface* picture = IMG_Load(after.c_str());
    ASSERT_NE(first, nullptr) << IMG_GetError();
    ASSERT_NE(picture, nullptr) << IMG_GetError();
    EXPECT_EQ(first->w, 1080);
    EXPECT_EQ(first->h, 1920);
    EXPECT_EQ(picture->w, 1080);
    EXPECT_EQ(picture->h, 2400);
    // The top bar at the top edge, the actions and the signed-in bar at the bottom edge.
    const FarPoints top = CompareRows(reference, picture, 0, 500, [](int x, int y) { return std::pair { x, y }; });
    EXPECT_LT(top.far, top.samples / 20) << "top: of " << top.samples << " points, " << top.far << " differ";
    const FarPoints bottom =
        CompareRows(reference, picture, 1920 - 480, 1920, [](int x, int y) { return std::pair { x, y + 480 }; });
    EXPECT_LT(bottom.far, bottom.samples / 20) << "bottom: of " << bottom.samples << " points, " << bottom.far << " differ";
    SDL_FreeSurface(first);
    SDL_FreeSurface(picture);
    SDL_FreeSurface(reference);
}

} // namespace
} // namespace velquin
