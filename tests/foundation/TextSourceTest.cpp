/*
 * Checks the process-wide lookup behind TextSource::Text(): From() installs one and returns its
 * Subscription, and with none live the caller's fallback is the answer. Ending a subscription
 * removes the lookup only while it is the current one.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/TextSource.h"
#include "support/TestEngine.h"

namespace velquin::testing {
namespace {

// Puts the given name before the key, so a result shows which lookup answered.
platform::Subscription Answering(const std::string& text)
{
    return TextSource::From([text](const std::string& key, const std::string&) { return text + ":" + key; });
}

TEST(TextSourceTest, TheLatestLiveLookupAnswersAndOnlyItsOwnEndRemovesIt)
{
    TestEngine t;
    EXPECT_EQ(TextSource::Text("ready", "READY"), "READY"); // nothing registered

    platform::Subscription first = Answering("first");
    EXPECT_EQ(TextSource::Text("ready", "READY"), "first:ready");
    platform::Subscription second = Answering("second");
    EXPECT_EQ(TextSource::Text("ready", "READY"), "second:ready");
    first.Cancel(); // replaced already: removes nothing
    EXPECT_EQ(TextSource::Text("ready", "READY"), "second:ready");

    // Moving hands over the registration without ending it; only the new holder can then remove
    // it.
    platform::Subscription moved = std::move(second);
    EXPECT_EQ(TextSource::Text("ready", "READY"), "second:ready");
    moved.Cancel();
    EXPECT_EQ(TextSource::Text("ready", "READY"), "READY");
}

TEST(TextSourceTest, AResetEmptiesItAndAnEarlierSubscriptionThenRemovesNothing)
{
    // Declared outside the block to outlive the engine it was registered under.
    platform::Subscription stale;
    {
        TestEngine t;
        stale = Answering("old");
    }
    TestEngine t;
    EXPECT_EQ(TextSource::Text("ready", "READY"), "READY");
    platform::Subscription live = Answering("new");
    stale.Cancel();
    EXPECT_EQ(TextSource::Text("ready", "READY"), "new:ready");
}

} // namespace
} // namespace velquin::testing
