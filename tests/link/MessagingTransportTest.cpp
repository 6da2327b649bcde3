/*
 * Exercises the hand-over from both transports to the app: received data is only queued, and the
 * next engine frame delivers it. A classic serial line ends up in HandleBluetoothMessage, while a
 * Bluetooth LE write ends up in a characteristic's write callback. Each test queues first, checks
 * that nothing has moved yet, and then runs one frame.
 */
#include <gtest/gtest.h>

#include "link/BluetoothEventListener.h"
#include "link/MessagingFixture.h"
#include "link/ParentAppMessageHandler.h"
#include "support/FakeBlePlugin.h"

namespace velquin::testing {
namespace {

using MessagingTransportTest = MessagingFixture;

TEST_F(MessagingTransportTest, AClassicLineArrivesInTheNextFrameUnchanged)
{
    OnGameScreen();
    t.engine().CreateObject("BluetoothEventListener").AddComponent<BluetoothEventListener>();
    serial->QueueReceived("Face detected");
    EXPECT_EQ(ParentAppMessageHandler::ParentAppResult, "Result"); // nothing during the queueing
    // A frame of zero length is enough, so delivery depends on a frame running and not on time
    // passing.
    t.engine().Frame(0);
    // The frame's own controller may have consumed the event already; the trace shows it came.
    EXPECT_TRUE(t.log().Contains("HandleBluetoothMessage(Face detected)")) << t.log().Joined();
    EXPECT_EQ(serial->Pending(), 0u);
}

TEST_F(MessagingTransportTest, BleWritesReachTheLastWriteCallbackInTheNextFrame)
{
    auto ble = FakeBlePlugin::Install();
    std::vector<std::string> first;
    std::vector<std::string> last;
    ble->CreateCharacteristic("2221", 0, 0, {}, 0, [&](const std::string&, const platform::BlePlugin::Bytes& b) {
        first.push_back(Shared::ByteArrayToString(b));
    });
    ble->CreateCharacteristic("2222", 0, 0, {}, 0, [&](const std::string& uuid, const platform::BlePlugin::Bytes& b) {
        last.push_back(uuid + "=" + Shared::ByteArrayToString(b));
    });
    // The newline belongs to the written bytes and must reach the callback with them.
    ble->QueueWriteText("2222", "KvConnected\n");
    EXPECT_TRUE(last.empty());
    t.Frame();
    EXPECT_TRUE(first.empty());
    EXPECT_EQ(last, std::vector<std::string> { "2222=KvConnected\n" });
}

} // namespace
} // namespace velquin::testing
