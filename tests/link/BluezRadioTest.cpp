// What stands in the way of the real radio (no system bus, BlueZ absent, no adapter, the adapter
// off) is warned about and said on the pairing screen, on either link, and never hangs or crashes;
// an adapter that is switched off is switched on by the connect button.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Utils.h"
#include "link/BtAdvertise.h"
#include "platform/link/RadioStatus.h"
#include "platform/link/bluez/BluezBlePlugin.h"
#include "platform/link/bluez/BluezSerialComponent.h"
#include "support/BluezMockBus.h"
#include "support/ChildProcess.h"
#include "support/TestEngine.h"

namespace velquin {
namespace {

using platform::RadioProblem;
using testing::BluezMockBus;

enum class Setup { NoBus,
                   NoBluez,
                   NoAdapter,
                   AdapterOff };

struct Case {
    const char* name;
    Setup setup;
    RadioProblem problem;
    const char* shown;
    const char* warning;
};

const std::vector<Case> kCases {
    { "no system bus", Setup::NoBus, RadioProblem::NoBluetoothStack, "BLUETOOTH IS NOT RUNNING ON THIS COMPUTER",
      "BlueZ does not answer on the system bus" },
    { "BlueZ absent", Setup::NoBluez, RadioProblem::NoBluetoothStack, "BLUETOOTH IS NOT RUNNING ON THIS COMPUTER",
      "BlueZ does not answer on the system bus" },
    { "no adapter", Setup::NoAdapter, RadioProblem::NoAdapter, "NO BLUETOOTH ADAPTER FOUND",
      "BlueZ lists no Bluetooth adapter" },
    { "adapter off", Setup::AdapterOff, RadioProblem::AdapterOff, "BLUETOOTH IS SWITCHED OFF",
      "the Bluetooth adapter /org/bluez/hci0 is switched off" },
};

/// The bus (or its absence) that a case needs; DBUS_SYSTEM_BUS_ADDRESS names it while it lives.
class CaseBus {
public:
    CaseBus(testing::TestEngine& t, Setup setup)
    {
        if (setup == Setup::NoBus) {
            const char* previous = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
            m_previous = previous ? std::make_unique<std::string>(previous) : nullptr;
            ::setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/velquin-no-bus", 1);
            return;
        }
        bus = std::make_unique<BluezMockBus>(setup == Setup::NoBluez ? BluezMockBus::Stack::None
                                                                     : BluezMockBus::Stack::Bluez);
        EXPECT_EQ(bus->Problem(), "");
        if (setup == Setup::AdapterOff) {
            EXPECT_TRUE(bus->Do(t, "AddLeAdapter", g_variant_new("(sb)", "hci0", FALSE)));
        }
    }
    ~CaseBus()
    {
        if (!bus) {
            if (m_previous)
                ::setenv("DBUS_SYSTEM_BUS_ADDRESS", m_previous->c_str(), 1);
            else
                ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
        }
    }
    std::unique_ptr<BluezMockBus> bus;

private:
    std::unique_ptr<std::string> m_previous;
};

TEST(BluezRadioTest, TheClassicPairingScreenSaysWhatStandsInTheWay)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        testing::TestEngine t;
        CaseBus bus(t, c.setup);
        t.app().platform = platform::PlatformProfile::Android;
        platform::BluezSerialComponent::Install()->StartFun(); // as the host does
        t.LoadScreen(Utils::ParentPairingScene);
        EXPECT_TRUE(testing::FramesUntil(
            t, [&] { return t.Text("readyText") == c.shown; }, 15))
            << t.Text("readyText") << "\n"
            << t.log().Joined();
        ASSERT_TRUE(t.Click("connectButton"));
        EXPECT_EQ(platform::CurrentRadioProblem(), c.problem);
        EXPECT_EQ(t.log().Count(c.warning), 1u) << "warned once: " << t.log().Joined();
        if (c.setup == Setup::AdapterOff) {
            // The connect routine switches it on; the screen goes back to searching.
            EXPECT_TRUE(testing::FramesUntil(
                t, [&] { return t.Text("readyText") == "SEARCHING..."; }, 15))
                << t.log().Joined();
            EXPECT_EQ(platform::CurrentRadioProblem(), RadioProblem::None);
        } else {
            t.Run(1.0); // the routine keeps asking, the screen keeps saying why
            EXPECT_EQ(t.Text("readyText"), c.shown);
        }
    }
}

TEST(BluezRadioTest, TheLePluginReportsAnInitErrorWithoutAStackOrAdapter)
{
    for (const Case& c : kCases) {
        if (c.setup == Setup::AdapterOff)
            continue; // initialized: the adapter is there, and switched on by Initialize
        SCOPED_TRACE(c.name);
        testing::TestEngine t;
        CaseBus bus(t, c.setup);
        t.app().platform = platform::PlatformProfile::Ios;
        platform::BlePlugin::SetCurrent(std::make_shared<platform::BluezBlePlugin>());
        t.LoadScreen(Utils::ParentPairingScene);
        ASSERT_TRUE(t.Click("connectButton"));
        EXPECT_TRUE(testing::FramesUntil(
            t, [&] { return t.log().Contains("BlueZ") && t.Text("readyText") == c.shown; },
            15))
            << t.log().Joined();
        t.Run(0.25);
        EXPECT_EQ(t.log().Count(c.warning), 2u) << "the radio's warning, then the plugin's error: " << t.log().Joined();
        EXPECT_FALSE(BtAdvertise::IsAdvertising());
    }
}

TEST(BluezRadioTest, TheLePluginSwitchesAnAdapterOnAndAdvertises)
{
    testing::TestEngine t;
    CaseBus bus(t, Setup::AdapterOff);
    t.app().platform = platform::PlatformProfile::Ios;
    auto plugin = std::make_shared<platform::BluezBlePlugin>();
    platform::BlePlugin::SetCurrent(plugin);
    plugin->Start(); // as the host does
    t.LoadScreen(Utils::ParentPairingScene);
    EXPECT_TRUE(testing::FramesUntil(
        t, [&] { return t.Text("readyText") == "BLUETOOTH IS SWITCHED OFF"; }, 15));
    ASSERT_TRUE(t.Click("connectButton"));
    EXPECT_TRUE(testing::FramesUntil(
        t, [] { return BtAdvertise::IsAdvertising(); }, 15))
        << t.log().Joined();
    EXPECT_EQ(platform::CurrentRadioProblem(), RadioProblem::None);
    EXPECT_EQ(t.Text("readyText"), "SEARCHING...");
}

} // namespace
} // namespace velquin
