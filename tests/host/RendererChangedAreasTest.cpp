// Drawing only where pictures changed: a picture kept up to date that way must be the picture a
// whole drawing gives, pixel for pixel, while gems drift, come and go over a screen, and when
// something other than a picture changes; what an opaque page hides is not drawn at all. A
// screen shown again is drawn as before.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/Utils.h"
#include "host/SpriteCache.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Widgets.h"
#include "playground/Gems.h"
#include "support/FakeMedia.h"
#include "support/HeadlessCanvas.h"
#include "support/OfflineHttp.h"
#include "support/TestEngine.h"

namespace velquin {
namespace {

// The count of pixels where the canvas's last drawing differs from `before`.
int Differences(const std::vector<std::uint32_t>& before, const testing::HeadlessCanvas& canvas)
{
    if (before.size() != canvas.Pixels().size())
        return -1;
    int differ = 0;
    for (std::size_t i = 0; i < before.size(); ++i)
        differ += before[i] != canvas.Pixels()[i];
    return differ;
}

TEST(RendererChangedAreasTest, DrawingWhereGemsMovedGivesTheWholeDrawingsPicture)
{
    testing::TestEngine t;
    testing::FakeMedia media;
    auto http = testing::OfflineHttp::Install();
    t.LoadScreen(Utils::V2CorvaneIntroScene);
    // One renderer, so that both drawings use the same rasterisations.
    testing::HeadlessCanvas kept;
    if (!kept.Open())
        GTEST_SKIP() << "no offscreen video: " << kept.Error();
    ASSERT_TRUE(kept.Draw(t.engine()));
    const std::int64_t canvas = kept.LastDrawnArea();
    std::int64_t least = canvas;
    // Twelve seconds: gems come in from the edges, drift over the widgets and cross each other.
    for (int frame = 0; frame < 12 * 60; ++frame) {
        t.Frame(1.0 / 60);
        ASSERT_TRUE(kept.Draw(t.engine()));
        if (kept.LastDrawnArea() > 0)
            least = std::min(least, kept.LastDrawnArea());
        if (frame % 90 == 89) {
            SCOPED_TRACE(frame);
            const std::vector<std::uint32_t> partly = kept.Pixels();
            ASSERT_TRUE(kept.Draw(t.engine(), true));
            ASSERT_EQ(Differences(partly, kept), 0);
        }
    }
    EXPECT_GT(Gems::numGems, 0);
    EXPECT_LT(least * 4, canvas) << "frames where only gems moved draw a part of the canvas";

    // A label that changes is not a picture: the whole is drawn, and still the same.
    platform::GameObject* label = t.engine().FindAny("Title");
    ASSERT_TRUE(label && label->GetComponent<platform::Label>());
    label->GetComponent<platform::Label>()->SetText("Another text, longer than the one before it");
    t.Frame(1.0 / 60);
    ASSERT_TRUE(kept.Draw(t.engine()));
    EXPECT_EQ(kept.LastDrawnArea(), canvas);
}

// A new screen lets go of what the one before it drew; shown again, a screen is drawn as before.
TEST(RendererChangedAreasTest, AScreenShownAgainAfterAnotherIsDrawnAsBefore)
{
    testing::TestEngine t;
    testing::FakeMedia media;
    auto http = testing::OfflineHttp::Install();
    testing::HeadlessCanvas canvas;
    if (!canvas.Open())
        GTEST_SKIP() << "no offscreen video: " << canvas.Error();
    const auto show = [&](const char* screen) {
        t.LoadScreen(screen);
        for (int frame = 0; frame < 120; ++frame) {
            t.Frame(1.0 / 60);
            ASSERT_TRUE(canvas.Draw(t.engine()));
        }
    };
    show(Utils::ParentPairingScene);
    const std::vector<std::uint32_t> first = canvas.Pixels();
    show(Utils::ForgotPasswordScene);
    show(Utils::ParentPairingScene);
    EXPECT_EQ(Differences(first, canvas), 0);
}

TEST(RendererChangedAreasTest, AnOpaquePageHidesTheScreenUnderItAndASliderDrawsOnlyItsBox)
{
    testing::TestEngine t;
    testing::FakeMedia media;
    auto http = testing::OfflineHttp::Install();
    t.LoadScreen(Utils::V2CorvaneIntroScene);
    testing::HeadlessCanvas kept;
    if (!kept.Open())
        GTEST_SKIP() << "no offscreen video: " << kept.Error();
    // Over the chooser and its drifting gems, as a clip's player covers them: a page with a seek bar.
    auto& cover = t.engine().CreateObject("Cover");
    cover.GetLayout().size = { 1080, 1920 };
    cover.AddComponent<platform::Panel>(platform::Color::Rgb(231, 226, 212));
    auto& seek = cover.CreateChild("Seek");
    seek.GetLayout() = { { 0, -700 }, { 800, 140 } };
    auto& slider = seek.AddComponent<platform::Slider>();
    slider.maxValue = 10;
    ASSERT_TRUE(kept.Draw(t.engine()));
    const std::int64_t canvas = kept.LastDrawnArea();
    for (int frame = 1; frame <= 8 * 60; ++frame) {
        SCOPED_TRACE(frame);
        const bool moved = frame % 40 == 0;
        if (moved)
            slider.value = static_cast<float>(frame) / 60;
        t.Frame(1.0 / 60);
        ASSERT_TRUE(kept.Draw(t.engine()));
        if (!moved) {
            EXPECT_EQ(kept.LastDrawnArea(), 0) << "only what the page hides changed";
            continue;
        }
        EXPECT_GT(kept.LastDrawnArea(), 0);
        EXPECT_LT(kept.LastDrawnArea() * 10, canvas) << "a slider that moved draws its own box again";
        const std::vector<std::uint32_t> partly = kept.Pixels();
        ASSERT_TRUE(kept.Draw(t.engine(), true));
        ASSERT_EQ(Differences(partly, kept), 0);
    }
    EXPECT_GT(Gems::numGems, 0) << "gems drifted under the page";
}

constexpr const char* kManySizesScreen = "RendererChangedAreasTest.ManySizes";

// One gem picture at sizes enough to make the sprite cache scale it from steps, each at a place
// between pixels, where the two ways of placing a picture round apart.
void BuildGemsOfManySizes()
{
    auto& page = platform::Engine::Get().CreateObject("Page");
    page.GetLayout().size = { 1080, 1920 };
    page.AddComponent<platform::Panel>().background = { 0.2f, 0.3f, 0.4f, 1 };
    for (int i = 0; i <= host::SpriteCache::kManySizes; ++i) {
        auto& gem = platform::Engine::Get().CreateObject("Gem" + std::to_string(i));
        gem.GetLayout().position = { -300.0f + 170.0f * static_cast<float>(i) + 0.45f, 0.55f };
        gem.GetLayout().size = { 100.5f + 13.0f * static_cast<float>(i), 100.5f + 13.0f * static_cast<float>(i) };
        gem.AddComponent<platform::Image>("playground/gem1");
    }
}

// The pictures drawn before the cache began to scale a sprite are drawn again the new way at
// once, not when something else happens to draw over them: a still screen must not change later.
TEST(RendererChangedAreasTest, ASpriteThatTurnsToScaledStepsIsDrawnAgainEverywhereAtOnce)
{
    testing::TestEngine t;
    if (!platform::Engine::HasScreen(kManySizesScreen))
        platform::Engine::RegisterScreen(kManySizesScreen, BuildGemsOfManySizes);
    t.LoadScreen(kManySizesScreen);
    testing::HeadlessCanvas canvas;
    if (!canvas.Open())
        GTEST_SKIP() << "no offscreen video: " << canvas.Error();
    for (int frame = 0; frame < 3; ++frame) {
        t.Frame(1.0 / 60);
        ASSERT_TRUE(canvas.Draw(t.engine()));
    }
    const std::vector<std::uint32_t> partly = canvas.Pixels();
    ASSERT_TRUE(canvas.Draw(t.engine(), true));
    EXPECT_EQ(Differences(partly, canvas), 0);
}

} // namespace
} // namespace velquin
