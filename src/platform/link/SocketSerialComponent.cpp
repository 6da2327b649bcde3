/*
 * Models a phone's classic Bluetooth adapter and serial link with sockets. Operations answer at
 * once with a short status text and leave events for the app queued in `m_link` or marked as
 * pending. Pump does the rest in a fixed order: it counts down a switch-on, delivers queued
 * events, accepts a glass, advances or reads the connection, answers a scan and delivers again.
 * Listening, scanning and connecting out need the adapter on, and switching it off ends all three.
 */
#include "platform/link/SocketSerialComponent.h"

#include "platform/app/Log.h"
#include "platform/engine/Engine.h"
#include "platform/link/LinkSettings.h"

namespace velquin::platform {

namespace {

constexpr const char* kConnected = "STATE_CONNECTED";
constexpr const char* kConnecting = "STATE_CONNECTING";
constexpr const char* kUnableToConnect = "UNABLE TO CONNECT";

void Note(const std::string& text) { GetLog().Write("\nSerial: " + text); }
void Warning(const std::string& text) { GetLog().Write("\nDEVELOPER WARNING: Serial: " + text); }

} // namespace

SocketSerialComponent::SocketSerialComponent() = default;

SocketSerialComponent::~SocketSerialComponent() = default;

std::shared_ptr<SocketSerialComponent> SocketSerialComponent::Install()
{
    auto component = std::make_shared<SocketSerialComponent>();
    SerialComponent::SetCurrent(component);
    return component;
}

bool SocketSerialComponent::IsLoopbackHost(const std::string& host)
{
    return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

// Each overridden operation calls this first, so after an engine reset polling resumes with the
// next operation, even a mere query such as IsConnected.
void SocketSerialComponent::EnsurePump()
{
    // After Engine::Reset the handle is stale: register with the new engine.
    if (!m_pump.Active())
        m_pump = Engine::Get().AddPump([this] { Pump(); }, [this](FrameNeed& need) { NeedFrame(need); });
}

void SocketSerialComponent::NeedFrame(FrameNeed& need) const
{
    // Input from the glass (a connection, a line, a hang-up) wakes the host; what waits on this
    // side (a switch-on counted in frames, a scan, a connect, bytes to write) needs the next frame.
    const LineSocket& connection = m_link.Connection();
    need.Watch(m_listener.Fd());
    if (!m_link.IsClosed())
        need.Watch(connection.Fd());
    if (m_enableFramesLeft >= 0 || m_scanPending || m_link.HasQueued() ||
        connection.GetState() == LineSocket::State::Connecting || connection.PendingOutput() > 0)
        need.At(Engine::Get().Time());
}

void SocketSerialComponent::StartFun()
{
    EnsurePump();
    // Only the first call applies the start setting; a later one must not undo what
    // BluetoothEnable or DisableBluetooth has done since.
    if (m_started)
        return;
    m_started = true;
    m_enabled = GetLinkSettings().adapterOnAtStart;
}

bool SocketSerialComponent::IsConnected()
{
    EnsurePump();
    return m_link.IsOpen();
}

bool SocketSerialComponent::IsEnabled()
{
    EnsurePump();
    return m_enabled;
}

std::string SocketSerialComponent::BluetoothEnable()
{
    EnsurePump();
    if (m_enabled)
        return "Bluetooth already on";
    // A repeated request does not restart the countdown. The minimum of 1 makes a setting of 0
    // complete on the next pass instead of inside this call.
    if (m_enableFramesLeft < 0)
        m_enableFramesLeft = std::max(1, GetLinkSettings().adapterEnableFrames);
    return "Bluetooth switching on";
}

std::string SocketSerialComponent::DisableBluetooth()
{
    EnsurePump();
    // Cancelled before the check below, so a switch-on still counting down cannot complete after
    // the app has asked for off. In that case the answer is "Bluetooth already off".
    m_enableFramesLeft = -1;
    if (!m_enabled)
        return "Bluetooth already off";
    m_enabled = false;
    CloseAll();
    return "Bluetooth off";
}

std::string SocketSerialComponent::EnsureDiscoverable()
{
    EnsurePump();
    if (!m_enabled) {
        Warning("ensureDiscoverable with the adapter off: not listening; switch it on first.");
        return "Bluetooth off";
    }
    // An open listener is kept as it is; a changed listen setting takes effect only after CloseAll
    // has closed it.
    if (m_listener.IsListening())
        return "already discoverable";
    const std::string& setting = GetLinkSettings().serialListen;
    const auto address = ParseSocketAddress(setting);
    if (!address) {
        Warning("cannot listen on '" + setting + "': expected HOST:PORT (as in --serial-listen 127.0.0.1:47800).");
        return "not discoverable";
    }
    std::string error;
    if (!m_listener.Listen(*address, &error)) {
        Warning(error + ". Is another app or glass-sim listening there? Choose a free address with "
                        "--serial-listen; the glass cannot connect until the phone is discoverable again.");
        return "not discoverable";
    }
    Note("discoverable: listening for the glass on " + address->host + ":" + std::to_string(m_listener.Port()));
    // The link has no pairing of its own: off loopback, whoever reaches the port is the glass.
    if (!IsLoopbackHost(address->host))
        Warning("listening beyond this machine on " + setting +
                ": any device that reaches it can act as the glass. Use 127.0.0.1 unless a real glass needs it.");
    return "discoverable";
}

// Ends the link, the listening and a pending scan but leaves the adapter on, so the app can become
// discoverable again without BluetoothEnable.
void SocketSerialComponent::StopThread()
{
    EnsurePump();
    CloseAll();
}

void SocketSerialComponent::CloseAll()
{
    m_link.Drop("the link was stopped on this side");
    if (m_listener.IsListening()) {
        m_listener.Close();
        Note("no longer discoverable");
    }
    // A scan that was cancelled here reports nothing, not even its finish event.
    m_scanPending = false;
}

std::string SocketSerialComponent::SendMessage(const std::string& line)
{
    EnsurePump();
    return m_link.Send(line);
}

std::string SocketSerialComponent::ScanDevice()
{
    EnsurePump();
    if (!m_enabled)
        return "Bluetooth off";
    // Only marks the request; Pump reports the results. Several calls before that pass give one
    // set of results.
    m_scanPending = true;
    return "scanning";
}

void SocketSerialComponent::Connect(const std::string& device)
{
    EnsurePump();
    // A scan entry is "Name HOST:PORT"; the address is its last word.
    const std::size_t space = device.rfind(' ');
    const std::string addressText = space == std::string::npos ? device : device.substr(space + 1);
    const auto address = ParseSocketAddress(addressText);
    // Checked before the Drop below, so a bad entry or a switched-off adapter does not cost the
    // app the link it has.
    if (!m_enabled || !address) {
        if (!address)
            Warning("Connect to '" + device + "': no HOST:PORT in the device entry.");
        m_link.Queue([](SerialListener& listener) { listener.ConnectionStateEvent(kUnableToConnect); });
        return;
    }
    m_link.Drop("connecting to another device");
    std::string error;
    m_link.Take(LineSocket::ConnectTo(*address, &error), space == std::string::npos ? device : device.substr(0, space));
    // Take has already named the glass, so a connection that failed at once must have that name
    // cleared again.
    if (m_link.IsClosed()) {
        Warning("Connect to '" + device + "': " + error);
        m_link.SetGlass({});
        m_link.Queue([](SerialListener& listener) { listener.ConnectionStateEvent(kUnableToConnect); });
        return;
    }
    // Queued first so that the app hears connecting before connected, even when the socket opened
    // at once. Otherwise ReadConnection reports the outcome later.
    m_link.Queue([](SerialListener& listener) { listener.ConnectionStateEvent(kConnecting); });
    if (m_link.IsOpen())
        m_link.Queue([](SerialListener& listener) { listener.ConnectionStateEvent(kConnected); });
}

std::string SocketSerialComponent::GetDeviceConnectedName()
{
    EnsurePump();
    // The glass is named as soon as a connection is being made, so the open check keeps the app
    // from seeing a name too early.
    return m_link.IsOpen() ? m_link.Glass() : std::string {};
}

std::string SocketSerialComponent::DeviceName()
{
    EnsurePump();
    return GetLinkSettings().deviceName;
}

void SocketSerialComponent::ShowMessage(const std::string& message)
{
    EnsurePump();
    Note("showMessage: " + message);
}

void SocketSerialComponent::AcceptWaiting()
{
    if (!m_listener.IsListening())
        return;
    // Bounded: a burst of connection attempts cannot hold up the frame.
    for (int i = 0; i < 8; ++i) {
        LineSocket accepted = m_listener.Accept();
        if (!accepted.IsOpen())
            return;
        // The glass came back before its old link's end was read: that one is over.
        m_link.EndIfHungUp();
        if (!m_link.IsClosed()) {
            Warning("refused a second glass from " + accepted.PeerName() + ": the glass from " +
                    m_link.Connection().PeerName() + " is connected.");
            continue; // closing `accepted` refuses it
        }
        // Taken before the move, since `accepted` no longer holds the connection afterwards.
        const std::string peer = accepted.PeerName();
        m_link.Take(std::move(accepted), "glass " + peer);
        Note("glass connected from " + peer);
        m_link.Queue([](SerialListener& listener) { listener.ConnectionStateEvent(kConnected); });
    }
}

// Moves an outgoing connection forward, or reads an open one. A connection that completes here
// goes straight on to Read, so lines the glass has already sent need not wait for another pass.
void SocketSerialComponent::ReadConnection()
{
    LineSocket& connection = m_link.Connection();
    if (connection.GetState() == LineSocket::State::Connecting) {
        std::string error;
        const auto state = connection.PollConnect(&error);
        if (state == LineSocket::State::Closed) {
            Warning(error);
            // The failed attempt leaves no glass, so its name goes before the app is told.
            m_link.SetGlass({});
            m_link.Queue([](SerialListener& listener) { listener.ConnectionStateEvent(kUnableToConnect); });
            return;
        }
        if (state != LineSocket::State::Open)
            return;
        Note("connected to " + connection.PeerName());
        m_link.Queue([](SerialListener& listener) { listener.ConnectionStateEvent(kConnected); });
    }
    m_link.Read();
}

void SocketSerialComponent::Pump()
{
    // With 3 frames requested, the count goes to 2, 1 and 0, and the adapter is on in the third
    // pass. Resetting to -1 stops the counting and the requests for further frames.
    if (m_enableFramesLeft >= 0 && --m_enableFramesLeft <= 0) {
        m_enableFramesLeft = -1;
        m_enabled = true;
    }
    m_link.DeliverQueued(); // what operations since the last pass asked to report
    AcceptWaiting();
    ReadConnection();
    if (m_scanPending) {
        // Cleared before the results are queued, so a ScanDevice call from one of their handlers
        // starts a new scan on the next pass.
        m_scanPending = false;
        const auto& peers = GetLinkSettings().serialPeers;
        for (const auto& peer : peers)
            m_link.Queue([entry = peer.name + " " + peer.address](SerialListener& listener) {
                listener.FoundDeviceEvent(entry);
            });
        // With two peers the app hears two found events and the finish; with none, the zero-device
        // event and the finish. The finish is queued last in both cases.
        if (peers.empty())
            m_link.Queue([](SerialListener& listener) { listener.FoundZeroDeviceEvent(); });
        m_link.Queue([](SerialListener& listener) { listener.ScanFinishEvent(); });
    }
    // The second delivery lets connections and scan results from this pass reach the app now
    // instead of a frame later.
    m_link.DeliverQueued();
}

} // namespace velquin::platform
