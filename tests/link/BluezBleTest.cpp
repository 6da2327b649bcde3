// The Bluetooth LE link through BlueZ's GATT server and LE advertising, against python-dbusmock's
// BlueZ on a private system bus: the test plays BlueZ and the glass (it reads the app's GATT
// objects, calls StartNotify and WriteValue as BlueZ would for the glass, and reads the values
// the app notifies).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "foundation/Utils.h"
#include "link/BtAdvertise.h"
#include "platform/link/RadioStatus.h"
#include "platform/link/bluez/BluezBlePlugin.h"
#include "support/BluezMockBus.h"
#include "support/ChildProcess.h"
#include "support/TestEngine.h"

namespace velquin {
namespace {

using platform::BluezBlePlugin;
using testing::BluezMockBus;

// Drives the LE plugin from the bus side and compares what it publishes, accepts and notifies.
// SetUp gives the mock a powered adapter and one connected device, and PairingScreenAdvertising
// brings the app to the point where it advertises. From there Write and CallCharacteristic act
// through the mock on the app's characteristics, and FramesUntilNotified runs frames and pumps the
// bus until a value with a given prefix has come. A test that reads notified values calls
// WatchValues before StartNotify, so that the first value is not missed.
constexpr const char* kGlassAddress = "AA:BB:CC:DD:EE:01";
// The path is the address with its colons turned into underscores, below the adapter hci0. The two
// constants have to agree: the address goes to the mock when the device is added, the path names
// the same device in a write.
constexpr const char* kGlassPath = "/org/bluez/hci0/dev_AA_BB_CC_DD_EE_01";
constexpr const char* kOtherAddress = "AA:BB:CC:DD:EE:02";
constexpr const char* kOtherPath = "/org/bluez/hci0/dev_AA_BB_CC_DD_EE_02";

/// What the app's object manager lists: per object path, per interface, its properties printed.
using Objects = std::map<std::string, std::map<std::string, std::map<std::string, std::string>>>;

// Unpacks the nested dictionaries into text. The result holds copies, so it stays valid after the
// caller has released the reply, which it still owns.
Objects ReadObjects(GVariant* reply)
{
    Objects objects;
    GVariantIter* paths = nullptr;
    g_variant_get(reply, "(a{oa{sa{sv}}})", &paths);
    const gchar* path = nullptr;
    GVariantIter* interfaces = nullptr;
    // The & in the format borrows the strings from the reply, so path and interface are not freed.
    // The inner iterators are allocated anew on each round and have to be freed by hand.
    while (g_variant_iter_next(paths, "{&oa{sa{sv}}}", &path, &interfaces)) {
        const gchar* interface = nullptr;
        GVariantIter* properties = nullptr;
        while (g_variant_iter_next(interfaces, "{&sa{sv}}", &interface, &properties)) {
            const gchar* name = nullptr;
            GVariant* value = nullptr;
            while (g_variant_iter_next(properties, "{&sv}", &name, &value)) {
                // The v in the format has already unwrapped the variant, so a string prints as
                // 'text' with its quotes and a boolean as true; the expected values in the tests
                // carry those quotes. An entry is made here alone, so an interface without
                // properties leaves no trace in the map.
                gchar* printed = g_variant_print(value, FALSE);
                objects[path][interface][name] = printed;
                g_free(printed);
                g_variant_unref(value);
            }
            g_variant_iter_free(properties);
        }
        g_variant_iter_free(interfaces);
    }
    g_variant_iter_free(paths);
    return objects;
}

class BluezBleTest : public ::testing::Test {
public:
    // The order matters: a broken bus would make the two calls after it fail with a less telling
    // message. A fatal failure in SetUp also keeps the test body from running.
    void SetUp() override
    {
        ASSERT_EQ(bus.Problem(), "") << "the mock BlueZ bus is needed here";
        ASSERT_TRUE(bus.Do(t, "AddLeAdapter", g_variant_new("(sb)", "hci0", TRUE)));
        ASSERT_TRUE(AddConnectedDevice(kGlassAddress));
    }

    // A device is added first and connected by a second call; false means that one of the two
    // failed. Both glasses get the same name, so log lines tell them apart by address.
    bool AddConnectedDevice(const char* address)
    {
        GVariant* reply = bus.Call(t, BluezMockBus::kMockInterface, "AddDevice",
                                   g_variant_new("(sss)", "hci0", address, "Kelvo Glass"));
        if (!reply)
            return false;
        g_variant_unref(reply);
        reply = bus.Call(t, BluezMockBus::kMockInterface, "ConnectDevice", g_variant_new("(ss)", "hci0", address));
        if (reply)
            g_variant_unref(reply);
        // The reply may already be released here; the pointer is just compared with null and not
        // read through.
        return reply != nullptr;
    }

    /// The iOS pairing screen with the BlueZ plugin, connect pressed, until it advertises.
    std::shared_ptr<BluezBlePlugin> PairingScreenAdvertising()
    {
        // The profile and the plugin are in place before the screen loads, so the screen meets
        // them from its first frame on.
        t.app().platform = platform::PlatformProfile::Ios;
        auto plugin = std::make_shared<BluezBlePlugin>();
        platform::BlePlugin::SetCurrent(plugin);
        t.LoadScreen(Utils::ParentPairingScene);
        t.Run(0.25);
        EXPECT_TRUE(t.Click("connectButton"));
        // The state follows BlueZ's answer over the bus, so frames have to run until it is
        // reached. EXPECT is used because a function that returns a value cannot contain ASSERT.
        EXPECT_TRUE(testing::FramesUntil(t, [] { return BtAdvertise::IsAdvertising(); })) << t.log().Joined();
        return plugin;
    }

    /// The glass (through BlueZ) writes `text` into the app's 2222 as `device`; the app's error.
    std::string Write(BluezBlePlugin& plugin, const std::string& text, const char* device = kGlassPath)
    {
        // The array is made from text.size() bytes without a terminator, so "KvConnected" sends 11
        // bytes. Its floating reference is taken over by the tuple built below, which is why
        // nothing is released here.
        GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, text.data(), text.size(), 1);
        std::string error;
        // The mock makes the write, so it reaches the app from BlueZ's own connection; the last
        // argument tells the app which device is writing.
        const bool ok = bus.Do(t, "WriteValue",
                               g_variant_new("(so@ayo)", plugin.BusName().c_str(),
                                             plugin.CharacteristicPath("2222").c_str(), bytes, device),
                               &error);
        return ok ? std::string {} : error;
    }

    // Lets the mock call a method without a value to send, such as StartNotify or ReadValue, and
    // returns false when the app answers with an error. With `read` given, the first element of
    // the reply is copied there as bytes.
    bool CallCharacteristic(BluezBlePlugin& plugin, const char* uuid, const char* method, std::string* read = nullptr)
    {
        GVariant* reply =
            bus.Call(t, BluezMockBus::kTestInterface, "CallCharacteristic",
                     g_variant_new("(sos)", plugin.BusName().c_str(), plugin.CharacteristicPath(uuid).c_str(), method));
        if (!reply)
            return false;
        if (read) {
            GVariant* bytes = g_variant_get_child_value(reply, 0);
            gsize size = 0;
            // The data belongs to `bytes`, so it is copied before that reference is dropped.
            // Passing the size keeps zero bytes in the value.
            const auto* data = static_cast<const char*>(g_variant_get_fixed_array(bytes, &size, 1));
            read->assign(data, size);
            g_variant_unref(bytes);
        }
        g_variant_unref(reply);
        return true;
    }

    // Searches the whole list of notified values, not just the newest, so a value that came before
    // the call satisfies it at once.
    bool FramesUntilNotified(const std::string& prefix)
    {
        return testing::FramesUntil(t, [&] {
            bus.Pump();
            // A search that may start at position 0 alone is a prefix test: "bld:" accepts
            // whatever text follows the colon.
            for (const auto& value : bus.Notified())
                if (value.rfind(prefix, 0) == 0)
                    return true;
            return false;
        });
    }

    // Members are built in this order and destroyed in reverse, so the bus is there before the
    // engine starts and is still there when the engine goes away.
    BluezMockBus bus;
    testing::TestEngine t;
};

TEST_F(BluezBleTest, ThePairingScreenPublishesTheServiceAdvertisesAndAGlassCompletesTheHandshake)
{
    auto plugin = PairingScreenAdvertising();
    ASSERT_TRUE(plugin->ApplicationRegistered());
    // The full list is compared: the application has to be registered before the advertisement
    // that points at its service, and a repeated registration would fail here too.
    EXPECT_EQ(bus.CallsOn(t, "/org/bluez/hci0"),
              (std::vector<std::string> { "RegisterApplication /org/velquin/gatt",
                                          "RegisterAdvertisement /org/velquin/advertisement0" }));

    // The GATT objects BlueZ reads from the application.
    GVariant* reply = bus.CallAt(t, plugin->BusName(), BluezBlePlugin::kApplicationPath,
                                 "org.freedesktop.DBus.ObjectManager", "GetManagedObjects", nullptr);
    ASSERT_NE(reply, nullptr);
    Objects objects = ReadObjects(reply);
    g_variant_unref(reply);
    const std::string service = "/org/velquin/gatt/service0";
    const std::string read = plugin->CharacteristicPath("2221");
    const std::string write = plugin->CharacteristicPath("2222");
    // One service and two characteristics. The count comes first because the lookups below use
    // operator[], which would quietly add a missing path.
    ASSERT_EQ(objects.size(), 3u);
    // The short number 2220 in its 128-bit form: it fills the last four digits of the first group,
    // and the rest is the Bluetooth base UUID.
    EXPECT_EQ(objects[service]["org.bluez.GattService1"]["UUID"], "'00002220-0000-1000-8000-00805f9b34fb'");
    EXPECT_EQ(objects[service]["org.bluez.GattService1"]["Primary"], "true");
    const auto& toGlass = objects[read]["org.bluez.GattCharacteristic1"];
    EXPECT_EQ(toGlass.at("UUID"), "'00002221-0000-1000-8000-00805f9b34fb'");
    // 2221 carries values to the glass, so it can be read and notified but not written; 2222 is
    // the reverse.
    EXPECT_EQ(toGlass.at("Flags"), "['read', 'notify']");
    EXPECT_EQ(toGlass.at("Service"), "'" + service + "'");
    const auto& fromGlass = objects[write]["org.bluez.GattCharacteristic1"];
    EXPECT_EQ(fromGlass.at("UUID"), "'00002222-0000-1000-8000-00805f9b34fb'");
    EXPECT_EQ(fromGlass.at("Flags"), "['write-without-response', 'write']");

    // The advertisement.
    reply = bus.CallAt(t, plugin->BusName(), BluezBlePlugin::kAdvertisementPath, "org.freedesktop.DBus.Properties",
                       "GetAll", g_variant_new("(s)", "org.bluez.LEAdvertisement1"));
    ASSERT_NE(reply, nullptr);
    // Here the reply is printed whole, so the values keep their variant brackets, as in
    // <'peripheral'>, unlike those from ReadObjects.
    gchar* printed = g_variant_print(reply, FALSE);
    const std::string advertisement = printed;
    g_free(printed);
    g_variant_unref(reply);
    EXPECT_NE(advertisement.find("'Type': <'peripheral'>"), std::string::npos) << advertisement;
    EXPECT_NE(advertisement.find("'LocalName': <'Kelvo Companion'>"), std::string::npos) << advertisement;
    EXPECT_NE(advertisement.find("'ServiceUUIDs': <['00002220-0000-1000-8000-00805f9b34fb']>"), std::string::npos)
        << advertisement;

    // The glass listens, announces itself, and the handshake runs on notified values.
    bus.WatchValues(plugin->BusName(), read);
    // Listening comes before the first write, because a value the app sends while nobody listens
    // is not notified later.
    ASSERT_TRUE(CallCharacteristic(*plugin, "2221", "StartNotify"));
    ASSERT_EQ(Write(*plugin, "KvConnected"), "");
    EXPECT_TRUE(FramesUntilNotified("ver:VQ,2")) << t.log().Joined();
    EXPECT_TRUE(FramesUntilNotified("MobileConnected")) << t.log().Joined();
    EXPECT_EQ(platform::Screens::ActiveName(), Utils::KvGameScene);
    ASSERT_EQ(Write(*plugin, "ver:KV,2"), "");
    EXPECT_TRUE(FramesUntilNotified("bld:")) << t.log().Joined();
    // A line of the game arrives as written, a trailing line feed kept; the last value reads back.
    ASSERT_EQ(Write(*plugin, " Face detected \n"), "");
    // The log shows the line feed as a backslash and an n, hence the doubled backslash. The blanks
    // on both sides show that nothing was trimmed.
    EXPECT_TRUE(testing::FramesUntil(t, [&] { return t.log().Contains("HandleBluetoothMessage( Face detected \\n)"); }))
        << t.log().Joined();
    std::string value;
    ASSERT_TRUE(CallCharacteristic(*plugin, "2221", "ReadValue", &value));
    // Compared with the last notified value rather than a fixed text, since this test pins just
    // the start of the bld: line.
    EXPECT_EQ(value, bus.Notified().back());
}

TEST_F(BluezBleTest, ASecondGlassIsRefusedUntilTheFirstDisconnects)
{
    auto plugin = PairingScreenAdvertising();
    ASSERT_TRUE(AddConnectedDevice(kOtherAddress));
    ASSERT_EQ(Write(*plugin, "KvConnected"), "");
    // The same text is accepted from the first device and refused from the second, so the decision
    // rests on the device path and not on the content.
    EXPECT_NE(Write(*plugin, "KvConnected", kOtherPath), "");
    EXPECT_TRUE(t.log().Contains("a second central (Kelvo Glass (AA:BB:CC:DD:EE:02)) was refused")) << t.log().Joined();

    // The first glass goes away on the radio: the plugin sees it, and the other may write.
    GVariant* reply = bus.Call(t, BluezMockBus::kMockInterface, "DisconnectDevice",
                               g_variant_new("(ss)", "hci0", kGlassAddress));
    ASSERT_NE(reply, nullptr);
    g_variant_unref(reply);
    // The plugin learns of the disconnection while frames run. Writing before it has done so would
    // be refused just as above.
    EXPECT_TRUE(testing::FramesUntil(
        t, [&] { return t.log().Contains("central Kelvo Glass (AA:BB:CC:DD:EE:01) disconnected"); }))
        << t.log().Joined();
    EXPECT_EQ(Write(*plugin, "KvConnected", kOtherPath), "");
}

TEST_F(BluezBleTest, ValuesReachTheGlassOnlyWhileItListensAndOnlyFromBlueZ)
{
    auto plugin = PairingScreenAdvertising();
    bus.WatchValues(plugin->BusName(), plugin->CharacteristicPath("2221"));
    plugin->UpdateCharacteristicValue("2221", { 'e', 'a', 'r', 'l', 'y' }, 5);
    ASSERT_TRUE(CallCharacteristic(*plugin, "2221", "StartNotify"));
    // The last argument is the number of bytes to send: of the three given, two go out, and "hi"
    // arrives without the exclamation mark.
    plugin->UpdateCharacteristicValue("2221", { 'h', 'i', '!' }, 2);
    EXPECT_TRUE(FramesUntilNotified("hi"));
    // The exact list shows that "early" was dropped rather than kept back and delivered once the
    // glass listened.
    EXPECT_EQ(bus.Notified(), std::vector<std::string> { "hi" });
    ASSERT_TRUE(CallCharacteristic(*plugin, "2221", "StopNotify"));
    plugin->UpdateCharacteristicValue("2221", { 'l', 'a', 't', 'e' }, 4);
    // That nothing arrives cannot be waited for, so a fixed stretch of frames and a pump give
    // "late" its chance to show up.
    t.Run(0.1);
    bus.Pump();
    EXPECT_EQ(bus.Notified(), std::vector<std::string> { "hi" });

    // A write straight from another client, not through BlueZ, is refused.
    GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, "KvConnected", 11, 1);
    // The null stands for an empty options dictionary, so the call carries no device either. It is
    // made on the test's own connection, which is the point of the check.
    GVariant* reply = bus.CallAt(t, plugin->BusName(), plugin->CharacteristicPath("2222"),
                                 "org.bluez.GattCharacteristic1", "WriteValue", g_variant_new("(@aya{sv})", bytes, nullptr));
    EXPECT_EQ(reply, nullptr);
    EXPECT_FALSE(t.log().Contains("HandleBluetoothMessage(KvConnected)"));
}

TEST_F(BluezBleTest, StopAdvertisingUnregistersTheAdvertisement)
{
    auto plugin = PairingScreenAdvertising();
    BtAdvertise::StopAdvertising();
    // The unregistration is answered over the bus, so the state is awaited before the plugin and
    // the mock's record are looked at.
    EXPECT_TRUE(testing::FramesUntil(t, [] { return !BtAdvertise::IsAdvertising(); }));
    EXPECT_FALSE(plugin->AdvertisementRegistered());
    const auto calls = bus.CallsOn(t, "/org/bluez/hci0");
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), "UnregisterAdvertisement /org/velquin/advertisement0");
}

} // namespace
} // namespace velquin
