// The socket serial component against a real loopback glass: connections, lines both ways,
// the adapter model, scans, and the faults a glass or the machine can cause.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>

#include "platform/link/LineSocket.h"
#include "platform/link/LinkSettings.h"
#include "platform/link/SerialLineLink.h"
#include "platform/link/SocketListener.h"
#include "platform/link/SocketSerialComponent.h"
#include "support/TestEngine.h"

namespace velquin {
namespace {

using platform::GetLinkSettings;
using platform::LineSocket;
using platform::SocketSerialComponent;

// Logs each callback under a short prefix in the order it arrives, so a test can compare the whole
// sequence of states, lines and scan results with one expected list. Received lines are also kept
// bare in a list of their own.
class RecordingListener : public platform::Component, public platform::SerialListener {
public:
    void DoneReadingEvent(const std::string& m) override
    {
        // The line is recorded before onRead runs, so a handler that stops the link from inside
        // the callback still leaves the line that triggered it in both lists.
        events.push_back("read:" + m);
        reads.push_back(m);
        if (onRead)
            onRead(m);
    }
    void ConnectionStateEvent(const std::string& s) override { events.push_back("state:" + s); }
    void DoneSendingEvent(const std::string& m) override { events.push_back("sent:" + m); }
    void FoundDeviceEvent(const std::string& d) override { events.push_back("found:" + d); }
    void FoundZeroDeviceEvent() override { events.push_back("zero"); }
    void ScanFinishEvent() override { events.push_back("finish"); }
    std::vector<std::string> events;
    std::vector<std::string> reads;
    /// Set to react to a received line from inside the callback.
    std::function<void(const std::string&)> onRead;
};

/// A glass on a plain loopback socket, driven by the test.
class TestGlass {
public:
    // Starts a connection and polls it until it is no longer being set up, then reports whether it
    // opened. No frame runs here: the operating system completes the handshake for a listening
    // port by itself, so success does not yet mean that the component has accepted the glass.
    bool Connect(std::uint16_t port)
    {
        m_socket = LineSocket::ConnectTo({ "127.0.0.1", port }, nullptr);
        return WaitFor([&] { return m_socket.PollConnect(nullptr) != LineSocket::State::Connecting; }) &&
               m_socket.IsOpen();
    }
    // A failed assertion leaves only this helper; it marks the test as failed but does not stop
    // the caller.
    void Write(const std::string& bytes) { ASSERT_TRUE(m_socket.Write(bytes)); }
    void Close() { m_socket.Close(); }
    /// Reads what has arrived; true once the phone closed the link.
    bool Poll()
    {
        if (!m_socket.IsOpen())
            return true;
        // Nothing else drives this socket, so output that is still queued gets its next chance to
        // leave on each poll.
        m_socket.Flush();
        const auto result = m_socket.Read([&](std::string line) { lines.push_back(std::move(line)); }, {});
        return result.closed;
    }
    std::vector<std::string> lines;
    LineSocket& Socket() { return m_socket; }

    // Evaluates the condition at least once and then about every 200 microseconds, for up to five
    // seconds. Conditions may have side effects: several callers run a frame or poll the glass
    // inside them, and that is what makes progress.
    static bool WaitFor(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }

private:
    LineSocket m_socket;
};

class SerialSocketTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Port 0 lets the system pick a free port, so tests cannot collide on a fixed number. The
        // real port is known only once listening has begun and is read back through
        // ListeningPort().
        GetLinkSettings().serialListen = "127.0.0.1:0";
        serial = std::make_shared<SocketSerialComponent>();
        platform::SerialComponent::SetCurrent(serial);
        serial->StartFun();
        auto& object = t.engine().CreateObject("BluetoothEventListener");
        listener = &object.AddComponent<RecordingListener>();
        platform::SerialComponent::SetListener(listener->GetRef<platform::SerialListener>());
    }

    /// Runs frames until `done`, with a bound on wall time (the other end is a real socket).
    bool FramesUntil(const std::function<bool()>& done)
    {
        // The frame comes before the check, so at least one frame runs even when the condition
        // already holds.
        return TestGlass::WaitFor([&] {
            t.Frame();
            return done();
        });
    }

    // Uses EXPECT rather than ASSERT because fatal assertions are only allowed in functions that
    // return void.
    std::uint16_t Discoverable()
    {
        EXPECT_EQ(serial->EnsureDiscoverable(), "discoverable");
        return serial->ListeningPort();
    }

    /// A glass that connected and was accepted.
    void ConnectGlass(TestGlass& glass)
    {
        // Two stages: the socket opens without the component's help, then frames must run until
        // the component takes the waiting connection.
        ASSERT_TRUE(glass.Connect(serial->ListeningPort()));
        ASSERT_TRUE(FramesUntil([&] { return serial->IsConnected(); }));
    }

    // The count is a total since the test began, not the number of new lines, because nothing
    // empties the list of reads. More than that number may have arrived on return.
    bool ReadsArrive(std::size_t count)
    {
        return FramesUntil([&] { return listener->reads.size() >= count; });
    }

    testing::TestEngine t;
    std::shared_ptr<SocketSerialComponent> serial;
    // Owned by the engine object it was added to, so it must be replaced whenever the engine is.
    RecordingListener* listener { nullptr };
};

TEST_F(SerialSocketTest, AGlassConnectsAndLinesFlowBothWaysUnchanged)
{
    Discoverable();
    TestGlass glass;
    ConnectGlass(glass);
    // A glass that comes in by itself yields a single event. The connecting state appears only
    // when the phone starts the connection, as the scan test shows.
    EXPECT_EQ(listener->events, std::vector<std::string> { "state:STATE_CONNECTED" });
    EXPECT_NE(serial->GetDeviceConnectedName(), "");

    // Only the newline ends a line: the carriage return and the outer spaces stay part of the
    // text. The byte E9 is an accented e in Latin-1 and reaches the listener as the two UTF-8
    // bytes C3 A9.
    glass.Write("KvConnected\nver:KV,2\r\n  HR:72 \n\xE9t\xE9\n");
    ASSERT_TRUE(ReadsArrive(4));
    EXPECT_EQ(listener->reads,
              (std::vector<std::string> { "KvConnected", "ver:KV,2\r", "  HR:72 ", "\xC3\xA9t\xC3\xA9" }));

    // The reverse conversion applies on the way out: the two bytes C3 A9 must reach the glass as
    // the single byte E9.
    EXPECT_EQ(serial->SendMessage("ver:VQ,2"), "sent");
    EXPECT_EQ(serial->SendMessage("emo:happy,sad \r"), "sent");
    EXPECT_EQ(serial->SendMessage("caf\xC3\xA9"), "sent");
    // This wait runs no frames, so the lines must leave from within SendMessage itself. That keeps
    // the next check meaningful: the sent events are still to come.
    EXPECT_TRUE(TestGlass::WaitFor([&] { return glass.Poll() || glass.lines.size() >= 3; }));
    EXPECT_EQ(glass.lines, (std::vector<std::string> { "ver:VQ,2", "emo:happy,sad \r", "caf\xE9" }));
    // Reported from the pump, never from inside SendMessage.
    EXPECT_EQ(listener->events.back(), "read:\xC3\xA9t\xC3\xA9");
    t.Frame();
    EXPECT_EQ(listener->events.back(), "sent:caf\xC3\xA9");
}

TEST_F(SerialSocketTest, GarbageOnTheStreamIsDeliveredAsItCameAndTheLinkStays)
{
    Discoverable();
    TestGlass glass;
    ConnectGlass(glass);
    // 37 shares no factor with 256, so the values 11, 48, 85 and so on pass through every byte
    // value within 256 steps. The newline is swapped for a zero byte so that all 600 bytes stay
    // one line.
    std::string garbage;
    for (int i = 0; i < 600; ++i)
        garbage += static_cast<char>((i * 37 + 11) % 256 == '\n' ? 0 : (i * 37 + 11) % 256);
    glass.Write(garbage + "\nKvConnected\n");
    ASSERT_TRUE(ReadsArrive(2));
    // The expected text goes through the same conversion as real input, since bytes above 7F grow
    // to two bytes in UTF-8.
    EXPECT_EQ(listener->reads[0], platform::SerialLineLink::FromLinkBytes(garbage));
    EXPECT_EQ(listener->reads[1], "KvConnected");
    EXPECT_TRUE(serial->IsConnected());
}

TEST_F(SerialSocketTest, AMessageOverTheLimitIsDiscardedWithAWarningAndTheLinkStays)
{
    Discoverable();
    TestGlass glass;
    ConnectGlass(glass);
    // Discarding has to end at the newline of the long message, or the line behind it would be
    // lost as well.
    glass.Write(std::string(5000, 'x') + "\nFace detected\n");
    ASSERT_TRUE(ReadsArrive(1));
    EXPECT_EQ(listener->reads, std::vector<std::string> { "Face detected" });
    EXPECT_TRUE(t.log().Contains("DEVELOPER WARNING: Serial: discarded a message of 5000 bytes"));
    EXPECT_TRUE(serial->IsConnected());

    // Outgoing lines the glass could not take as one message are not sent at all.
    EXPECT_EQ(serial->SendMessage(std::string(4097, 'y')), "");
    // The embedded newline would reach the glass as two messages.
    EXPECT_EQ(serial->SendMessage("skp:\nqui:"), "");
    // These three bytes are the euro sign, which has no single-byte form in Latin-1.
    EXPECT_EQ(serial->SendMessage("\xE2\x82\xAC"), "");
    // One warning per refused line: too long, split by a newline, and not representable. The send
    // that follows shows that a refusal leaves the link usable.
    EXPECT_EQ(t.log().Count("DEVELOPER WARNING: Serial: not sent"), 3u);
    EXPECT_EQ(serial->SendMessage("qui:"), "sent");
    EXPECT_TRUE(TestGlass::WaitFor([&] { return glass.Poll() || !glass.lines.empty(); }));
    EXPECT_EQ(glass.lines, std::vector<std::string> { "qui:" });
}

TEST_F(SerialSocketTest, AGlassThatLeavesMidLineLosesOnlyThatLineAndCanComeBack)
{
    Discoverable();
    {
        TestGlass glass;
        ConnectGlass(glass);
        // One complete line and 11 bytes of a second one. The complete line is delivered, while
        // the fragment is counted in the log and never reaches the listener.
        glass.Write("Face detected\nTarget emot");
        ASSERT_TRUE(ReadsArrive(1));
        glass.Close();
        ASSERT_TRUE(FramesUntil([&] { return !serial->IsConnected(); }));
    }
    EXPECT_EQ(listener->reads, std::vector<std::string> { "Face detected" });
    EXPECT_TRUE(t.log().Contains("in the middle of a message; 11 bytes dropped"));
    EXPECT_EQ(serial->SendMessage("emo:happy,sad"), "not connected");
    EXPECT_EQ(serial->GetDeviceConnectedName(), "");

    // Still discoverable: the glass reconnects without the phone doing anything.
    TestGlass again;
    ConnectGlass(again);
    again.Write("KvConnected\n");
    // Two, because the line from the first glass is still in the list.
    ASSERT_TRUE(ReadsArrive(2));
    EXPECT_EQ(listener->reads.back(), "KvConnected");
}

TEST_F(SerialSocketTest, ASecondGlassIsRefusedWhileOneIsConnected)
{
    Discoverable();
    TestGlass first, second;
    ConnectGlass(first);
    // Connecting succeeds even for the glass to be refused, because the system completes the
    // handshake. The refusal shows only when frames run and the second socket is then closed.
    ASSERT_TRUE(second.Connect(serial->ListeningPort()));
    EXPECT_TRUE(TestGlass::WaitFor([&] {
        t.Frame();
        return second.Poll();
    }));
    EXPECT_TRUE(t.log().Contains("DEVELOPER WARNING: Serial: refused a second glass"));
    first.Write("Face lost\n");
    ASSERT_TRUE(ReadsArrive(1));
    EXPECT_EQ(listener->reads, std::vector<std::string> { "Face lost" });
}

TEST_F(SerialSocketTest, ATakenPortWarnsAndALaterAttemptSucceeds)
{
    // Takes a free port and holds it, so the component is certain to find its configured address
    // occupied.
    platform::SocketListener squatter;
    ASSERT_TRUE(squatter.Listen({ "127.0.0.1", 0 }, nullptr));
    const std::string address = "127.0.0.1:" + std::to_string(squatter.Port());
    GetLinkSettings().serialListen = address;

    EXPECT_EQ(serial->EnsureDiscoverable(), "not discoverable");
    EXPECT_FALSE(serial->IsDiscoverable());
    EXPECT_TRUE(t.log().Contains("DEVELOPER WARNING: Serial: cannot listen on " + address));
    // Failing to listen leaves the adapter on, so a later attempt needs only a free port.
    EXPECT_TRUE(serial->IsEnabled());

    squatter.Close();
    EXPECT_EQ(serial->EnsureDiscoverable(), "discoverable");
    TestGlass glass;
    ConnectGlass(glass);

    // Listening off loopback warns (not tried here: tests stay on loopback).
    EXPECT_FALSE(t.log().Contains("listening beyond this machine"));
    // The whole 127 block counts as loopback, not just its first address.
    for (const char* host : { "127.0.0.1", "127.1.2.3", "::1", "localhost" })
        EXPECT_TRUE(SocketSerialComponent::IsLoopbackHost(host)) << host;
    // The all-zero addresses of both families mean every interface, so they reach beyond this
    // machine just as a network address does.
    for (const char* host : { "0.0.0.0", "192.168.1.20", "::", "glass.local" })
        EXPECT_FALSE(SocketSerialComponent::IsLoopbackHost(host)) << host;

    GetLinkSettings().serialListen = "nonsense";
    // Ends the current listening first, so the next call has to start afresh from the changed
    // setting.
    serial->StopThread();
    EXPECT_EQ(serial->EnsureDiscoverable(), "not discoverable");
    EXPECT_TRUE(t.log().Contains("expected HOST:PORT"));
}

TEST_F(SerialSocketTest, TheAdapterSwitchesOnAFewFramesAfterItIsAskedTo)
{
    const std::uint16_t port = Discoverable();
    TestGlass glass;
    ConnectGlass(glass);

    serial->DisableBluetooth(); // off drops everything
    EXPECT_FALSE(serial->IsEnabled());
    EXPECT_FALSE(serial->IsConnected());
    EXPECT_FALSE(serial->IsDiscoverable());
    // No frame runs in this wait, so switching off must close the socket at once rather than at
    // the next pump.
    EXPECT_TRUE(TestGlass::WaitFor([&] { return glass.Poll(); }));
    // With the adapter off the request is turned down with its own answer; it does not switch the
    // adapter on.
    EXPECT_EQ(serial->EnsureDiscoverable(), "Bluetooth off");
    EXPECT_FALSE(serial->IsDiscoverable());

    serial->BluetoothEnable();
    int frames = 0;
    // If repeated requests restarted the switch, it would never finish and the count would end at
    // the cap of 100 instead of the configured number of frames.
    while (!serial->IsEnabled() && frames < 100) {
        serial->BluetoothEnable(); // asking again does not restart the switch
        t.Frame();
        ++frames;
    }
    EXPECT_EQ(frames, GetLinkSettings().adapterEnableFrames);
    EXPECT_EQ(serial->EnsureDiscoverable(), "discoverable");
    (void)port;
}

TEST_F(SerialSocketTest, StopThreadDropsTheGlassAndAcceptsNoneUntilDiscoverableAgain)
{
    Discoverable();
    TestGlass glass;
    ConnectGlass(glass);
    // A handler that stops the link hears nothing more from that glass, even what was read.
    listener->onRead = [&](const std::string&) { serial->StopThread(); };
    // Both lines are written together, so the second may already have been read when the handler
    // stops the link during the first.
    glass.Write("Face detected\nFace lost\n");
    ASSERT_TRUE(ReadsArrive(1));
    EXPECT_FALSE(serial->IsConnected());
    EXPECT_FALSE(serial->IsDiscoverable());
    EXPECT_TRUE(TestGlass::WaitFor([&] { return glass.Poll(); }));
    // Extra frames give the second line a chance to turn up if it had been kept.
    for (int i = 0; i < 5; ++i)
        t.Frame();
    EXPECT_EQ(listener->reads, std::vector<std::string> { "Face detected" });
    listener->onRead = nullptr;

    Discoverable();
    TestGlass again;
    ConnectGlass(again);
}

TEST_F(SerialSocketTest, AScanReportsTheConfiguredPeersAndConnectReachesOne)
{
    platform::SocketListener glassSide;
    ASSERT_TRUE(glassSide.Listen({ "127.0.0.1", 0 }, nullptr));
    // A scan reports name and address joined by a space, while the setting joins them with an
    // equals sign. The reported text is exactly what Connect takes.
    const std::string entry = "Kelvo Glass 127.0.0.1:" + std::to_string(glassSide.Port());
    GetLinkSettings().serialPeers = platform::ParseSerialPeers("Kelvo Glass=127.0.0.1:" + std::to_string(glassSide.Port()));

    EXPECT_EQ(serial->ScanDevice(), "scanning");
    // ScanDevice returns at once, and its results are delivered by the next frame.
    t.Frame();
    EXPECT_EQ(listener->events, (std::vector<std::string> { "found:" + entry, "finish" }));

    listener->events.clear();
    serial->Connect(entry);
    LineSocket accepted;
    // The test plays the glass here: each pass runs a frame for the phone's side and accepts on
    // the other, until a connection has been taken.
    ASSERT_TRUE(FramesUntil([&] {
        if (!accepted.IsOpen())
            accepted = glassSide.Accept();
        return serial->IsConnected();
    }));
    EXPECT_EQ(listener->events, (std::vector<std::string> { "state:STATE_CONNECTING", "state:STATE_CONNECTED" }));
    // The name comes from the configured peer, without the address.
    EXPECT_EQ(serial->GetDeviceConnectedName(), "Kelvo Glass");

    listener->events.clear();
    // The listener closes first, so the new attempt finds nobody at the same address; StopThread
    // then drops the link that is still up.
    glassSide.Close();
    serial->StopThread();
    serial->Connect(entry); // nobody listens there now
    ASSERT_TRUE(FramesUntil([&] { return !listener->events.empty() && listener->events.back() == "state:UNABLE TO CONNECT"; }));
    serial->Connect("no address here");
    t.Frame();
    EXPECT_EQ(listener->events.back(), "state:UNABLE TO CONNECT");

    GetLinkSettings().serialPeers.clear();
    listener->events.clear();
    serial->ScanDevice();
    t.Frame();
    // An empty scan still ends with the finish event, so a screen waiting for it is not left
    // hanging.
    EXPECT_EQ(listener->events, (std::vector<std::string> { "zero", "finish" }));
}

TEST_F(SerialSocketTest, TheComponentFollowsAReplacedEngine)
{
    Discoverable();
    platform::Engine::Reset(); // as the host does at start
    // The earlier listener belonged to the engine just replaced, so a new one is created and
    // registered before any frame can deliver to it.
    auto& object = t.engine().CreateObject("BluetoothEventListener");
    listener = &object.AddComponent<RecordingListener>();
    platform::SerialComponent::SetListener(listener->GetRef<platform::SerialListener>());
    EXPECT_FALSE(serial->IsConnected()); // any operation registers the pump again
    TestGlass glass;
    ConnectGlass(glass);
    glass.Write("KvConnected\n");
    ASSERT_TRUE(ReadsArrive(1));
}

// A glass that floods: each frame takes a bounded share (here a single step of 4 KiB), the
// rest waits in the socket, and every line arrives in order. A glass that never reads is
// dropped once what waits for it passes the bound.
TEST_F(SerialSocketTest, AFloodIsReadAcrossFramesAndAGlassThatNeverReadsIsDropped)
{
    // With no time budget a frame stops after its first read step, which makes the share per frame
    // predictable.
    GetLinkSettings().readBudget = std::chrono::microseconds(0);
    // Each line sent below is 200 characters and a newline, so about 326 waiting lines reach this
    // bound once the system's own socket buffers are full.
    GetLinkSettings().maxPendingOutput = 64 * 1024;
    Discoverable();
    TestGlass glass;
    ConnectGlass(glass);
    std::string flood;
    // The lines add up to 888,890 bytes, so at 4,096 bytes a step the flood needs at least 218
    // frames.
    constexpr std::size_t kLines = 100000;
    for (std::size_t i = 0; i < kLines; ++i)
        flood += "HR:" + std::to_string(i) + "\n";
    // Writing happens on its own thread because the socket empties only while the main thread runs
    // frames. Until the join, only this thread touches the glass's socket.
    std::thread writer([&] {
        LineSocket& socket = glass.Socket();
        socket.Write(flood);
        TestGlass::WaitFor([&] { return !socket.Flush() || socket.PendingOutput() == 0; });
    });
    ASSERT_TRUE(FramesUntil([&] { return !listener->reads.empty(); }));
    // One step of 4,096 bytes holds about 600 of these short first lines, well under the limit.
    EXPECT_LT(listener->reads.size(), 1000u) << "one frame took the whole flood";
    EXPECT_TRUE(FramesUntil([&] { return listener->reads.size() >= kLines; }));
    writer.join();
    ASSERT_EQ(listener->reads.size(), kLines);
    // Samples about a hundred positions; a lost, doubled or swapped line before any of them would
    // shift the numbers.
    for (std::size_t i = 0; i < kLines; i += 997)
        ASSERT_EQ(listener->reads[i], "HR:" + std::to_string(i));

    // The glass reads nothing from now on.
    const std::string line(200, 'x');
    std::string result;
    // No frames run here, so SendMessage itself must notice the full queue and drop the link. The
    // loop can offer about 20 MB, and its bound keeps it from running forever.
    for (int i = 0; i < 100000 && result != "write failed"; ++i)
        result = serial->SendMessage(line);
    EXPECT_EQ(result, "write failed");
    EXPECT_FALSE(serial->IsConnected());
    EXPECT_TRUE(t.log().Contains("does not read"));
}

// A glass that closes and connects again at once is taken back, even before the old link's
// end was read; its last line still arrives. A second glass beside a live one is still refused.
TEST_F(SerialSocketTest, AGlassThatReconnectsAtOnceIsTakenBack)
{
    Discoverable();
    // Repeated because the moment at which the close and the new connection arrive varies from run
    // to run.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        TestGlass glass;
        ConnectGlass(glass);
        glass.Write("bye " + std::to_string(round) + "\n");
        // Closed without running a frame, so the component still takes this glass for connected
        // while its last line and its end wait unread.
        glass.Close();
        TestGlass again;
        ASSERT_TRUE(again.Connect(serial->ListeningPort()));
        // Gives the system time to deliver the line, the close and the new connection, since the
        // single frame below has to handle them all.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        t.Frame();
        EXPECT_TRUE(serial->IsConnected());
        EXPECT_FALSE(t.log().Contains("refused a second glass"));
        // Reads add up over the rounds, so round 0 waits for one line and round 19 for twenty.
        ASSERT_TRUE(ReadsArrive(static_cast<std::size_t>(round) + 1));
        EXPECT_EQ(listener->reads.back(), "bye " + std::to_string(round));
        again.Close();
        // The link must be down before the next round, or its first glass would meet one that is
        // still connected.
        ASSERT_TRUE(FramesUntil([&] { return !serial->IsConnected(); }));
    }
}

} // namespace
} // namespace velquin
