#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "host/Renderer.h"
#include "platform/App.h"
#include "platform/Engine.h"
#include "platform/Widgets.h"
#include "support/TestEngine.h"

namespace velquin {
namespace {

constexpr const char* kScreen = "RendererPageTest";
constexpr std::uint32_t kRed = 0xFFFF0000u;

void BuildPage()
{
    auto& page = platform::Engine::Get().CreateObject("Page");
    page.GetLayout().size = { 1080, 1920 };
    page.AddComponent<platform::Panel>().background = { 1, 0, 0, 1 };
}

// The renderer skips the canvas fill under an opaque page; a page that stops covering the canvas
// must not leave the last frame's pixels where it no longer paints.
TEST(RendererPageTest, APageThatNoLongerCoversTheCanvasLeavesNoOldPixels)
{
    struct Case {
        const char* name;
        void (*change)(platform::GameObject& page);
        bool stillRed; ///< at the left edge, in the second frame
    };
    const Case cases[] = {
        { "unchanged", [](platform::GameObject&) {}, true },
        { "moved right", [](platform::GameObject& page) { page.GetLayout().position = { 300, 0 }; }, false },
        { "translucent", [](platform::GameObject& page) { page.GetComponent<platform::Panel>()->background.a = 0.5f; }, false },
        { "faded", [](platform::GameObject& page) { page.SetOpacity(0.5f); }, false },
        { "narrower", [](platform::GameObject& page) { page.GetLayout().size = { 600, 1920 }; }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TestEngine t;
        if (!platform::Engine::HasScreen(kScreen))
            platform::Engine::RegisterScreen(kScreen, BuildPage);
        t.LoadScreen(kScreen);
        host::Renderer renderer;
        host::Renderer::Config config;
        config.headless = true;
        config.imagesFolder = platform::App().resourceFolder / "Images";
        if (!renderer.Open(config))
            GTEST_SKIP() << "no offscreen video: " << renderer.Error();
        std::vector<std::uint32_t> pixels;
        int width = 0, height = 0;
        renderer.Draw(t.engine());
        ASSERT_TRUE(renderer.ReadPixels(pixels, width, height));
        renderer.Present();
        ASSERT_EQ(pixels[static_cast<std::size_t>(960 * width + 100)], kRed);

        c.change(*t.engine().Find("Page"));
        renderer.Draw(t.engine());
        ASSERT_TRUE(renderer.ReadPixels(pixels, width, height));
        renderer.Present();
        EXPECT_EQ(pixels[static_cast<std::size_t>(960 * width + 100)] == kRed, c.stillRed);
    }
}

} // namespace
} // namespace velquin
