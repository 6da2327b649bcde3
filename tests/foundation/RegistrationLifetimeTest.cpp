// The process-wide registrations outside a screen's tree end with their subscription: a listener
// that went hears nothing, a replaced or stale subscription removes nothing, and one left over
// from before a reset of the process state is harmless.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/SignedInAdult.h"
#include "game/GameEvents.h"
#include "support/TestEngine.h"

namespace velquin::testing {
namespace {

TEST(RegistrationLifetimeTest, TheTokenRefusedListenerIsTheLatestLiveOne)
{
    platform::Subscription stale;
    {
        TestEngine before;
        stale = SignedInAdult::OnTokenRefused([] { FAIL() << "a listener from before the reset"; });
    }
    TestEngine t;
    std::vector<std::string> heard;
    const auto refuse = [] {
        SignedInAdult::SignIn("token-1", 7);
        SignedInAdult::RefuseToken(SignedInAdult::Key());
    };
    refuse(); // nobody listens: the token still goes
    EXPECT_TRUE(SignedInAdult::token.empty());

    platform::Subscription first = SignedInAdult::OnTokenRefused([&] { heard.push_back("first"); });
    stale.Cancel(); // from before the reset: removes nothing
    refuse();
    platform::Subscription second = SignedInAdult::OnTokenRefused([&] { heard.push_back("second"); });
    first.Cancel(); // replaced already: removes nothing
    refuse();
    second.Cancel();
    refuse();
    EXPECT_EQ(heard, (std::vector<std::string> { "first", "second" }));
}

TEST(RegistrationLifetimeTest, GameListenersHearUntilTheirSubscriptionGoesEvenFromInsideAnEvent)
{
    platform::Subscription stale;
    {
        TestEngine before;
        stale = GameEvents::Listen([](const GameEvent&) { FAIL() << "a listener from before the reset"; });
    }
    TestEngine t;
    std::vector<std::string> heard;
    platform::Subscription second;
    platform::Subscription first = GameEvents::Listen([&](const GameEvent&) {
        heard.push_back("first");
        second.Cancel(); // a listener may remove another while it is told
    });
    second = GameEvents::Listen([&](const GameEvent&) { heard.push_back("second"); });
    stale.Cancel();
    GameEvents::RoundSkipped();
    EXPECT_EQ(heard, (std::vector<std::string> { "first" }));

    platform::Subscription moved = std::move(first);
    GameEvents::RoundSkipped();
    moved.Cancel();
    GameEvents::RoundSkipped();
    EXPECT_EQ(heard, (std::vector<std::string> { "first", "first" }));
}

} // namespace
} // namespace velquin::testing
