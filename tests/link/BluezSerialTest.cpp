// The classic link through BlueZ's serial-port profile, against python-dbusmock's BlueZ on a
// private system bus: the test plays BlueZ (it hands the app one end of a socket pair through
// Profile1.NewConnection) and the glass (on the other end).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <gio/gunixfdlist.h>
#include <sys/socket.h>
#include <unistd.h>

#include "foundation/Utils.h"
#include "link/BtAdvertise.h"
#include "platform/link/LineSocket.h"
#include "platform/link/RadioStatus.h"
#include "platform/link/bluez/BluezSerialComponent.h"
#include "support/BluezMockBus.h"
#include "support/ChildProcess.h"
#include "support/TestEngine.h"

namespace velquin {
namespace {

using platform::BluezSerialComponent;
using platform::LineSocket;
using platform::RadioProblem;
using testing::BluezMockBus;

// Checks how the serial component takes a connected socket from BlueZ, serves one glass over it
// and gives it up again. A Glass keeps one end of a socket pair and collects the lines that arrive
// there; HandOver passes the other end on as a file descriptor and closes the test's copy. A
// hand-over is accepted only while the profile is registered, so Discoverable, or the pairing
// screen itself, has to come first. The fixture owns the bus, the engine and a listener that
// records what the component reports.
constexpr const char* kGlassAddress = "AA:BB:CC:DD:EE:01";
// The device path repeats the address with underscores for colons; the mock is given the address,
// the profile calls the path.
constexpr const char* kGlassPath = "/org/bluez/hci0/dev_AA_BB_CC_DD_EE_01";

// It is a Component as well as a SerialListener so that an engine object can own it and hand out
// the reference that SetListener takes.
class RecordingListener : public platform::Component, public platform::SerialListener {
public:
    void DoneReadingEvent(const std::string& m) override { reads.push_back(m); }
    void ConnectionStateEvent(const std::string& s) override { states.push_back(s); }
    void DoneSendingEvent(const std::string&) override { }
    void FoundDeviceEvent(const std::string& d) override { found.push_back(d); }
    void FoundZeroDeviceEvent() override { }
    void ScanFinishEvent() override { }
    std::vector<std::string> reads;
    std::vector<std::string> states;
    std::vector<std::string> found;
};

/// A glass on one end of a socket pair; the other end goes to the app through BlueZ.
struct Glass {
    Glass()
    {
        int ends[2];
        // A stream socket keeps no message boundaries, so lines are told apart by their line feed
        // alone. If the pair cannot be made, the socket stays closed and phoneEnd stays -1.
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0) {
            socket = LineSocket(ends[0], "glass");
            phoneEnd = ends[1];
        }
    }
    // Closes the phone's end if it was not handed over. HandOver sets it to -1 after closing it,
    // which prevents a second close of a number that may by then belong to another file.
    ~Glass()
    {
        if (phoneEnd >= 0)
            ::close(phoneEnd);
    }
    /// Reads what has arrived; true once the phone closed its end.
    bool Poll()
    {
        // A socket that is not open counts as closed, so a loop that waits for the end of the link
        // also finishes after an earlier poll has seen it.
        if (!socket.IsOpen())
            return true;
        // What is still waiting to be sent goes out first, so polling alone keeps both directions
        // moving.
        socket.Flush();
        return socket.Read([&](std::string line) { lines.push_back(std::move(line)); }, {}).closed;
    }
    // Looks for a whole line, or with a trailing star for a beginning: "bld:*" is cut to "bld:"
    // and matches a line that starts with it. The wanted line must not be empty, because its last
    // character is read.
    bool Heard(const std::string& line) const
    {
        for (const auto& l : lines)
            if (l == line || (line.back() == '*' && l.rfind(line.substr(0, line.size() - 1), 0) == 0))
                return true;
        return false;
    }
    LineSocket socket;
    // -1 means that there is no end to close: not made, or already handed over.
    int phoneEnd { -1 };
    std::vector<std::string> lines;
};

class BluezSerialTest : public ::testing::Test {
public:
    void SetUp() override { ASSERT_EQ(bus.Problem(), "") << "the mock BlueZ bus is needed here"; }

    /// An adapter (on or off) and the glass's device, known to BlueZ and connected.
    void AddAdapterAndGlass(bool powered = true)
    {
        // The flag is the adapter's power. As a variable argument the bool is promoted to int,
        // which is what the b in the format reads.
        ASSERT_TRUE(bus.Do(t, "AddLeAdapter", g_variant_new("(sb)", "hci0", powered)));
        ASSERT_TRUE(AddDevice(kGlassAddress));
    }
    bool AddDevice(const char* address)
    {
        GVariant* reply = bus.Call(t, BluezMockBus::kMockInterface, "AddDevice",
                                   g_variant_new("(sss)", "hci0", address, "Kelvo Glass"));
        if (!reply)
            return false;
        g_variant_unref(reply);
        return ConnectDevice(address);
    }
    // Kept apart from AddDevice because a device that was disconnected during a test has to be
    // connected again without being added twice.
    bool ConnectDevice(const char* address)
    {
        GVariant* reply = bus.Call(t, BluezMockBus::kMockInterface, "ConnectDevice", g_variant_new("(ss)", "hci0", address));
        if (reply)
            g_variant_unref(reply);
        return reply != nullptr;
    }

    std::shared_ptr<BluezSerialComponent> InstallWithListener()
    {
        auto serial = BluezSerialComponent::Install();
        auto& object = t.engine().CreateObject("Listener");
        // The engine object owns the listener; the fixture keeps a plain pointer, good for as long
        // as that object lives.
        listener = &object.AddComponent<RecordingListener>();
        // The listener is set before StartFun, so events from the very start are recorded too.
        platform::SerialComponent::SetListener(listener->GetRef<platform::SerialListener>());
        serial->StartFun();
        return serial;
    }

    /// StartFun, then discoverable once the adapter is known and on.
    std::shared_ptr<BluezSerialComponent> Discoverable()
    {
        auto serial = InstallWithListener();
        // The adapter's state arrives over the bus. Asked earlier, EnsureDiscoverable would answer
        // "Bluetooth off" and register nothing.
        EXPECT_TRUE(testing::FramesUntil(t, [&] { return serial->IsEnabled(); }));
        serial->EnsureDiscoverable();
        EXPECT_TRUE(testing::FramesUntil(t, [&] { return serial->ProfileRegistered(); })) << t.log().Joined();
        return serial;
    }

    /// BlueZ hands `glass`'s other end to the app for `devicePath`; the app's error, or empty.
    std::string HandOver(BluezSerialComponent& serial, Glass& glass, const std::string& devicePath = kGlassPath)
    {
        // Appending duplicates the descriptor. The message carries the returned index into this
        // list, 0 for a single entry, and not the descriptor's own number.
        GUnixFDList* fds = g_unix_fd_list_new();
        const int index = g_unix_fd_list_append(fds, glass.phoneEnd, nullptr);
        std::string error;
        GVariant* reply = bus.Call(t, BluezMockBus::kTestInterface, "HandOver",
                                   g_variant_new("(sooh)", serial.BusName().c_str(),
                                                 BluezSerialComponent::kProfilePath, devicePath.c_str(), index),
                                   &error, fds);
        // Releasing the list closes its duplicate, and the next line closes the original. With
        // either left open, the glass would not see the stream end when the app closes its copy.
        g_object_unref(fds);
        ::close(glass.phoneEnd); // the app holds its own copy now
        glass.phoneEnd = -1;
        if (reply)
            g_variant_unref(reply);
        // A failure without a text still gives "refused", so an empty result can be taken as
        // success.
        return reply ? std::string {} : (error.empty() ? "refused" : error);
    }

    // The glass is polled once per frame, and its lines are kept, so a line heard during an
    // earlier wait counts at once.
    bool FramesUntilGlassHears(Glass& glass, const std::string& line)
    {
        return testing::FramesUntil(t, [&] {
            glass.Poll();
            return glass.Heard(line);
        });
    }

    // The bus is declared first, so it exists before the engine and outlives it.
    BluezMockBus bus;
    testing::TestEngine t;
    RecordingListener* listener { nullptr };
};

TEST_F(BluezSerialTest, ThePairingScreenRegistersTheProfileAndAGlassCompletesTheHandshake)
{
    AddAdapterAndGlass();
    t.app().platform = platform::PlatformProfile::Android;
    auto serial = BluezSerialComponent::Install();
    t.LoadScreen(Utils::ParentPairingScene);
    t.Run(0.25);
    ASSERT_TRUE(t.Click("connectButton"));
    // The connect routine switches the adapter off and on again, then asks to be discoverable.
    ASSERT_TRUE(testing::FramesUntil(t, [&] { return serial->ProfileRegistered(); })) << t.log().Joined();
    const auto calls = bus.CallsOn(t, "/org/bluez");
    ASSERT_FALSE(calls.empty());
    // Just the last call is compared, so other calls to BlueZ before the registration do not
    // matter.
    EXPECT_EQ(calls.back(), "RegisterProfile /org/velquin/serial_port");
    EXPECT_TRUE(t.log().Contains("serial-port profile is registered on /org/bluez/hci0")) << t.log().Joined();

    Glass glass;
    ASSERT_EQ(HandOver(*serial, glass), "");
    // No frames are run in between: the link stands as soon as the app has answered the hand-over.
    EXPECT_TRUE(serial->IsConnected());
    EXPECT_EQ(serial->GetDeviceConnectedName(), "Kelvo Glass (AA:BB:CC:DD:EE:01)");
    ASSERT_TRUE(glass.socket.Write("KvConnected\n"));
    EXPECT_TRUE(FramesUntilGlassHears(glass, "ver:VQ,2")) << t.log().Joined();
    EXPECT_TRUE(FramesUntilGlassHears(glass, "MobileConnected")) << t.log().Joined();
    EXPECT_EQ(platform::Screens::ActiveName(), Utils::KvGameScene);
    ASSERT_TRUE(glass.socket.Write("ver:KV,2\n"));
    EXPECT_TRUE(FramesUntilGlassHears(glass, "bld:*")) << t.log().Joined();
    // A line of the game crosses unchanged, a carriage return included.
    ASSERT_TRUE(glass.socket.Write(" Face detected \r\n"));
    // The line feed ends the line and is taken off; the carriage return before it is part of the
    // text and shows in the log as a backslash and an r.
    EXPECT_TRUE(testing::FramesUntil(t, [&] { return t.log().Contains("HandleBluetoothMessage( Face detected \\r)"); }))
        << t.log().Joined();
}

TEST_F(BluezSerialTest, ASecondGlassIsRefusedAndTheFirstKeepsItsLink)
{
    AddAdapterAndGlass();
    ASSERT_TRUE(AddDevice("AA:BB:CC:DD:EE:02"));
    auto serial = Discoverable();
    Glass first;
    ASSERT_EQ(HandOver(*serial, first), "");
    Glass second;
    // The second device is known and connected and brings its own socket, so the refusal comes
    // from the link already held.
    EXPECT_NE(HandOver(*serial, second, "/org/bluez/hci0/dev_AA_BB_CC_DD_EE_02"), "");
    EXPECT_TRUE(t.log().Contains("refused a second glass from Kelvo Glass (AA:BB:CC:DD:EE:02)")) << t.log().Joined();
    // A refusal must also close the descriptor the app received. HandOver has closed the test's
    // copies, so one that the app kept would hold this link open.
    EXPECT_TRUE(testing::FramesUntil(t, [&] { return second.Poll(); })) << "the refused glass's link is closed";
    // Sent after the refusal, to show that the first link still carries data and is not merely
    // reported as connected.
    serial->SendMessage("still here");
    EXPECT_TRUE(FramesUntilGlassHears(first, "still here"));
    EXPECT_TRUE(serial->IsConnected());
}

// Runs the same round for four endings on one component: hand a glass over, let it write a line,
// end the link, then compare what was read and reported. State left by one ending is repaired at
// the top of the next round.
TEST_F(BluezSerialTest, EveryWayTheGlassGoesEndsTheLinkAndKeepsWhatItSentLast)
{
    struct Case {
        const char* how;
        std::function<void(BluezSerialTest&, BluezSerialComponent&, Glass&)> leave;
    };
    const std::vector<Case> cases {
        { "its connection closes", [](BluezSerialTest&, BluezSerialComponent&, Glass& g) { g.socket.Close(); } },
        { "its device is no longer connected",
          [](BluezSerialTest& f, BluezSerialComponent&, Glass&) {
              GVariant* reply = f.bus.Call(f.t, BluezMockBus::kMockInterface, "DisconnectDevice",
                                           g_variant_new("(ss)", "hci0", kGlassAddress));
              ASSERT_NE(reply, nullptr);
              g_variant_unref(reply);
          } },
        { "BlueZ ended the link",
          [](BluezSerialTest& f, BluezSerialComponent& s, Glass&) {
              ASSERT_TRUE(f.bus.Do(f.t, "CallProfile",
                                   g_variant_new("(sso)", s.BusName().c_str(), "RequestDisconnection", kGlassPath)));
          } },
        { "BlueZ released the profile",
          [](BluezSerialTest& f, BluezSerialComponent& s, Glass&) {
              // CallProfile has the same three arguments for both methods, so the device path is
              // passed along with Release as well.
              ASSERT_TRUE(
                  f.bus.Do(f.t, "CallProfile", g_variant_new("(sso)", s.BusName().c_str(), "Release", kGlassPath)));
          } },
    };
    AddAdapterAndGlass();
    auto serial = Discoverable();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        if (!serial->ProfileRegistered()) {
            serial->EnsureDiscoverable();
            ASSERT_TRUE(testing::FramesUntil(t, [&] { return serial->ProfileRegistered(); }));
        }
        // After the round in which BlueZ disconnected the device, it has to be connected again, so
        // that each link ends in the way under test and not for want of a device.
        if (!serial->Adapter().Devices().at(kGlassPath).connected) {
            ASSERT_TRUE(ConnectDevice(kGlassAddress));
        }
        Glass glass;
        ASSERT_EQ(HandOver(*serial, glass), "");
        // Cleared so that the comparison below sees this round's line alone.
        listener->reads.clear();
        // The line is written and flushed before the link is ended, so it is already in the
        // socket. The component has to read the socket empty before it lets go, or these words
        // would be lost.
        ASSERT_TRUE(glass.socket.Write("last words\n"));
        glass.socket.Flush();
        c.leave(*this, *serial, glass);
        EXPECT_TRUE(testing::FramesUntil(t, [&] { return !serial->IsConnected(); })) << t.log().Joined();
        EXPECT_EQ(listener->reads, std::vector<std::string> { "last words" });
        EXPECT_EQ(serial->SendMessage("anyone?"), "not connected");
    }
    // One report for each of the four endings. An ending noticed in two ways, such as the device's
    // state and the closed socket, must not be logged twice.
    EXPECT_EQ(t.log().Count("Serial: glass Kelvo Glass (AA:BB:CC:DD:EE:01) disconnected"), cases.size())
        << t.log().Joined();
}

TEST_F(BluezSerialTest, StopThreadDropsTheGlassAndUnregistersTheProfile)
{
    AddAdapterAndGlass();
    auto serial = Discoverable();
    Glass glass;
    ASSERT_EQ(HandOver(*serial, glass), "");
    serial->StopThread();
    // Checked without running frames: StopThread changes both states before it returns.
    EXPECT_FALSE(serial->IsConnected());
    EXPECT_FALSE(serial->ProfileRegistered());
    EXPECT_TRUE(testing::FramesUntil(t, [&] { return glass.Poll(); })) << "the glass sees its link end";
    const auto calls = bus.CallsOn(t, "/org/bluez");
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), "UnregisterProfile /org/velquin/serial_port");
    // Until discoverable again, a glass BlueZ hands over is refused.
    Glass late;
    EXPECT_NE(HandOver(*serial, late), "");
}

TEST_F(BluezSerialTest, OnlyBlueZMayHandOverAGlass)
{
    AddAdapterAndGlass();
    auto serial = Discoverable();
    int ends[2];
    // The pair is made by hand because Glass::HandOver's counterpart in the fixture goes through
    // the mock, and here the caller has to be someone else.
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    GUnixFDList* fds = g_unix_fd_list_new();
    const int index = g_unix_fd_list_append(fds, ends[1], nullptr);
    std::string error;
    // Straight from the test's own connection, which is not BlueZ.
    GVariant* reply = bus.CallAt(t, serial->BusName(), BluezSerialComponent::kProfilePath, "org.bluez.Profile1",
                                 "NewConnection", g_variant_new("(oha{sv})", kGlassPath, index, nullptr), &error, fds);
    // The list closes its own duplicate; the two ends made above are closed separately.
    g_object_unref(fds);
    ::close(ends[0]);
    ::close(ends[1]);
    EXPECT_EQ(reply, nullptr);
    EXPECT_FALSE(serial->IsConnected());
    EXPECT_TRUE(t.log().Contains("which is not BlueZ: refused")) << t.log().Joined();
}

TEST_F(BluezSerialTest, AnAdapterSwitchedOffIsSaidAndSwitchedOnWhenAsked)
{
    AddAdapterAndGlass(false);
    auto serial = InstallWithListener();
    // Waits for a problem of whatever kind and then checks which, so a wrong one fails by name
    // instead of by running out of time.
    ASSERT_TRUE(testing::FramesUntil(t, [&] { return platform::CurrentRadioProblem() != RadioProblem::None; }));
    EXPECT_EQ(platform::CurrentRadioProblem(), RadioProblem::AdapterOff);
    EXPECT_TRUE(t.log().Contains("DEVELOPER WARNING: BlueZ: the Bluetooth adapter /org/bluez/hci0 is switched off"))
        << t.log().Joined();
    EXPECT_FALSE(serial->IsEnabled());
    // With the adapter off the request is answered with a text and does not switch it on; that
    // takes the separate BluetoothEnable below.
    EXPECT_EQ(serial->EnsureDiscoverable(), "Bluetooth off");
    serial->BluetoothEnable();
    EXPECT_TRUE(testing::FramesUntil(t, [&] { return serial->IsEnabled(); }));
    // The problem is cleared once the adapter is on, without a call to reset it.
    EXPECT_EQ(platform::CurrentRadioProblem(), RadioProblem::None);
}

} // namespace
} // namespace velquin
