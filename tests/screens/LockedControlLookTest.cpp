#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "host/Renderer.h"
#include "platform/app/App.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Widgets.h"
#include "support/TestEngine.h"

namespace velquin {
namespace {

using platform::Color;

constexpr const char* kScreen = "LockedControlLookTest";
constexpr Color kFill = Color::Rgb(200, 0, 0);

// Four red squares in a row, each carrying one kind of control, and a fifth with a locked
// button's caption below it.
void BuildControls()
{
    auto& engine = platform::Engine::Get();
    auto& root = engine.CreateObject("Root");
    root.GetLayout().size = { 1080, 1920 };
    const float xs[] = { -400, -200, 0, 200, 400 };
    for (int i = 0; i < 5; ++i) {
        auto& box = root.CreateChild("Box" + std::to_string(i));
        box.GetLayout().position = { xs[i], 0 };
        box.GetLayout().size = { 120, 120 };
        box.AddComponent<platform::Panel>(kFill, 0.0f);
    }
    root.FindChild("Box0")->AddComponent<platform::Button>();
    root.FindChild("Box1")->AddComponent<platform::Button>().interactable = false;
    root.FindChild("Box2")->AddComponent<platform::Toggle>().interactable = false;
    root.FindChild("Box3")->AddComponent<platform::Slider>().interactable = false;
    // A square on a locked button is faded with it.
    auto& locked = *root.FindChild("Box4");
    locked.GetComponent<platform::Panel>()->background = Color::Rgb(255, 255, 255);
    locked.AddComponent<platform::Button>().interactable = false;
    auto& inner = locked.CreateChild("Inner");
    inner.GetLayout().size = { 60, 60 };
    inner.AddComponent<platform::Panel>(kFill, 0.0f);
}

Uint8 GreenAt(SDL_Surface* surface, int x, int y)
{
    Uint8 r = 0, g = 0, b = 0;
    const auto* row = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch;
    Uint32 pixel = 0;
    std::memcpy(&pixel, row + x * surface->format->BytesPerPixel, surface->format->BytesPerPixel);
    SDL_GetRGB(pixel, surface->format, &r, &g, &b);
    return g; // the background is light: a faded red square lets green through
}

// A control that cannot be used is drawn faded, with what it carries; a usable one is not.
TEST(LockedControlLookTest, LockedControlsAndTheirChildrenAreFaded)
{
    testing::TestEngine t;
    if (!platform::Engine::HasScreen(kScreen))
        platform::Engine::RegisterScreen(kScreen, BuildControls);
    t.LoadScreen(kScreen);
    host::Renderer renderer;
    host::Renderer::Config config;
    config.headless = true;
    config.imagesFolder = platform::App().resourceFolder / "Images";
    if (!renderer.Open(config))
        GTEST_SKIP() << "no offscreen video: " << renderer.Error();
    renderer.Draw(t.engine());
    const std::string file = (t.dataFolder() / "locked.png").string();
    ASSERT_TRUE(renderer.SavePng(file)) << renderer.Error();
    renderer.Present();
    SDL_Surface* picture = IMG_Load(file.c_str());
    ASSERT_NE(picture, nullptr) << IMG_GetError();

    // Canvas centre (540, 960); the squares sit at x = 140, 340, 540, 740, 940, from y = 900 to
    // 1020. Near their top edge only the square itself is drawn (a toggle's or slider's track
    // lies across the middle); the inner square of the last one fills its middle.
    EXPECT_EQ(GreenAt(picture, 140, 910), 0) << "a usable button is drawn whole";
    for (int x : { 340, 540, 740 })
        EXPECT_GT(GreenAt(picture, x, 910), 100) << "locked control at x " << x;
    EXPECT_GT(GreenAt(picture, 940, 960), 100) << "what a locked button carries";
    SDL_FreeSurface(picture);
}

} // namespace
} // namespace velquin
