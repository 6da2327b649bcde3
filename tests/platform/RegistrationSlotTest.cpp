/*
 * Pins down who may empty a registration slot. Each Register returns a Subscription tied to that
 * one registration, so cancelling one that was replaced, reset or moved from leaves the current
 * callback in place. The second test has a callback cancel its own subscription while it runs.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/RegistrationSlot.h"

namespace velquin::platform {
namespace {

TEST(RegistrationSlotTest, TheLatestRegistrationHoldsAndOnlyItsOwnEndOrAResetEmptiesIt)
{
    RegistrationSlot<int()> slot;
    EXPECT_FALSE(slot);
    Subscription first = slot.Register([] { return 1; });
    Subscription second = slot.Register([] { return 2; });
    first.Cancel(); // replaced already: removes nothing
    ASSERT_TRUE(slot);
    EXPECT_EQ(slot.Get()(), 2);

    slot.Reset();
    EXPECT_FALSE(slot);
    Subscription third = slot.Register([] { return 3; });
    second.Cancel(); // from before the reset: removes nothing
    ASSERT_TRUE(slot);
    EXPECT_EQ(slot.Get()(), 3);

    Subscription moved = std::move(third);
    third.Cancel(); // moved from: nothing
    EXPECT_TRUE(slot);
    moved.Cancel();
    EXPECT_FALSE(slot);
}

TEST(RegistrationSlotTest, ACallbackCalledThroughACopyMayEndItsOwnRegistration)
{
    RegistrationSlot<void()> slot;
    std::vector<std::string> heard;
    Subscription own;
    own = slot.Register([&] {
        own.Cancel();
        heard.push_back("ran to its end");
    });
    // With auto this is a copy, so the running callable and its captures outlive the slot's own,
    // which Cancel drops before push_back uses heard.
    const auto callback = slot.Get();
    callback();
    EXPECT_EQ(heard, std::vector<std::string> { "ran to its end" });
    EXPECT_FALSE(slot);
}

} // namespace
} // namespace velquin::platform
