// The persistent link handler on the virtual clock: its connect routine in each starting
// situation, the five-minute cancel, the connected check, and the single surviving instance.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/Shared.h"
#include "foundation/Utils.h"
#include "link/Bluetooth.h"
#include "link/BluetoothEventListener.h"
#include "link/Messaging.h"
#include "link/ParentAppMessageHandler.h"
#include "platform/engine/Engine.h"
#include "support/FakeSerialComponent.h"
#include "support/TestEngine.h"
#include "support/TestScreen.h"

namespace velquin {
namespace {

using testing::FakeSerialComponent;
using testing::TestEngine;

// Steps the link handler through virtual time against a fake serial component, and compares the
// operations it asks for, their times and its traces. SetUp makes the fake react: stopping drops
// the glass, and the enable and disable requests change the adapter state that the routine reads
// back. Two screens matter, because a connected glass on a screen other than the game makes the
// handler open the game. Times are checked against bounds a few engine steps wide, since a wait
// ends on a frame.
constexpr const char* kOtherScreen = "ConnectRoutineTest-Other";
// Registers the screen during static initialization, before a test can load it. The engine is
// looked up inside the function, so it is the one alive when the screen loads.
const velquin::testing::TestScreen s_other(kOtherScreen, [] { platform::Engine::Get().CreateObject("OtherScreenRoot"); });

/// The game screen, as a bare stand-in when the real one is not part of this build.
void EnsureGameScreen()
{
    // Registered only when the name is free, so a real game screen is left in place.
    if (!platform::Engine::HasScreen(Utils::KvGameScene))
        platform::Engine::RegisterScreen(Utils::KvGameScene, [] { platform::Engine::Get().CreateObject("GameRoot"); });
}

class ConnectRoutineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGameScreen();
        // The fake is installed before the handler is created, so the handler finds it from the
        // start.
        serial = FakeSerialComponent::Install();
        // Stop drops the glass; the adapter switches as asked, on once asked `enableAfter` times.
        serial->onCall = [this](const std::string& op) {
            // The counter rises on BluetoothEnable requests alone, because the name is compared
            // first. With enableAfter at 3, the first two requests leave the adapter off and the
            // third switches it on. For ensureDiscoverable, the comma joins two records: the time
            // and whether the adapter was on.
            if (op == "stopThread")
                serial->connected = false;
            else if (op == "DisableBluetooth")
                serial->enabled = false;
            else if (op == "BluetoothEnable" && ++enableRequests >= enableAfter)
                serial->enabled = true;
            else if (op == "ensureDiscoverable")
                discoverableAt.push_back(t.engine().Time()), enabledAtDiscoverable = serial->enabled;
        };
        // A screen other than the game is loaded, so the check for a connected glass is at work
        // unless a test moves to the game screen.
        t.LoadScreen(kOtherScreen);
        ParentAppMessageHandler::CreateLinkObject();
        handler = ParentAppMessageHandler::instance.Get();
        ASSERT_NE(handler, nullptr);
    }

    /// The adapter operations the routine asked for, in order (queries left out).
    std::vector<std::string> Actions() const
    {
        std::vector<std::string> actions;
        for (const auto& call : serial->calls)
            if (call != "IsConnected" && call != "IsEnabled" && call != "StartFun")
                actions.push_back(call);
        return actions;
    }

    /// The handler's connect and cancel traces, in order.
    std::vector<std::string> Traces()
    {
        // The handler's lines begin with a line feed, and that feed is part of the match.
        static const std::set<std::string> kTraces = {
            "\n> PAMH.ConnectToBluetooth()",
            "\nBluetooth stopping.",
            "\nBluetooth already enabled.",
            "\nBluetooth disabling.",
            "\nEnabling bluetooth.",
            "\nBluetooth discoverable.",
            "\n< PAMH.ConnectToBluetooth()",
        };
        std::vector<std::string> traces;
        // Whole lines are compared, so other output is passed over. Cutting the first character
        // removes the line feed, and the tests can list plain text.
        for (const auto& line : t.log().Lines())
            if (kTraces.count(line))
                traces.push_back(line.substr(1));
        return traces;
    }

    /// Runs the routine to its end; false when it is still running after `limit` seconds.
    bool RunToEnd(double limit = 10)
    {
        // The handler raises this flag when the routine starts and lowers it at the end. Called
        // before a start, this would return true at once.
        return t.RunUntil([&] { return !handler->connectingToBluetooth; }, limit);
    }

    TestEngine t;
    std::shared_ptr<FakeSerialComponent> serial;
    ParentAppMessageHandler* handler { nullptr };
    int enableRequests { 0 };
    // With 1, the first request already switches the adapter on.
    int enableAfter { 1 };
    std::vector<double> discoverableAt;
    // Overwritten by each ensureDiscoverable, so it tells the adapter's state at the latest one.
    bool enabledAtDiscoverable { false };
};

TEST_F(ConnectRoutineTest, AdapterOnWithoutAGlassIsSwitchedOffAndOnThenMadeDiscoverable)
{
    handler->ConnectToBluetoothAsynch();
    EXPECT_TRUE(handler->connectingToBluetooth); // set before the first wait
    // The stop is asked for within the call itself, before a frame has run.
    EXPECT_EQ(Actions(), std::vector<std::string> { "stopThread" });
    // One step short of the wait, to show that nothing else is asked for early.
    t.Run(0.25 - TestEngine::kStep);
    EXPECT_EQ(Actions(), std::vector<std::string> { "stopThread" }); // still in the first 0.25 s

    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(Actions(), (std::vector<std::string> { "stopThread", "DisableBluetooth", "BluetoothEnable", "ensureDiscoverable" }));
    EXPECT_EQ(Traces(), (std::vector<std::string> { "> PAMH.ConnectToBluetooth()", "Bluetooth stopping.",
                                                    "Bluetooth already enabled.", "Bluetooth disabling.",
                                                    "Enabling bluetooth.", "Bluetooth discoverable.",
                                                    "< PAMH.ConnectToBluetooth()" }));
    // 0.25 s, a frame, 0.25 s with the adapter off, a frame to switch it on.
    ASSERT_EQ(discoverableAt.size(), 1u);
    // Two waits of 0.25 s and two frames are the least it can take; the upper bound leaves two
    // more frames for rounding.
    EXPECT_GE(discoverableAt[0], 0.5 + 2 * TestEngine::kStep);
    EXPECT_LE(discoverableAt[0], 0.5 + 4 * TestEngine::kStep);
    // The end of the routine leaves the five-minute cancel scheduled.
    EXPECT_TRUE(handler->IsInvoking("CancelPairingAsynch"));
}

// The fake drops the glass at stopThread, yet the adapter is not switched off and on. The routine
// must therefore have noted the connection before it stopped the link.
TEST_F(ConnectRoutineTest, AdapterOnWithAGlassKeepsTheAdapterOnButDropsTheGlass)
{
    serial->connected = true;
    t.LoadScreen(Utils::KvGameScene); // so the connected check stays out of the way
    handler->ConnectToBluetoothAsynch();
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(Actions(), (std::vector<std::string> { "stopThread", "ensureDiscoverable" }));
    EXPECT_EQ(Traces(), (std::vector<std::string> { "> PAMH.ConnectToBluetooth()", "Bluetooth stopping.",
                                                    "Bluetooth already enabled.", "Bluetooth discoverable.",
                                                    "< PAMH.ConnectToBluetooth()" }));
    ASSERT_EQ(discoverableAt.size(), 1u);
    EXPECT_GE(discoverableAt[0], 0.25); // the first wait holds without the adapter's off-and-on
    // Half the time of the case without a glass: one wait of 0.25 s instead of two.
    EXPECT_LE(discoverableAt[0], 0.25 + 2 * TestEngine::kStep);
}

TEST_F(ConnectRoutineTest, AdapterOffIsAskedToComeOnUntilItIsOnBeforeDiscoverable)
{
    serial->enabled = false;
    enableAfter = 3; // the adapter takes its time
    handler->ConnectToBluetoothAsynch();
    ASSERT_TRUE(RunToEnd());
    // Three requests but a single "Enabling bluetooth." trace below: the trace marks the step, not
    // each attempt.
    EXPECT_EQ(Actions(), (std::vector<std::string> { "stopThread", "BluetoothEnable", "BluetoothEnable",
                                                     "BluetoothEnable", "ensureDiscoverable" }));
    EXPECT_EQ(Traces(), (std::vector<std::string> { "> PAMH.ConnectToBluetooth()", "Bluetooth stopping.",
                                                    "Enabling bluetooth.", "Bluetooth discoverable.",
                                                    "< PAMH.ConnectToBluetooth()" }));
    EXPECT_TRUE(enabledAtDiscoverable);
    // Two more requests, each followed by a frame and half a second.
    ASSERT_EQ(discoverableAt.size(), 1u);
    // The first wait of 0.25 s, then twice half a second for the two requests that did not take
    // effect, plus the frames between them.
    EXPECT_GE(discoverableAt[0], 0.25 + 1.0 + 3 * TestEngine::kStep);
    EXPECT_LE(discoverableAt[0], 0.25 + 1.0 + 6 * TestEngine::kStep);
}

TEST_F(ConnectRoutineTest, AnAdapterKeptOffIsAskedAboutEveryHalfSecondWithoutEnd)
{
    serial->enabled = false;
    // Far more requests than a minute can hold, so the adapter stays off for the whole test.
    enableAfter = 1000000;
    handler->ConnectToBluetoothAsynch();
    t.Run(60);
    EXPECT_TRUE(handler->connectingToBluetooth);
    EXPECT_EQ(serial->Count("ensureDiscoverable"), 0u);
    const auto requests = serial->Count("BluetoothEnable");
    // About 59.75 s remain after the first wait, which at half a second each gives some 120
    // requests at most. The frame that follows each request lowers the number a little.
    EXPECT_GE(requests, 110u);
    EXPECT_LE(requests, 120u);
}

TEST_F(ConnectRoutineTest, ASecondStartWhileRunningDoesNothingAndOneAfterItEndsRunsAgain)
{
    handler->ConnectToBluetoothAsynch();
    // By now the first wait is ending and the routine is under way, so the second call falls into
    // a running one.
    t.Run(0.25);
    handler->ConnectToBluetoothAsynch();
    ASSERT_TRUE(RunToEnd());
    // A second routine would have asked for its own stop, so a count of one shows that it was not
    // started.
    EXPECT_EQ(serial->Count("stopThread"), 1u);
    EXPECT_EQ(serial->Count("ensureDiscoverable"), 1u);

    // The flag is down again, and the same call starts a full run.
    handler->ConnectToBluetoothAsynch();
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(serial->Count("stopThread"), 2u);
    EXPECT_EQ(serial->Count("ensureDiscoverable"), 2u);
}

TEST_F(ConnectRoutineTest, APairingWithoutAGlassIsStoppedFiveMinutesLaterOnce)
{
    handler->ConnectToBluetoothAsynch();
    ASSERT_TRUE(RunToEnd());
    const double end = t.engine().Time();
    // One step short of 300 s after the routine ended; the single stop so far is the routine's
    // own.
    t.Run(300 - TestEngine::kStep);
    EXPECT_EQ(serial->Count("stopThread"), 1u);
    // A few steps of room around the due time, after which the cancel has stopped the link.
    t.Run(4 * TestEngine::kStep);
    EXPECT_EQ(serial->Count("stopThread"), 2u);
    EXPECT_EQ(t.log().Count("\nBluetooth stopping."), 2u);
    // Two more periods of five minutes pass without another stop, so the cancel does not repeat.
    t.Run(600);
    EXPECT_EQ(serial->Count("stopThread"), 2u);
    EXPECT_GT(t.engine().Time(), end + 300);
}

TEST_F(ConnectRoutineTest, APairingThatProducedAGlassIsLeftAlone)
{
    // On the game screen the glass that appears below does not cause a screen change.
    t.LoadScreen(Utils::KvGameScene);
    handler->ConnectToBluetoothAsynch();
    ASSERT_TRUE(RunToEnd());
    // Set after the routine has ended, because its stopThread would have cleared the flag in the
    // fake.
    serial->connected = true; // the glass came
    // A second past the due time: the cancel finds a glass and leaves the link alone, so the
    // routine's own stop remains the only one.
    t.Run(301);
    EXPECT_EQ(serial->Count("stopThread"), 1u);
}

// A new run does not replace the cancel of the one before it; both come due, each 300 s after its
// own run ended.
TEST_F(ConnectRoutineTest, EveryRunSchedulesItsOwnCancel)
{
    handler->ConnectToBluetoothAsynch();
    ASSERT_TRUE(RunToEnd());
    t.Run(10);
    handler->ConnectToBluetoothAsynch();
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(serial->Count("stopThread"), 2u);
    // The second run ended about 10.5 s after the first. Another 291 s lead to about 301.5 s after
    // the first end, past its cancel, but just 291 s after the second.
    t.Run(291);
    EXPECT_EQ(serial->Count("stopThread"), 3u); // the first run's cancel
    // Now 302 s after the second end, so its cancel has come due as well.
    t.Run(11);
    EXPECT_EQ(serial->Count("stopThread"), 4u); // the second run's
}

TEST_F(ConnectRoutineTest, AConnectedGlassOnAnotherScreenOpensTheGameAndIsToldASecondLater)
{
    t.Run(1);
    EXPECT_EQ(platform::Screens::ActiveName(), kOtherScreen); // no glass: nothing happens
    serial->connected = true;
    // A single frame is enough: the check runs with the frames and opens the game at once.
    t.Frame();
    EXPECT_EQ(platform::Screens::ActiveName(), Utils::KvGameScene);
    EXPECT_TRUE(ParentAppMessageHandler::instance); // it survived the change
    const double opened = t.engine().Time();
    // The wait is for the latest message sent, so `told` is the moment it went out and not some
    // later frame.
    t.RunUntil([&] { return !serial->sent.empty() && serial->sent.back() == Shared::MobileConnected; }, 3);
    const double told = t.engine().Time();
    EXPECT_GE(told - opened, 1.0 - TestEngine::kStep);
    EXPECT_LE(told - opened, 1.0 + TestEngine::kStep);
    t.Run(5); // on the game screen nothing more happens
    // Counted after five more seconds, to show that the message is not repeated while the glass
    // stays connected.
    EXPECT_EQ(std::count(serial->sent.begin(), serial->sent.end(), std::string(Shared::MobileConnected)), 1);
}

TEST_F(ConnectRoutineTest, AConnectedGlassLeadsBackToTheGameFromAnyScreenOnEitherTransport)
{
    t.LoadScreen(Utils::KvGameScene);
    serial->connected = true;
    // Twice the one-second delay of the previous test, so a message scheduled by mistake would
    // have been sent by now.
    t.Run(2);
    EXPECT_TRUE(std::find(serial->sent.begin(), serial->sent.end(), Shared::MobileConnected) == serial->sent.end());

    t.LoadScreen(kOtherScreen);
    t.Frame();
    EXPECT_EQ(platform::Screens::ActiveName(), Utils::KvGameScene);

    // Bluetooth LE counts what the pairing screen's actions keep.
    serial->connected = false;
    // Under this profile the check reads Messaging::ServerBleConnected instead of the serial
    // component, whose flag stays false from here on.
    t.app().platform = platform::PlatformProfile::Ios;
    t.LoadScreen(kOtherScreen);
    // Without the LE flag the handler stays on this screen, so the change below is due to the
    // flag.
    t.Run(1);
    EXPECT_EQ(platform::Screens::ActiveName(), kOtherScreen);
    Messaging::ServerBleConnected = true;
    t.Frame();
    EXPECT_EQ(platform::Screens::ActiveName(), Utils::KvGameScene);
}

TEST_F(ConnectRoutineTest, OneHandlerSurvivesAndLaterCopiesGoAway)
{
    // The copy is created beside the existing handler and is gone after the next frame; its
    // reference turns false then, which is safe to test where a plain pointer would not be.
    auto& copy = ParentAppMessageHandler::CreateLinkObject();
    auto copyRef = copy.GetRef();
    t.Frame();
    EXPECT_FALSE(copyRef);
    EXPECT_EQ(ParentAppMessageHandler::instance.Get(), handler);
    t.LoadScreen(Utils::KvGameScene);
    t.LoadScreen(kOtherScreen);
    EXPECT_EQ(ParentAppMessageHandler::instance.Get(), handler);

    // The surviving object's listener hears the component; the copy never took over.
    serial->QueueReceived("KvConnected");
    int heard = 0;
    // The action is added after the message was queued but before the frame that delivers it. Had
    // the copy's listener also been active, the count would be two.
    const auto kept1 = Messaging::AddMessageAction(Shared::KvConnected, [&] { ++heard; });
    t.Frame();
    EXPECT_EQ(heard, 1);

    handler->ToggleDebugMode();
    EXPECT_TRUE(handler->debugMode);
    handler->ToggleDebugMode();
    EXPECT_FALSE(handler->debugMode);
}

TEST_F(ConnectRoutineTest, OffAndroidEveryBluetoothOperationIsInert)
{
    t.app().platform = platform::PlatformProfile::Ios;
    Bluetooth& bluetooth = Bluetooth::Instance();
    // An entry put in beforehand shows that SearchDevice still empties the list, although it asks
    // the component for nothing.
    bluetooth.MacAddresses.push_back("left over");
    EXPECT_FALSE(bluetooth.IsConnected());
    EXPECT_FALSE(bluetooth.IsEnabled());
    EXPECT_EQ(bluetooth.Send("qui:"), "");
    EXPECT_EQ(bluetooth.SearchDevice(), "");
    EXPECT_TRUE(bluetooth.MacAddresses.empty());
    EXPECT_EQ(bluetooth.Discoverable(), "");
    EXPECT_EQ(bluetooth.EnableBluetooth(), "");
    EXPECT_EQ(bluetooth.DisableBluetooth(), "");
    EXPECT_EQ(bluetooth.DeviceName(), "");
    EXPECT_EQ(bluetooth.GetDeviceConnectedName(), "");
    bluetooth.Connect("glass");
    bluetooth.Stop();
    bluetooth.showMessage("hi");
    // The fake records its calls, so an empty list shows that none of the operations above reached
    // it.
    EXPECT_TRUE(serial->calls.empty());

    // The connect routine runs through without an adapter and without waiting for one.
    handler->ConnectToBluetoothAsynch();
    // One second is enough here. IsEnabled answers false under this profile, and waiting for the
    // adapter, as the routine does on Android, would go on without end.
    ASSERT_TRUE(RunToEnd(1));
    EXPECT_EQ(Traces(), (std::vector<std::string> { "> PAMH.ConnectToBluetooth()", "Bluetooth stopping.",
                                                    "Enabling bluetooth.", "Bluetooth discoverable.",
                                                    "< PAMH.ConnectToBluetooth()" }));
    EXPECT_TRUE(serial->calls.empty());
}

TEST_F(ConnectRoutineTest, TheListenerPassesMessagesOnUnchangedAndRecordsFoundDevices)
{
    std::vector<std::string> actions;
    const auto kept2 = Messaging::AddMessageAction("KvConnected", [&] { actions.push_back("exact"); });
    // A name that differs from the first by a blank and a carriage return. If the listener trimmed
    // its messages, both would run the first action and this one would stay silent.
    const auto kept3 = Messaging::AddMessageAction(" KvConnected\r", [&] { actions.push_back("untrimmed"); });
    serial->QueueReceived("KvConnected");
    serial->QueueReceived(" KvConnected\r");
    serial->QueueConnectionState("UNABLE TO CONNECT");
    serial->QueueFoundDevice("Kelvo Glass 127.0.0.1:47810");
    serial->QueueFoundDevice("Other 127.0.0.1:47811");
    serial->QueueFoundZeroDevice();
    serial->QueueScanFinish();
    // The queued events are delivered together in this one frame, in the order in which they were
    // queued.
    t.Frame();
    EXPECT_EQ(actions, (std::vector<std::string> { "exact", "untrimmed" }));
    // The event for no devices and the end of the scan follow the two finds and do not clear the
    // list.
    EXPECT_EQ(Bluetooth::Instance().MacAddresses,
              (std::vector<std::string> { "Kelvo Glass 127.0.0.1:47810", "Other 127.0.0.1:47811" }));
    // The listener's traces are off unless its screen data sets them.
    EXPECT_FALSE(t.log().Contains("ConnectionStateEvent"));
    auto* listener = t.Get("ParentAppMessageHandler").GetComponent<BluetoothEventListener>();
    ASSERT_NE(listener, nullptr);
    // The same kinds of event are sent again with the flag set, so the traces below come from the
    // flag and not from the events themselves.
    listener->m_bLocalTraceFlag = true;
    serial->QueueConnectionState("UNABLE TO CONNECT");
    serial->QueueDoneSending("qui:");
    serial->QueueFoundDevice("G 1.2.3.4:5");
    serial->QueueScanFinish();
    t.Frame();
    EXPECT_TRUE(t.log().Contains("\nConnectionStateEvent: UNABLE TO CONNECT"));
    EXPECT_TRUE(t.log().Contains("\nwriteMessage qui:"));
    EXPECT_TRUE(t.log().Contains("\nFoundDeviceEvent found [G 1.2.3.4:5] at , "));
    EXPECT_TRUE(t.log().Contains("\nScanFinishEvent"));
}

} // namespace
} // namespace velquin
