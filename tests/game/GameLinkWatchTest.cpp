// Watching the link from the game screen: the periodic check, the link-lost panel and its
// pairing wait, and making the phone discoverable again.
#include <gtest/gtest.h>

#include "game/GameFixture.h"

namespace velquin::testing {
namespace {

using LinkWatchTest = GameFixture;

TEST_F(LinkWatchTest, ThePeriodicCheckStopsAfterTheFirstMiss)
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

TEST_F(LinkWatchTest, LinkLostPanelAndItsTenSecondPairingWait)
{
    StartGame();
    Glass(Shared::BluetoothLost);
    t.Frame();
    ASSERT_TRUE(Shown("bluetoothLostObject"));
    EXPECT_EQ(t.Text("connectionLostText"), "Oops Connection Lost!");
    EXPECT_EQ(t.Text("pairingButtonObject"), "Tap to Pair");
    EXPECT_TRUE(Interactable("pairingButtonObject"));
    EXPECT_FALSE(Shown("reconnectButton"));

    // The event stays in the mailbox while the link is down; the wait is not undone by it.
    ASSERT_TRUE(t.Click("pairingButtonObject"));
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

TEST_F(LinkWatchTest, ReconnectedDuringThePairingWaitStaysConnected)
{
    StartGame();
    Glass(Shared::BluetoothLost);
    t.Frame();
    ASSERT_TRUE(t.Click("pairingButtonObject"));
    t.Run(4.0);
    Glass(Shared::BluetoothReconnected);
    t.Frame();
    EXPECT_EQ(t.Text("connectionLostText"), "Connected!");
    EXPECT_TRUE(Shown("reconnectButton"));
    EXPECT_EQ(t.Text("pairingButtonObject"), "");
    EXPECT_FALSE(Interactable("pairingButtonObject"));
    t.Run(7.0);
    EXPECT_EQ(t.Text("connectionLostText"), "Connected!");

    ASSERT_TRUE(t.Click("reconnectButton"));
    EXPECT_FALSE(Shown("bluetoothLostObject"));
}

TEST_F(LinkWatchTest, ReconnectedWhileThePanelIsHiddenDoesNothing)
{
    StartGame();
    Glass(Shared::BluetoothReconnected);
    t.Run(1.0);
    EXPECT_FALSE(Shown("bluetoothLostObject"));
    EXPECT_EQ(t.Text("connectionLostText"), "Oops Connection Lost!");
}

TEST_F(LinkWatchTest, ConnectRoutineSwitchesBluetoothOnAndStopsOnceConnected)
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

} // namespace
} // namespace velquin::testing
