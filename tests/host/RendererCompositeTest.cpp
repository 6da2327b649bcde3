#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/engine/Engine.h"
#include "platform/engine/Widgets.h"
#include "support/HeadlessCanvas.h"
#include "support/TestEngine.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;

constexpr const char* kScreen = "RendererCompositeTest";

void BuildRedPage()
{
    auto& page = platform::Engine::Get().CreateObject("Page");
    page.GetLayout().size = { 1080, 1920 };
    page.AddComponent<platform::Panel>().background = { 1, 0, 0, 1 };
}

int Channel(std::uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xFF); }

// The software renderer composites sprites and texts itself: tinted, faded and cut at the canvas's
// edge, a sprite must come out as SDL's colour mod and blending would draw it.
TEST(RendererCompositeTest, ATintedFadedSpriteCutAtTheEdgeBlendsAsSdlWould)
{
    const fs::path images = fs::temp_directory_path() / ("velquin-composite-" + std::to_string(::getpid()));
    fs::create_directories(images);
    std::ofstream(images / "grey.svg") << R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">)"
                                          R"(<rect width="100" height="100" fill="#808080"/></svg>)";
    testing::TestEngine t;
    if (!platform::Engine::HasScreen(kScreen))
        platform::Engine::RegisterScreen(kScreen, BuildRedPage);
    t.LoadScreen(kScreen);
    // Centred on the left edge, so that its left half lies outside the canvas.
    auto& sprite = platform::Engine::Get().CreateObject("Sprite");
    sprite.GetLayout().position = { -540, 0 };
    sprite.GetLayout().size = { 200, 200 };
    sprite.SetOpacity(0.5f);
    sprite.AddComponent<platform::Image>("grey", platform::Color { 1, 0.5f, 0.25f, 1 });
    testing::HeadlessCanvas canvas;
    const bool open = canvas.Open(images);
    const bool drawn = open && canvas.Draw(t.engine());
    fs::remove_all(images);
    if (!open)
        GTEST_SKIP() << "no offscreen video: " << canvas.Error();
    ASSERT_TRUE(drawn);
    // Grey 128 tinted to (128, 64, 32), half over red (255, 0, 0).
    for (const int x : { 0, 50, 99 }) {
        SCOPED_TRACE(x);
        const std::uint32_t p = canvas.At(x, 960);
        EXPECT_NEAR(Channel(p, 16), 191, 2);
        EXPECT_NEAR(Channel(p, 8), 32, 2);
        EXPECT_NEAR(Channel(p, 0), 16, 2);
    }
    EXPECT_EQ(canvas.At(101, 960), 0xFFFF0000u);
    EXPECT_EQ(canvas.At(50, 859), 0xFFFF0000u);
}

} // namespace
} // namespace velquin
