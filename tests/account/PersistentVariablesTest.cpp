/*
 * Checks that the object holding the account state stays single across screen loads and that the
 * gem-clearing hook follows its subscription. The screens here do nothing but ask for that object,
 * so a second load would expose a duplicate.
 */
#include <gtest/gtest.h>

#include "account/PersistentVariables.h"
#include "foundation/Utils.h"
#include "platform/engine/Engine.h"
#include "support/TestEngine.h"
#include "support/TestScreen.h"

namespace velquin {
namespace {

class PlaygroundStandIn : public platform::Component { };

// Runs on every load of either screen, so CreateObject is called again while the object from the
// first load is still alive.
void BuildBare() { PersistentVariables::CreateObject(); }
const velquin::testing::TestScreen s_login(Utils::LoginScene, BuildBare);
const velquin::testing::TestScreen s_other("PersistentVariablesTestScreen", BuildBare);

// One persistent object whatever the screens; its playground component is off on "Login" only.
TEST(PersistentVariablesTest, OneObjectSurvivesAndSwitchesThePlaygroundOffOnLoginOnly)
{
    testing::TestEngine t;
    t.LoadScreen("PersistentVariablesTestScreen");
    auto* first = PersistentVariables::instance.Get();
    ASSERT_NE(first, nullptr);
    auto& playground = first->Object().AddComponent<PlaygroundStandIn>();
    first->gemPlayground = playground.GetRef();

    struct Case {
        const char* screen;
        bool enabled;
    };
    // Login comes twice, so the component must be switched off, on and off again, not just once.
    for (const Case c : { Case { Utils::LoginScene, false }, Case { "PersistentVariablesTestScreen", true },
                          Case { Utils::LoginScene, false } }) {
        SCOPED_TRACE(c.screen);
        t.LoadScreen(c.screen);
        t.Frame();
        EXPECT_EQ(PersistentVariables::instance.Get(), first);
        EXPECT_EQ(playground.Enabled(), c.enabled);
    }
    int count = 0;
    t.engine().ForEachRoot([&](platform::GameObject& root) {
        // Destroyed roots may still be listed, so they are left out; the comparison adds 1 per
        // live match.
        count += !root.IsDestroyed() && root.Name() == PersistentVariables::OBJECT_NAME;
    });
    EXPECT_EQ(count, 1);
}

TEST(PersistentVariablesTest, ClearGemsCallsTheHookWhileItsSubscriptionLives)
{
    testing::TestEngine t;
    PersistentVariables::ClearGems(); // no hook: nothing
    int first = 0;
    int second = 0;
    platform::Subscription firstHook = PersistentVariables::ClearGemsWith([&] { ++first; });
    PersistentVariables::ClearGems();
    EXPECT_EQ(first, 1);

    platform::Subscription secondHook = PersistentVariables::ClearGemsWith([&] { ++second; });
    // Cancelling an outdated subscription must leave its successor in place, or the second hook
    // would fall silent here.
    firstHook.Cancel(); // replaced already: removes nothing
    PersistentVariables::ClearGems();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);

    secondHook.Cancel();
    PersistentVariables::ClearGems();
    EXPECT_EQ(second, 1);
}

} // namespace
} // namespace velquin
