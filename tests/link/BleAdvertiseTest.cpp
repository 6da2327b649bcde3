// The Bluetooth LE peripheral of the iOS profile against the scripted plugin.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/Shared.h"
#include "link/BtAdvertise.h"
#include "link/Messaging.h"
#include "support/FakeBlePlugin.h"
#include "support/TestEngine.h"

namespace velquin {
namespace {

using testing::FakeBlePlugin;

// Each test gets a fresh engine and fake plugin. The engine is declared first, so it exists when
// the constructor body sets the profile, and it is destroyed after the fixture's pointer to the
// plugin.
class BleAdvertiseTest : public ::testing::Test {
protected:
    // The profile is chosen and the fake installed before a test can call Initialize, whose first
    // plugin calls are made at once.
    BleAdvertiseTest()
    {
        t.app().platform = platform::PlatformProfile::Ios;
        ble = FakeBlePlugin::Install();
    }

    /// Initializes and lets the plugin confirm every step.
    void Bring()
    {
        BtAdvertise::Initialize();
        // Initialize makes only the first two plugin calls itself. The later ones each wait for
        // confirmations that arrive as frames run, and after four frames the service exists and
        // advertising is confirmed.
        for (int i = 0; i < 4; ++i)
            t.Frame();
    }

    testing::TestEngine t;
    std::shared_ptr<FakeBlePlugin> ble;
};

TEST_F(BleAdvertiseTest, BuildsTheLayoutInOrderAndAdvertisesOnceConfirmed)
{
    BtAdvertise::m_bLocalTraceFlag = true;
    BtAdvertise::Initialize();
    // No frame has run yet, so nothing is confirmed: the sequence has to stop after the request to
    // initialize as a peripheral.
    EXPECT_EQ(ble->calls, (std::vector<std::string> { "BluetoothEnable:on", "Initialize:peripheral" }));
    EXPECT_FALSE(BtAdvertise::IsAdvertising());
    for (int i = 0; i < 4; ++i)
        t.Frame();
    EXPECT_EQ(ble->calls, (std::vector<std::string> { "BluetoothEnable:on", "Initialize:peripheral",
                                                      "PeripheralName:Kelvo Companion", "CreateCharacteristic:2221",
                                                      "CreateCharacteristic:2222", "CreateService:2220",
                                                      "StartAdvertising" }));
    // Index 0 is 2221, which carries outgoing values and takes no writes; index 1 is 2222, which
    // has the write callback. The order is that of the CreateCharacteristic calls above.
    ASSERT_EQ(ble->characteristics.size(), 2u);
    EXPECT_FALSE(ble->characteristics[0].hasWriteCallback);
    EXPECT_TRUE(ble->characteristics[1].hasWriteCallback);
    EXPECT_EQ(ble->characteristics[0].length, 0);
    EXPECT_TRUE(ble->characteristics[0].initialValue.empty());
    EXPECT_TRUE(BtAdvertise::IsAdvertising());

    const auto& lines = t.log().Lines();
    const std::vector<std::string> expected = {
        "\n> BtAdvertise.Initialize ()",
        "\n< BtAdvertise.Initialize ()",
        "\nInitialized after CreateService() call at ",
        "\n> BtAdvertise.StartAdvertising ()fresh",
        "\n< BtAdvertise.StartAdvertising ()fresh",
    };
    // Looks for the expected lines in order but lets others stand between them. at moves on only
    // when a line begins with the next expected text (rfind at position 0 is a prefix test), so
    // the changing end of "call at " does not matter. Reaching 5 means all were found in sequence.
    std::size_t at = 0;
    for (const auto& line : lines)
        if (at < expected.size() && line.rfind(expected[at], 0) == 0)
            ++at;
    EXPECT_EQ(at, expected.size()) << t.log().Joined();
}

TEST_F(BleAdvertiseTest, EachWriteIsOneWholeLineForTheDispatcher)
{
    Bring();
    int connected = 0;
    // The action captures connected by reference. kept1 is declared after it and is therefore
    // destroyed first.
    const auto kept1 = Messaging::AddMessageAction(Shared::KvConnected, [&] { ++connected; });
    struct Case {
        std::string uuid;
        std::string written;
        int connectedAfter;
        std::string traced; ///< what the dispatcher's trace shows, or empty for no line at all
    };
    // connectedAfter is a running total, so the order of the cases matters: 1, 1, 2, 2, 2. The
    // second case stays at 1 because the line break is not trimmed, and "KvConnected\n" is then
    // not the message the action was added for.
    const std::vector<Case> cases = {
        { "2222", "KvConnected", 1, "HandleBluetoothMessage(KvConnected)" },
        // A line break shows in the trace escaped.
        { "2222", "KvConnected\n", 1, "HandleBluetoothMessage(KvConnected\\n)" },
        { "2221", "KvConnected", 2, "" }, // the write callback does not look at the UUID
        { "2222", "", 2, "" },            // zero bytes: no line
        { "2222", "cor:3", 2, "HandleBluetoothMessage(cor:3)" },
    };
    for (const auto& c : cases) {
        // The call count runs on across cases, so each is compared with the count just before its
        // write: one more for a written line, none for zero bytes.
        const auto calls = Messaging::CallCount();
        // Without this, a trace left by an earlier case could satisfy the check of a later one.
        t.log().Clear();
        ble->QueueWriteText(c.uuid, c.written);
        t.Frame();
        EXPECT_EQ(connected, c.connectedAfter) << c.written;
        EXPECT_EQ(Messaging::CallCount(), calls + (c.written.empty() ? 0 : 1)) << c.written;
        // An empty traced only skips the look at the log; the call count above has already told
        // whether a line was handed over.
        if (!c.traced.empty()) {
            EXPECT_TRUE(t.log().Contains(c.traced)) << t.log().Joined();
        }
    }
}

TEST_F(BleAdvertiseTest, ZeroByteWritesAreOnlyTraced)
{
    Bring();
    BtAdvertise::m_bLocalTraceFlag = true;
    // Both writes are queued before a single frame delivers them. "Face lost" is 9 bytes, which
    // gives the second size below, and only this write reaches the dispatcher.
    ble->QueueWrite("2222", {});
    ble->QueueWriteText("2222", "Face lost");
    t.Frame();
    EXPECT_EQ(t.log().Count("\n BtAdvertise.CreateCharacteristic () data size = 0"), 1u);
    EXPECT_EQ(t.log().Count("\n BtAdvertise.CreateCharacteristic () data size = 9"), 1u);
    EXPECT_EQ(t.log().Count("\n BtAdvertise.CreateCharacteristic () "), 3u); // both sizes and one line
    EXPECT_EQ(Messaging::CallCount(), 1);
}

TEST_F(BleAdvertiseTest, AdvertisingCallsThePluginOnlyWhenItChangesSomething)
{
    BtAdvertise::m_bLocalTraceFlag = true;
    // Nothing has been started, so this must end in a trace without reaching the plugin.
    BtAdvertise::StopAdvertising();
    EXPECT_EQ(ble->Count("StopAdvertising"), 0u);
    EXPECT_TRUE(t.log().Contains("\n> BtAdvertise.StopAdvertising () ***** while not advertising"));

    Bring();
    // Bring has already started advertising, so both calls are refused. The plugin's count stays
    // at 1, and the refusal returns early, without the closing "<" trace.
    BtAdvertise::StartAdvertising();
    BtAdvertise::StartAdvertising();
    EXPECT_EQ(ble->Count("StartAdvertising"), 1u);
    EXPECT_EQ(t.log().Count("\n> BtAdvertise.StartAdvertising ()***** already advertising"), 2u);
    EXPECT_FALSE(t.log().Contains("\n< BtAdvertise.StartAdvertising ()***** already advertising"));

    // A later pairing screen initializes again: the layout is rebuilt, advertising is not restarted.
    Bring();
    EXPECT_EQ(ble->Count("Initialize"), 2u);
    EXPECT_EQ(ble->Count("CreateService"), 2u);
    EXPECT_EQ(ble->Count("StartAdvertising"), 1u);

    BtAdvertise::StopAdvertising();
    // The request alone does not change the flag; the plugin's confirmation, delivered by the next
    // frame, does.
    EXPECT_TRUE(BtAdvertise::IsAdvertising()) << "only the confirmation clears it";
    t.Frame();
    EXPECT_FALSE(BtAdvertise::IsAdvertising());
    EXPECT_EQ(ble->Count("StopAdvertising"), 1u);
    const auto& lines = t.log().Lines();
    // std::count compares whole lines, trailing space included, so the "while not advertising"
    // line from the start of the test is not counted.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "\n> BtAdvertise.StopAdvertising () "), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "\n< BtAdvertise.StopAdvertising () "), 1);
}

TEST_F(BleAdvertiseTest, AnInitializationErrorWarnsAndGoesNoFurther)
{
    // Has to be set before Bring, since the plugin answers Initialize during its frames. The error
    // takes the place of the confirmation, so no characteristic is ever created.
    ble->initializeError = "Bluetooth is unsupported";
    Bring();
    EXPECT_EQ(ble->calls, (std::vector<std::string> { "BluetoothEnable:on", "Initialize:peripheral" }));
    EXPECT_TRUE(t.log().Contains("\nDEVELOPER WARNING: "));
    EXPECT_TRUE(t.log().Contains("Bluetooth is unsupported"));
    EXPECT_FALSE(BtAdvertise::IsAdvertising());
    EXPECT_EQ(BtAdvertise::CurrentStatus, BtAdvertise::Status::Uninitialized);
}

TEST_F(BleAdvertiseTest, DeinitializeConfirmsWithAnUnconditionalTraceAndKeepsTheAdvertisingFlag)
{
    Bring();
    BtAdvertise::DeInitialize();
    t.Frame();
    EXPECT_EQ(ble->Count("DeInitialize"), 1u);
    EXPECT_TRUE(t.log().Contains("\ncallback for BtAdvertise.DeInitialize"));
    // The local trace flag is not set here, so the entry trace is absent while the callback's line
    // still appears.
    EXPECT_FALSE(t.log().Contains("> BtAdvertise.DeInitialize ()"));
    EXPECT_TRUE(BtAdvertise::IsAdvertising());
}

TEST_F(BleAdvertiseTest, AnOutgoingLineBecomesAValueOfItsLengthOnTheReadCharacteristic)
{
    Bring();
    Messaging::ServerBleConnected = true;
    // No frame is run: each send reaches the plugin during the call. "ver:VQ,2" has 8 characters
    // and the value has length 8, so no line ending is added.
    Messaging::SendBluetoothMessage("ver:VQ,2");
    Messaging::SendBluetoothMessage("qui:");
    ASSERT_EQ(ble->updates.size(), 2u);
    EXPECT_EQ(ble->updates[0].uuid, "2221");
    EXPECT_EQ(ble->updates[0].length, 8);
    EXPECT_EQ(ble->updates[0].data.size(), 8u);
    EXPECT_EQ(ble->UpdatedLines("2221"), (std::vector<std::string> { "ver:VQ,2", "qui:" }));
}

TEST(BleAdvertiseStatusTest, NamesAndValues)
{
    EXPECT_EQ(static_cast<int>(BtAdvertise::Status::Uninitialized), 0);
    EXPECT_EQ(static_cast<int>(BtAdvertise::Status::TurnOnKv), 1);
    EXPECT_EQ(static_cast<int>(BtAdvertise::Status::WaitForKv), 2);
    EXPECT_EQ(BtAdvertise::StatusName(BtAdvertise::Status::WaitForKv), "WaitForKv");
    // 7 matches no named status, so the name falls back to the number's digits.
    EXPECT_EQ(BtAdvertise::StatusName(static_cast<BtAdvertise::Status>(7)), "7");
}

} // namespace
} // namespace velquin
