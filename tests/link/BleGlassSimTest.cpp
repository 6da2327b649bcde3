// glass-sim as the Bluetooth LE central of a phone in this test: the pairing screen on the iOS
// profile with the real socket plugin, the glass a separate process on loopback.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/Utils.h"
#include "link/BtAdvertise.h"
#include "link/Messaging.h"
#include "platform/link/SocketBlePlugin.h"
#include "support/ChildProcess.h"
#include "support/TestEngine.h"

namespace velquin {
namespace {

using testing::ChildProcess;

// The test process is the phone: its engine, screen and plugin move on only while the test steps
// frames, which PhoneUntil does. The glass runs beside it as a child process in real time, so
// waiting for it without frames would leave its messages unanswered.
class BleGlassSimTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The skip returns from SetUp before the plugin exists, and GoogleTest then leaves out the
        // test body, so no test meets a null plugin.
        if (!std::filesystem::exists(VELQUIN_GLASS_SIM_BINARY))
            GTEST_SKIP() << "no glass-sim at " << VELQUIN_GLASS_SIM_BINARY;
        t.app().platform = platform::PlatformProfile::Ios;
        // Port 0 lets the system pick a free port, so runs side by side do not collide. The real
        // number comes from ListenPort() once the plugin listens.
        plugin = std::make_shared<platform::SocketBlePlugin>("127.0.0.1:0");
        // The pairing screen is never handed the plugin directly; it reaches this instance through
        // the current one.
        platform::BlePlugin::SetCurrent(plugin);
    }

    // With no text it creates nothing and only names a path, as for the child's output. With text,
    // the temporary stream closes at the end of its statement, so the script is complete on disk
    // before the child starts; binary mode keeps the line ends as written.
    std::filesystem::path File(const std::string& name, const std::string& text = {})
    {
        const auto path = t.dataFolder() / name;
        if (!text.empty())
            std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    std::string Read(const std::filesystem::path& path) { return testing::ReadFile(path); }

    /// Phone frames of 1/64 s, paced by the wall clock, until `done` (bounded).
    bool PhoneUntil(const std::function<bool()>& done, double seconds = 10)
    {
        return testing::FramesUntil(t, done, seconds);
    }

    testing::TestEngine t;
    std::shared_ptr<platform::SocketBlePlugin> plugin;
};

TEST_F(BleGlassSimTest, TheGlassConnectsAnnouncesItselfAndGetsTheVersionThenMobileConnected)
{
    t.LoadScreen(Utils::ParentPairingScene);
    t.Frame();
    EXPECT_EQ(t.Text("readyText"), "READY");
    ASSERT_TRUE(t.Click("connectButton"));
    EXPECT_EQ(t.Text("readyText"), "SEARCHING...");
    // Advertising starts some frames after the click, and the port put into the child's arguments
    // below is real only once the plugin listens.
    ASSERT_TRUE(PhoneUntil([&] { return plugin->IsListening() && BtAdvertise::IsAdvertising(); }));
    EXPECT_EQ(plugin->AdvertisedName(), "Kelvo Companion");

    // The glass speaks first. The phone must answer KvConnected with its version and then
    // MobileConnected, in that order, before the glass sends its own version.
    const auto script = File("glass.script", "connect 5\n"
                                             "send KvConnected\n"
                                             "expect 5 ver:VQ,2\n"
                                             "expect 5 MobileConnected\n"
                                             "send ver:KV,2\n"
                                             "wait 0.2\n"
                                             "quit\n");
    const auto output = File("glass-sim.out");
    ChildProcess glass(VELQUIN_GLASS_SIM_BINARY,
                       { "--ble", "127.0.0.1:" + std::to_string(plugin->ListenPort()), "--script",
                         script.string() },
                       output);
    ASSERT_TRUE(glass.Started());
    ASSERT_TRUE(PhoneUntil([&] { return Messaging::ServerBleConnected; })) << Read(output);
    EXPECT_TRUE(t.log().Contains("HandleBluetoothMessage(KvConnected)"));
    // The phone keeps running frames until the child has ended, so Wait(0) below has nothing left
    // to wait for and just collects the exit code.
    ASSERT_TRUE(PhoneUntil([&] { return glass.Ended(); }, 15)) << Read(output);
    EXPECT_EQ(glass.Wait(0), 0) << Read(output);
    EXPECT_EQ(t.engine().ActiveScreen(), Utils::KvGameScene);
    EXPECT_TRUE(t.log().Contains("HandleBluetoothMessage(ver:KV,2)")) << t.log().Joined();
}

TEST_F(BleGlassSimTest, TheGlassKeepsLookingWhenThePeripheralGoesAndComesBack)
{
    std::vector<std::string> writes;
    // The lambda reaches the plugin through the fixture's member, so the second call publishes on
    // the replacement and not on the first plugin. Each step starts in the callback of the one
    // before: characteristic, then service, then advertising.
    auto publish = [&] {
        plugin->Initialize(false, true, [&] {
            plugin->CreateCharacteristic("2222", 0, 0, {}, 0,
                                         [&](const std::string&, const platform::BlePlugin::Bytes& b) {
                                             writes.emplace_back(b.begin(), b.end());
                                         });
            plugin->CreateService("2220", true, [&](const std::string&) { plugin->StartAdvertising({}); });
        },
                           {});
    };
    publish();
    ASSERT_TRUE(PhoneUntil([&] { return plugin->IsListening(); }));
    // Kept because the plugin is replaced further down, while the child knows only the port it was
    // started with.
    const std::uint16_t port = plugin->ListenPort();
    // One process makes both connections, so it has to notice the drop and look again by itself.
    // The doubled backslash hands the escape to the script as text instead of putting the byte
    // into the file.
    const auto script = File("glass.script", "connect 5\n"
                                             "send first\n"
                                             "expect-closed 5\n"
                                             "connect 10\n"
                                             "send second\n"
                                             "raw \\x57\n" // half a frame header, then the link goes
                                             "wait 0.2\n"
                                             "quit\n");
    const auto output = File("glass-sim.out");
    ChildProcess glass(VELQUIN_GLASS_SIM_BINARY,
                       { "--ble", "127.0.0.1:" + std::to_string(port), "--script", script.string() }, output);
    ASSERT_TRUE(glass.Started());
    ASSERT_TRUE(PhoneUntil([&] { return writes.size() == 1; })) << Read(output);
    EXPECT_EQ(writes[0], "first");

    // The peripheral shuts down (the central is dropped) and comes back on the same port.
    plugin->DeInitialize({});
    // The old plugin must have let its central go before it is replaced, or the glass would still
    // hold a link to it.
    ASSERT_TRUE(PhoneUntil([&] { return !plugin->HasCentral(); }));
    // This time the port is fixed, not 0, since the glass will look for the peripheral where it
    // was.
    auto again = std::make_shared<platform::SocketBlePlugin>("127.0.0.1:" + std::to_string(port));
    plugin = again;
    platform::BlePlugin::SetCurrent(plugin);
    publish();
    ASSERT_TRUE(PhoneUntil([&] { return writes.size() == 2; }, 15)) << Read(output);
    EXPECT_EQ(writes[1], "second");
    ASSERT_TRUE(PhoneUntil([&] { return glass.Ended(); }, 10)) << Read(output);
    EXPECT_EQ(glass.Wait(0), 0) << Read(output);
}

} // namespace
} // namespace velquin
