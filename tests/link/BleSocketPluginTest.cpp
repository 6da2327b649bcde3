// The desktop Bluetooth LE plugin against a real central on a loopback socket.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/link/BleStream.h"
#include "platform/link/LineSocket.h"
#include "platform/link/LinkSettings.h"
#include "platform/link/SocketBlePlugin.h"
#include "platform/link/SocketListener.h"
#include "support/TestEngine.h"

namespace velquin {
namespace {

using platform::BleFraming;
using platform::BlePlugin;
using platform::BleStream;
using platform::SocketBlePlugin;

// One call of the write callback as it arrived. The value is a sized string, so null bytes in it
// survive.
struct Write {
    std::string uuid;
    std::string value;
};

BlePlugin::Bytes BytesOf(const std::string& text) { return BlePlugin::Bytes(text.begin(), text.end()); }

// Plugin and central share the test's thread unless a test starts another, and the plugin's side
// moves on with t.Frame(). Tests call Publish, then Connect, then exchange frames and look at
// writes, events and the log. The plugin is declared after the engine, so it is built after it and
// destroyed before it.
class BleSocketPluginTest : public ::testing::Test {
protected:
    testing::TestEngine t;
    SocketBlePlugin plugin { "127.0.0.1:0" };
    std::vector<Write> writes;
    // Callbacks in the order they ran, which Publish compares as a whole.
    std::vector<std::string> events;

    /// Builds the app's layout and advertises, as the pairing screen's peripheral does.
    void Publish()
    {
        plugin.Initialize(
            false, true, [this] {
            events.push_back("initialized");
            plugin.PeripheralName("Kelvo Companion");
            // This one has no callback and must come before 2222. The plugin keeps a single write
            // callback, that of the last characteristic created, so the other order would leave
            // writes with no receiver.
            plugin.CreateCharacteristic("2221", BlePlugin::PropertyRead | BlePlugin::PropertyNotify,
                                        BlePlugin::PermissionReadable, {}, 0, nullptr);
            plugin.CreateCharacteristic("2222", BlePlugin::PropertyWrite, BlePlugin::PermissionWriteable, {}, 0,
                                        [this](const std::string& uuid, const BlePlugin::Bytes& bytes) {
                                            writes.push_back({ uuid, std::string(bytes.begin(), bytes.end()) });
                                        });
            plugin.CreateService("2220", true, [this](const std::string& uuid) {
                events.push_back("service " + uuid);
                plugin.StartAdvertising([this] { events.push_back("advertising"); });
            }); }, [this](const std::string& error) { events.push_back("error " + error); });
        // Nothing may run inside Initialize itself. A failed ASSERT here ends only Publish; the
        // test that called it goes on.
        ASSERT_TRUE(events.empty()) << "callbacks must wait for the frame loop";
        // Three callbacks follow, each requested from inside the one before, so they need several
        // frames; five leave some room.
        for (int i = 0; i < 5; ++i)
            t.Frame();
        ASSERT_EQ(events, (std::vector<std::string> { "initialized", "service 2220", "advertising" }));
        ASSERT_TRUE(plugin.IsListening());
    }

    // Connecting has two halves: the socket opens on the central's side, then the plugin takes it
    // in during a frame. Both are awaited, each for at most 200 rounds, so a test can send at
    // once. It returns a value, which rules out ASSERT, so failures are recorded with EXPECT and
    // the stream is returned anyway.
    BleStream Connect()
    {
        std::string error;
        BleStream central = BleStream::ConnectTo({ "127.0.0.1", plugin.ListenPort() }, &error);
        EXPECT_FALSE(central.IsClosed()) << error;
        // No frames are needed yet, because the system completes a loopback connection to a
        // listening socket before the plugin accepts it.
        for (int i = 0; i < 200 && !central.PollConnect(&error); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_TRUE(central.IsOpen()) << error;
        for (int i = 0; i < 200 && !plugin.HasCentral(); ++i) {
            t.Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(plugin.HasCentral());
        return central;
    }

    /// Frames until `done`, bounded.
    template <class Pred>
    bool Pump(Pred done)
    {
        // The condition is tested before each frame, so one that already holds costs no frame.
        for (int i = 0; i < 500; ++i) {
            if (done())
                return true;
            t.Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // The last frame may be the one that fulfilled it.
        return done();
    }

    // Collects across frames until count have come. It may return fewer when the time runs out or
    // more when several arrive together, so callers check the size.
    std::vector<BleFraming::Frame> Receive(BleStream& central, std::size_t count)
    {
        std::vector<BleFraming::Frame> frames;
        Pump([&] {
            central.Read([&](BleFraming::Frame f) { frames.push_back(std::move(f)); }, {});
            return frames.size() >= count;
        });
        return frames;
    }
};

TEST_F(BleSocketPluginTest, WritesArriveOneCallEachExactlyAsWritten)
{
    Publish();
    BleStream central = Connect();
    // The set covers a line end, an empty value, a null byte and the largest size. The explicit 6
    // is needed because a plain literal would stop at the null: four characters, the null and one
    // more byte.
    const std::vector<std::string> sent = { "KvConnected", "cor:3\n", "", std::string("ses:\0\xe9", 6),
                                            std::string(512, 'm') };
    for (const auto& value : sent)
        ASSERT_TRUE(central.Send('W', "2222", value));
    // 2221 was created without a callback, yet its write must arrive through the one given for
    // 2222.
    ASSERT_TRUE(central.Send('W', "2221", "to the read one"));
    ASSERT_TRUE(Pump([&] { return writes.size() >= sent.size() + 1; }));
    // An exact count shows that no write was split or merged, and that the empty one was delivered
    // too.
    ASSERT_EQ(writes.size(), sent.size() + 1);
    for (std::size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(writes[i].uuid, "2222");
        EXPECT_EQ(writes[i].value, sent[i]) << "write " << i;
    }
    // The one write callback serves every characteristic.
    EXPECT_EQ(writes.back().uuid, "2221");
    EXPECT_EQ(writes.back().value, "to the read one");
}

TEST_F(BleSocketPluginTest, WritesOutsideTheServiceAndOversizedOnesAreSkippedWithAWarning)
{
    Publish();
    BleStream central = Connect();
    // The stream keeps its order, so once "after" has arrived the two before it have been dealt
    // with, and a count of one proves they were skipped. 'V' is the kind the peripheral uses for
    // its own updates.
    ASSERT_TRUE(central.Send('W', "9999", "stray"));
    ASSERT_TRUE(central.Send('V', "2222", "not ours to send"));
    ASSERT_TRUE(central.Send('W', "2222", "after"));
    ASSERT_TRUE(Pump([&] { return !writes.empty(); }));
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].value, "after");
    EXPECT_TRUE(t.log().Contains("DEVELOPER WARNING: BLE: write to characteristic '9999'"));
    EXPECT_TRUE(t.log().Contains("DEVELOPER WARNING: BLE: central sent a value update"));
    // A refused write costs only itself; the link stays up.
    EXPECT_TRUE(plugin.HasCentral());
}

TEST_F(BleSocketPluginTest, ValueUpdatesReachTheCentralAndOversizedOnesAreRefused)
{
    Publish();
    BleStream central = Connect();
    // Four updates make three frames. The first is sent whole, the 513 bytes are refused,
    // "MobileConnectedXYZ" is cut from 18 bytes to its first 15, and 512 is still allowed.
    plugin.UpdateCharacteristicValue("2221", BytesOf("ver:VQ,2"), 8);
    plugin.UpdateCharacteristicValue("2221", BytesOf(std::string(513, 'x')), 513);
    plugin.UpdateCharacteristicValue("2221", BytesOf("MobileConnectedXYZ"), 15);
    plugin.UpdateCharacteristicValue("2221", BytesOf(std::string(512, 'y')), 512);
    const auto frames = Receive(central, 3);
    ASSERT_EQ(frames.size(), 3u);
    for (const auto& frame : frames) {
        EXPECT_EQ(frame.kind, 'V');
        EXPECT_EQ(frame.uuid, "2221");
    }
    EXPECT_EQ(frames[0].value, "ver:VQ,2");
    EXPECT_EQ(frames[1].value, "MobileConnected");
    EXPECT_EQ(frames[2].value, std::string(512, 'y'));
    EXPECT_TRUE(t.log().Contains("DEVELOPER WARNING: BLE: value of 513 bytes for 2221 refused"));
    // Value() gives a null pointer where nothing is stored, so this is checked before it is read.
    // What remains is the last accepted update.
    ASSERT_NE(plugin.Value("2221"), nullptr);
    EXPECT_EQ(*plugin.Value("2221"), std::string(512, 'y'));
}

// Both characteristics bring a callback here, so a write to the first one shows which of the two
// was kept.
TEST_F(BleSocketPluginTest, TheLastCreatedCharacteristicsCallbackReceivesEveryWrite)
{
    std::vector<std::string> got;
    plugin.Initialize(false, true, [&] {
        plugin.CreateCharacteristic("2221", 0, 0, {}, 0, [&](const std::string&, const BlePlugin::Bytes&) {
            got.push_back("first");
        });
        plugin.CreateCharacteristic("2222", 0, 0, {}, 0, [&](const std::string&, const BlePlugin::Bytes&) {
            got.push_back("second");
        });
        plugin.CreateService("2220", true, [&](const std::string&) { plugin.StartAdvertising({}); });
    },
                      {});
    Pump([&] { return plugin.IsListening(); });
    BleStream central = Connect();
    central.Send('W', "2221", "a");
    central.Send('W', "2222", "b");
    ASSERT_TRUE(Pump([&] { return got.size() >= 2; }));
    EXPECT_EQ(got, (std::vector<std::string> { "second", "second" }));

    // A characteristic created without a callback clears it: writes then reach no one.
    plugin.CreateCharacteristic("2223", 0, 0, {}, 0, nullptr);
    central.Send('W', "2222", "c");
    central.Send('W', "2222", "d");
    // The condition is not expected to come true: the pump runs to its bound to give a stray call
    // time to show up.
    Pump([&] { return got.size() > 2; });
    EXPECT_EQ(got.size(), 2u);
    EXPECT_TRUE(plugin.HasCentral());
}

TEST_F(BleSocketPluginTest, OneCentralAtATimeAndAGarbledOneIsDropped)
{
    Publish();
    BleStream first = Connect();
    std::string error;
    BleStream second = BleStream::ConnectTo({ "127.0.0.1", plugin.ListenPort() }, &error);
    // The second connection is never polled; the plugin's warning is enough to know that it was
    // seen while the first held the place.
    ASSERT_TRUE(Pump([&] { return t.log().Contains("a second central"); }));
    ASSERT_TRUE(first.Send('W', "2222", "still here"));
    ASSERT_TRUE(Pump([&] { return !writes.empty(); }));
    EXPECT_EQ(writes[0].value, "still here");

    first.Close();
    // The place must be seen empty first, so that the next HasCentral() can only mean the garbler.
    ASSERT_TRUE(Pump([&] { return !plugin.HasCentral(); }));

    // Bytes that start no frame: the framing is lost, so that central goes and the next one works.
    platform::LineSocket garbler = platform::LineSocket::ConnectTo({ "127.0.0.1", plugin.ListenPort() }, &error);
    ASSERT_TRUE(Pump([&] { return garbler.PollConnect(&error) == platform::LineSocket::State::Open; })) << error;
    ASSERT_TRUE(Pump([&] { return plugin.HasCentral(); }));
    ASSERT_TRUE(garbler.Write("GET / HTTP/1.1\r\n"));
    ASSERT_TRUE(Pump([&] { return !plugin.HasCentral(); }));
    EXPECT_TRUE(t.log().Contains("sent bytes that start no frame: disconnected"));
    BleStream third = Connect();
    ASSERT_TRUE(third.Send('W', "2222", "third"));
    ASSERT_TRUE(Pump([&] { return writes.size() >= 2; }));
    // Index 1 follows directly on the first central's write, so nothing from the garbler reached
    // the callback.
    EXPECT_EQ(writes[1].value, "third");
}

TEST_F(BleSocketPluginTest, ATakenAddressWarnsAndNeverConfirmsAdvertising)
{
    // Holds the port for the whole test, so the plugin below cannot bind it.
    platform::SocketListener squatter;
    std::string error;
    ASSERT_TRUE(squatter.Listen({ "127.0.0.1", 0 }, &error)) << error;
    SocketBlePlugin blocked("127.0.0.1:" + std::to_string(squatter.Port()));
    bool advertising = false;
    blocked.Initialize(false, true, [&] { blocked.StartAdvertising([&] { advertising = true; }); }, {});
    // Enough frames for the initialized callback and the attempt to listen that it makes. A failed
    // attempt leaves its callback uncalled, and the log is where it shows.
    for (int i = 0; i < 4; ++i)
        t.Frame();
    EXPECT_FALSE(advertising);
    EXPECT_TRUE(t.log().Contains("DEVELOPER WARNING: BLE: cannot advertise on 127.0.0.1:"));

    // An address without a port does not fail on construction; it ends like a taken one, with a
    // warning and no confirmation.
    SocketBlePlugin malformed("no-port-here");
    malformed.Initialize(false, true, [&] { malformed.StartAdvertising([&] { advertising = true; }); }, {});
    for (int i = 0; i < 4; ++i)
        t.Frame();
    EXPECT_FALSE(advertising);
    EXPECT_TRUE(t.log().Contains("is not HOST:PORT"));
}

TEST_F(BleSocketPluginTest, OperationsBeforeInitializeAndTheCentralRoleAreRefused)
{
    plugin.CreateService("2220", true, [&](const std::string&) { events.push_back("service"); });
    plugin.StartAdvertising([&] { events.push_back("advertising"); });
    plugin.Initialize(
        true, false, [&] { events.push_back("initialized"); },
        [&](const std::string& e) { events.push_back("error: " + e); });
    t.Frame();
    // The error is the one event: neither early operation ran its callback, and a refused role
    // does not report itself as initialized.
    ASSERT_EQ(events.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(events[0].rfind("error: ", 0), 0u);
    EXPECT_TRUE(t.log().Contains("CreateService before the plugin was initialized"));
    EXPECT_FALSE(plugin.IsListening());
}

TEST_F(BleSocketPluginTest, StopKeepsTheCentralAndDeinitializeDropsEverything)
{
    Publish();
    BleStream central = Connect();
    plugin.StopAdvertising([&] { events.push_back("stopped"); });
    // The listener closes within the call, with no frame in between, while the accepted connection
    // is separate and lives on.
    EXPECT_FALSE(plugin.IsListening());
    central.Send('W', "2222", "after stop");
    ASSERT_TRUE(Pump([&] { return !writes.empty(); }));
    EXPECT_EQ(events.back(), "stopped");

    plugin.DeInitialize([&] { events.push_back("deinitialized"); });
    t.Frame();
    EXPECT_EQ(events.back(), "deinitialized");
    EXPECT_FALSE(plugin.HasCentral());
    // Deinitializing also forgets the published characteristics, so their values are gone with the
    // central.
    EXPECT_EQ(plugin.Value("2221"), nullptr);
}

// A central that floods is read a bounded share per frame, every write in order; one that
// never reads is disconnected once what waits for it passes the bound; one that closes and
// connects again at once is taken back.
TEST_F(BleSocketPluginTest, FloodsStuckAndReturningCentrals)
{
    // With no time budget a frame stops after a small share of the input, whatever the speed of
    // the machine. The low output bound lets the stuck central below reach it quickly.
    platform::GetLinkSettings().readBudget = std::chrono::microseconds(0);
    platform::GetLinkSettings().maxPendingOutput = 64 * 1024;
    Publish();
    BleStream central = Connect();
    constexpr std::size_t kWrites = 20000;
    // Send returns true although the system cannot take 20000 frames at once; what does not fit
    // waits in the stream as pending output.
    for (std::size_t i = 0; i < kWrites; ++i)
        ASSERT_TRUE(central.Send('W', "2222", "HR:" + std::to_string(i)));
    // The rest has to be flushed while the plugin reads, so it runs on a second thread. The test's
    // thread must leave central alone until the join.
    std::thread writer([&] {
        for (int i = 0; i < 5000 && central.PendingOutput() > 0 && central.Flush(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    ASSERT_TRUE(Pump([&] { return !writes.empty(); }));
    // The pump stops right after the first frame that delivered anything, so the count is one
    // frame's share of the 20000.
    EXPECT_LT(writes.size(), 1000u) << "one frame took the whole flood";
    for (int i = 0; i < 20000 && writes.size() < kWrites; ++i)
        t.Frame();
    writer.join();
    ASSERT_EQ(writes.size(), kWrites);
    // Comparing the value with its index at intervals checks order as well as completeness; a lost
    // or swapped write shifts what follows or stands out here.
    for (std::size_t i = 0; i < kWrites; i += 997)
        ASSERT_EQ(writes[i].value, "HR:" + std::to_string(i));

    const BlePlugin::Bytes value = BytesOf(std::string(200, 'v'));
    // No frames run in this loop, so the drop has to happen inside the update call itself. Some
    // 330 values of 200 bytes fill the 64 KiB bound, after whatever the system's socket buffers
    // take first; the large limit leaves room for those.
    for (int i = 0; i < 100000 && plugin.HasCentral(); ++i)
        plugin.UpdateCharacteristicValue("2221", value, static_cast<int>(value.size()));
    EXPECT_FALSE(plugin.HasCentral());
    EXPECT_TRUE(t.log().Contains("does not read"));

    // The write, the close and the new connection follow each other with no frame in between, so
    // the plugin can find all three waiting together. It has to read the last write and notice the
    // close before it judges the newcomer. Several rounds vary the timing.
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        BleStream leaving = Connect();
        ASSERT_TRUE(leaving.Send('W', "2222", "bye"));
        leaving.Close();
        std::string error;
        BleStream back = BleStream::ConnectTo({ "127.0.0.1", plugin.ListenPort() }, &error);
        ASSERT_TRUE(Pump([&] { return back.PollConnect(&error) && back.IsOpen(); })) << error;
        ASSERT_TRUE(back.Send('W', "2222", "back"));
        ASSERT_TRUE(Pump([&] { return writes.back().value == "back" || t.log().Contains("a second central"); }));
        EXPECT_FALSE(t.log().Contains("a second central"));
        EXPECT_EQ(writes[writes.size() - 2].value, "bye");
        back.Close();
        // The next round's Connect needs the place to be free again.
        ASSERT_TRUE(Pump([&] { return !plugin.HasCentral(); }));
    }
}

// Off loopback the listener warns, as the classic one does. "2130706433" is 127.0.0.1 written
// as one number: it stays on this machine yet does not read as a loopback name.
TEST_F(BleSocketPluginTest, AListenerOffLoopbackWarns)
{
    // Both forms must end up listening: the warning informs and does not refuse. It quotes the
    // address as it was given, which is why the count below looks for the number form.
    for (const char* address : { "127.0.0.1:0", "2130706433:0" }) {
        SocketBlePlugin other(address);
        other.Initialize(false, true, [&] { other.StartAdvertising({}); }, {});
        for (int i = 0; i < 3; ++i)
            t.Frame();
        EXPECT_TRUE(other.IsListening()) << address;
    }
    EXPECT_EQ(t.log().Count("DEVELOPER WARNING: BLE: listening beyond this machine on 2130706433:0"), 1u);
}

} // namespace
} // namespace velquin
