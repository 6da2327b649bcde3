// The back key (Escape on the desktop, the back key on Android) goes back one step on the game
// and pairing screens; leaving the game that way stops the link, as the quit path does.
#include <gtest/gtest.h>

#include "account/PersistentVariables.h"
#include "game/GameFixture.h"

namespace velquin::testing {
namespace {

using GameBackKeyTest = GameFixture;

void Back()
{
    platform::Engine::Get().QueueKey(platform::Engine::Key::Back);
}

TEST_F(GameBackKeyTest, OnTheGameScreenItGoesBackOneStep)
{
    PersistentVariables::prev_scene = Utils::V2CorvaneIntroScene;
    StartGame();
    t.Run(1.0);
    Back();
    t.Run(0.6);
    EXPECT_TRUE(Shown("quitScreen")) << "during a round: the quit panel";
    Back();
    t.Run(0.5);
    EXPECT_FALSE(Shown("quitScreen")) << "and back into the round";
    EXPECT_EQ(t.engine().ActiveScreen(), Utils::KvGameScene);
}

TEST_F(GameBackKeyTest, OnTheWelcomePanelItLeavesAndStopsTheLink)
{
    PersistentVariables::prev_scene = Utils::V2CorvaneIntroScene;
    OpenScreen();
    ASSERT_TRUE(Shown("BackButton")) << "the welcome panel's own way back";
    Back();
    t.Frame();
    EXPECT_EQ(t.engine().ActiveScreen(), Utils::V2CorvaneIntroScene);
    EXPECT_EQ(serial->Count("stopThread"), 1u);
}

TEST_F(GameBackKeyTest, OnThePairingScreenItIsTheBackButton)
{
    serial->connected = false;
    t.LoadScreen(Utils::ParentPairingScene);
    t.Frame();
    Back();
    t.Frame();
    EXPECT_EQ(t.engine().ActiveScreen(), Utils::V2CorvaneIntroScene);
}

} // namespace
} // namespace velquin::testing
