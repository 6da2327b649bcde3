// Watching the link from the game screen: the periodic check, the link-lost panel and its
// pairing wait, and making the phone discoverable again.
#include <gtest/gtest.h>

#include "account/PersistentVariables.h"
#include "game/GameFixture.h"

namespace velquin::testing {
namespace {

using GameLinkWatchTest = GameFixture;

TEST_F(GameLinkWatchTest, ThePeriodicCheckStopsAfterTheFirstMiss)
{
    OpenScreen();
    EXPECT_TRUE(GlobalVariables::deviceConnected);
    EXPECT_TRUE(gm().IsInvoking("CheckDeviceConnected"));
    t.Run(4.0);
    serial->connected = false;
    t.Run(1.0 + kStep);
    EXPECT_FALSE(GlobalVariables::deviceConnected);
    EXPECT_FALSE(gm().IsInvoking("CheckDeviceConnected"));
    serial->connected = true;
    t.Run(12.0);
    EXPECT_FALSE(GlobalVariables::deviceConnected);
    EXPECT_FALSE(Interactable("continueButton"));
}

TEST_F(GameLinkWatchTest, LinkLostPanelAndItsTenSecondPairingWait)
{
    StartGame();
    Glass(Shared::BluetoothLost);
    t.Frame();
    ASSERT_TRUE(Shown("bluetoothLostObject"));
    EXPECT_EQ(t.Text("connectionLostText"), "Oops Connection Lost!");
    // The link listens for the glass again by itself: the panel says so, with a turning sign,
    // instead of a pairing button that only waits.
    EXPECT_TRUE(Shown("reconnectingObject"));
    EXPECT_TRUE(Shown("reconnectingObject/Spinner"));
    EXPECT_EQ(t.Text("reconnectingObject"), "Reconnecting to the glass\u2026");
    EXPECT_FALSE(Shown("pairingButtonObject"));
    EXPECT_EQ(t.Text("pairingButtonObject"), "Tap to Pair");
    EXPECT_TRUE(Interactable("pairingButtonObject"));
    EXPECT_FALSE(Shown("reconnectButton"));

    // The controller's pairing wait, for a panel that shows its button. The event stays in the
    // mailbox while the link is down; the wait is not undone by it.
    gm().ClickToPair();
    t.Frame(0);
    EXPECT_EQ(t.Text("connectionLostText"), "Waiting....");
    EXPECT_EQ(t.Text("pairingButtonObject"), "Pairing");
    EXPECT_FALSE(Interactable("pairingButtonObject"));
    t.Run(10.0 - kStep);
    EXPECT_EQ(t.Text("connectionLostText"), "Waiting....");
    t.Frame();
    EXPECT_EQ(t.Text("connectionLostText"), "Oops Connection Lost!");
    EXPECT_EQ(t.Text("pairingButtonObject"), "Tap to Pair!");
    EXPECT_TRUE(Interactable("pairingButtonObject"));

    // A new loss after the link came back shows the lost texts again.
    Glass(Shared::BluetoothReconnected);
    t.Frame();
    EXPECT_EQ(t.Text("connectionLostText"), "Connected!");
    Glass(Shared::BluetoothLost);
    t.Frame();
    EXPECT_EQ(t.Text("connectionLostText"), "Oops Connection Lost!");
    EXPECT_EQ(t.Text("pairingButtonObject"), "Tap to Pair");
    EXPECT_FALSE(Shown("reconnectButton"));
}

TEST_F(GameLinkWatchTest, ReconnectedDuringThePairingWaitStaysConnected)
{
    StartGame();
    Glass(Shared::BluetoothLost);
    t.Frame();
    gm().ClickToPair();
    t.Frame(0);
    t.Run(4.0);
    Glass(Shared::BluetoothReconnected);
    t.Frame();
    EXPECT_EQ(t.Text("connectionLostText"), "Connected!");
    EXPECT_TRUE(Shown("reconnectButton"));
    EXPECT_FALSE(Shown("reconnectingObject"));
    EXPECT_EQ(t.Text("pairingButtonObject"), "");
    EXPECT_FALSE(Interactable("pairingButtonObject"));
    t.Run(7.0);
    EXPECT_EQ(t.Text("connectionLostText"), "Connected!");

    ASSERT_TRUE(t.Click("reconnectButton"));
    EXPECT_FALSE(Shown("bluetoothLostObject"));
}

TEST_F(GameLinkWatchTest, ReconnectedWhileThePanelIsHiddenDoesNothing)
{
    StartGame();
    Glass(Shared::BluetoothReconnected);
    t.Run(1.0);
    EXPECT_FALSE(Shown("bluetoothLostObject"));
    EXPECT_EQ(t.Text("connectionLostText"), "Oops Connection Lost!");
}

TEST_F(GameLinkWatchTest, ConnectRoutineSwitchesBluetoothOnAndStopsOnceConnected)
{
    serial->connected = false;
    serial->enabled = false;
    OpenScreen();
    gm().ClickToConnect();
    EXPECT_EQ(serial->Count("stopThread"), 1u);
    t.Run(0.5 - kStep);
    EXPECT_EQ(serial->Count("BluetoothEnable"), 0u);
    t.Frame();
    EXPECT_EQ(serial->Count("BluetoothEnable"), 1u);
    EXPECT_EQ(serial->Count("ensureDiscoverable"), 0u);
    t.Run(0.5);
    EXPECT_EQ(serial->Count("ensureDiscoverable"), 1u);

    // Once the glass is connected the routine is stopped wherever it is.
    gm().ClickToConnect();
    GlobalVariables::deviceConnected = true;
    t.Frame();
    EXPECT_FALSE(gm().IsRoutineRunning("ConnectToBluetooth"));
    t.Run(2.0);
    EXPECT_EQ(serial->Count("BluetoothEnable"), 1u);
}

TEST_F(GameLinkWatchTest, AGlassThatDropsMidRoundOpensThePanelAndPausesTheClock)
{
    StartGame();
    t.Run(2.0);
    ASSERT_FALSE(timer().paused);
    const std::int32_t left = timer().gameTimeCounter;

    // The glass cannot say it is gone: the transport's report goes into the mailbox for it.
    serial->connected = false;
    t.Frame();
    EXPECT_EQ(Mailbox(), Shared::BluetoothLost);
    ASSERT_TRUE(Shown("bluetoothLostObject"));
    EXPECT_EQ(t.Text("connectionLostText"), "Oops Connection Lost!");
    EXPECT_TRUE(Shown("bluetoothLostObject/Card/Text")); // "Is the glass on and close by?"
    EXPECT_TRUE(Shown("ClickToConnect"));                // Android: the phone can be made visible
    EXPECT_TRUE(timer().paused);
    t.Run(30.0);
    EXPECT_EQ(timer().gameTimeCounter, left) << "the clock waits for the glass";

    // The glass comes back: the panel says so, looking connected.
    serial->connected = true;
    t.Frame();
    EXPECT_EQ(t.Text("connectionLostText"), "Connected!");
    EXPECT_TRUE(Shown("reconnectButton"));
    EXPECT_FALSE(Shown("pairingButtonObject")) << "no empty grey button";
    EXPECT_FALSE(Shown("bluetoothLostObject/Card/Text"));
    EXPECT_TRUE(Shown("bluetoothLostObject/Card/BackText"));
    EXPECT_FALSE(Shown("ClickToConnect"));
    EXPECT_EQ(t.Get("bluetoothLostObject/Card/Icon").GetComponent<platform::Image>()->sprite, "game/link_ok.svg");
    EXPECT_TRUE(GlobalVariables::deviceConnected);

    // Continue: the clock runs again and the glass hears the round it lost.
    Sent();
    ASSERT_TRUE(t.Click("reconnectButton"));
    EXPECT_FALSE(Shown("bluetoothLostObject"));
    EXPECT_EQ(Sent(), (std::vector<std::string> { GlobalVariables::emotionMessage }));
    t.Run(1.0 + kStep);
    EXPECT_EQ(timer().gameTimeCounter, left - 1);
}

TEST_F(GameLinkWatchTest, ThePanelsEndGameShowsTheSummaryWhenTheGlassStaysAway)
{
    StartGame();
    serial->connected = false;
    t.Frame();
    ASSERT_TRUE(Shown("bluetoothLostObject"));
    ASSERT_TRUE(t.Click("EndGameAfterLinkLost"));
    t.Run(1.0);
    EXPECT_FALSE(Shown("bluetoothLostObject")) << "it does not come back by itself";
    EXPECT_TRUE(Shown("gameSummaryScreen"));
    EXPECT_EQ(t.Text("SummaryTitle"), "No answers this game");
    // A glass returning to a finished game changes nothing.
    serial->connected = true;
    t.Run(1.0);
    EXPECT_FALSE(Shown("bluetoothLostObject"));
}

TEST_F(GameLinkWatchTest, NoPanelBeforeTheGameStartsAndNoMakeVisibleOnIos)
{
    OpenScreen();
    t.Frame();
    EXPECT_FALSE(Shown("waitingText"));
    serial->connected = false;
    t.Run(5.5); // the periodic check's period
    EXPECT_FALSE(Shown("bluetoothLostObject")) << "the welcome panel says it: Waiting for the glass...";
    EXPECT_TRUE(Shown("waitingText"));
    EXPECT_FALSE(Interactable("continueButton"));

    t.app().platform = platform::PlatformProfile::Ios;
    Glass(Shared::BluetoothLost);
    t.Frame();
    EXPECT_FALSE(Shown("ClickToConnect")) << "iOS cannot make the phone visible from here";
}

TEST_F(GameLinkWatchTest, LeavingTheGameStopsTheLinkSoNoNewGameStarts)
{
    PersistentVariables::prev_scene = Utils::V2CorvaneIntroScene;
    StartGame();
    ASSERT_TRUE(t.Click("quitButton"));
    t.Run(0.6);
    Sent();
    ASSERT_TRUE(t.Click("EndGame"));
    EXPECT_EQ(Sent(), (std::vector<std::string> { Shared::Quit }));
    EXPECT_EQ(serial->Count("stopThread"), 1u);
}

TEST_F(GameLinkWatchTest, ARoundAskedForWhileTheGlassWasAwayOpensOnContinue)
{
    StartGame();
    t.Run(6.0); // SKIP ROUND unlocks
    ASSERT_TRUE(t.Click("nextRoundButtonObject"));
    t.Run(0.3); // the next round is being prepared
    serial->connected = false;
    t.Run(1.5);
    ASSERT_TRUE(Shown("bluetoothLostObject"));
    EXPECT_FALSE(Shown("makeAFace")) << "no round opens behind the panel";
    EXPECT_TRUE(timer().paused);
    serial->connected = true;
    t.Frame();
    const std::int32_t round = GlobalVariables::roundNumber;
    ASSERT_TRUE(t.Click("reconnectButton"));
    t.Frame();
    EXPECT_TRUE(Shown("makeAFace"));
    EXPECT_EQ(GlobalVariables::roundNumber, round + 1);
    EXPECT_FALSE(timer().paused);
}

} // namespace
} // namespace velquin::testing
