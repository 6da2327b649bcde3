#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "platform/engine/Engine.h"
#include "platform/engine/Widgets.h"
#include "support/HeadlessCanvas.h"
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
        testing::HeadlessCanvas canvas;
        if (!canvas.Open())
            GTEST_SKIP() << "no offscreen video: " << canvas.Error();
        ASSERT_TRUE(canvas.Draw(t.engine()));
        ASSERT_EQ(canvas.At(100, 960), kRed);

        c.change(*t.engine().Find("Page"));
        ASSERT_TRUE(canvas.Draw(t.engine()));
        EXPECT_EQ(canvas.At(100, 960) == kRed, c.stillRed);
    }
}

// A rounded panel is drawn in pieces, the large ones straight into the pixels and the corners by
// SDL: the pieces must meet without seams, opaque or translucent, and stay inside the panel.
TEST(RendererPageTest, ARoundedPanelIsOneEvenColourAcrossItsPieces)
{
    constexpr const char* kPanelScreen = "RendererPageTest.RoundedPanel";
    for (const float alpha : { 1.0f, 0.5f }) {
        SCOPED_TRACE(alpha);
        testing::TestEngine t;
        if (!platform::Engine::HasScreen(kPanelScreen))
            platform::Engine::RegisterScreen(kPanelScreen, BuildPage);
        t.LoadScreen(kPanelScreen);
        auto& panel = platform::Engine::Get().CreateObject("Rounded");
        panel.GetLayout().size = { 800, 800 };
        auto& look = panel.AddComponent<platform::Panel>();
        look.background = { 0, 0, 1, alpha };
        look.cornerRadius = 100;
        testing::HeadlessCanvas canvas;
        if (!canvas.Open())
            GTEST_SKIP() << "no offscreen video: " << canvas.Error();
        ASSERT_TRUE(canvas.Draw(t.engine()));
        auto at = [&](int x, int y) { return canvas.At(x, y); };
        // The panel spans x 140..940 and y 560..1360 on the 1080x1920 canvas.
        const std::uint32_t band = at(540, 960);
        EXPECT_NEAR(static_cast<int>(band & 0xFF), alpha == 1.0f ? 255 : 128, 1);
        EXPECT_NEAR(static_cast<int>((band >> 16) & 0xFF), alpha == 1.0f ? 0 : 127, 1);
        for (const auto& [x, y] : { std::pair { 540, 570 }, std::pair { 540, 1350 }, std::pair { 200, 620 },
                                    std::pair { 880, 1300 }, std::pair { 150, 960 } })
            for (int shift : { 0, 8, 16 })
                EXPECT_NEAR(static_cast<int>((at(x, y) >> shift) & 0xFF), static_cast<int>((band >> shift) & 0xFF), 2)
                    << "at " << x << "," << y;
        EXPECT_EQ(at(139, 960), kRed);
        EXPECT_EQ(at(540, 555), kRed);
        EXPECT_EQ(at(142, 562), kRed) << "outside the rounded corner";
    }
}

} // namespace
} // namespace velquin
