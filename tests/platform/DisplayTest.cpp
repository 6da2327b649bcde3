// The display seam hands each new sleep time-out to its applier while the applier's
// subscription lives, and to nothing after.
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

} // namespace
} // namespace velquin
