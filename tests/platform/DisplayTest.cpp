// The display seam hands each new sleep time-out to its applier while the applier's
// subscription lives, and to nothing after; the canvas follows the phone's aspect.
#include <gtest/gtest.h>

#include <vector>

#include "platform/app/Display.h"
#include "support/TestEngine.h"

namespace velquin {
namespace {

TEST(DisplayTest, TheApplierHearsTimeOutsWhileItsSubscriptionLives)
{
    testing::TestEngine t;
    std::vector<platform::SleepTimeout> applied;
    {
        const auto applier = platform::Display::SetApplier([&](platform::SleepTimeout timeout) { applied.push_back(timeout); });
        platform::Display::SetSleepTimeout(platform::SleepTimeout::NeverSleep);
    }
    platform::Display::SetSleepTimeout(platform::SleepTimeout::SystemSetting);
    EXPECT_EQ(applied, std::vector<platform::SleepTimeout> { platform::SleepTimeout::NeverSleep });
    EXPECT_EQ(platform::Display::CurrentSleepTimeout(), platform::SleepTimeout::SystemSetting);
}

TEST(DisplayTest, TheCanvasIs1080WideAndAsTallAsThePhonesAspect)
{
    testing::TestEngine t;
    EXPECT_EQ(platform::Display::Canvas(), (platform::Vec2 { 1080, 1920 })) << "before the host says a size";
    const struct {
        int width, height;
        float canvasHeight;
    } cases[] = {
        { 1080, 1920, 1920 }, { 720, 1280, 1920 }, { 1440, 2560, 1920 }, // 16:9
        { 1080, 2340, 2340 },
        { 720, 1560, 2340 },
        { 1440, 3120, 2340 }, // 19.5:9
        { 1080, 2400, 2400 },
        { 720, 1600, 2400 }, // 20:9
        { 1080, 2000, 2000 },
        { 1080, 2520, 2520 }, // between, and 21:9
        { 1080, 3000, 2520 },
        { 16, 8192, 2520 }, // taller: 21:9 between bands
        { 1536, 2048, 1920 },
        { 1920, 1080, 1920 }, // wider: 16:9 between bands
        { 0, 0, 1920 },
        { -5, 2400, 1920 }, // no size: the design canvas
    };
    for (const auto& c : cases) {
        platform::Display::SetScreenSize(c.width, c.height);
        EXPECT_EQ(platform::Display::Canvas(), (platform::Vec2 { 1080, c.canvasHeight })) << c.width << "x" << c.height;
    }
}

} // namespace
} // namespace velquin
