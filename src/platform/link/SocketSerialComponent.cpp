#include "platform/link/SocketSerialComponent.h"

#include <chrono>
#include <vector>

#include "platform/app/Log.h"
#include "platform/engine/Engine.h"
#include "platform/link/LineFraming.h"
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

bool SocketSerialComponent::ToLinkBytes(const std::string& text, std::string& bytes)
{
    bytes.clear();
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            bytes += static_cast<char>(lead);
            continue;
        }
        // Only U+0080..U+00FF fit one byte: the two-byte sequences led by C2 or C3.
        if ((lead != 0xC2 && lead != 0xC3) || i + 1 >= text.size())
            return false;
        const auto next = static_cast<unsigned char>(text[i + 1]);
        if ((next & 0xC0) != 0x80)
            return false;
        bytes += static_cast<char>(((lead & 0x1F) << 6) | (next & 0x3F));
        ++i;
    }
    return true;
}

bool SocketSerialComponent::IsLoopbackHost(const std::string& host)
{
    return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

std::string SocketSerialComponent::FromLinkBytes(const std::string& bytes)
{
    std::string text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const auto code = static_cast<unsigned char>(c);
        if (code < 0x80) {
            text += c;
        } else {
            text += static_cast<char>(0xC0 | (code >> 6));
            text += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return text;
}

void SocketSerialComponent::EnsurePump()
{
    // After Engine::Reset the handle is stale: register with the new engine.
    if (!m_pump.Active())
        m_pump = Engine::Get().AddPump([this] { Pump(); });
}

void SocketSerialComponent::Queue(std::function<void(SerialListener&)> callback)
{
    m_queued.push_back(std::move(callback));
}

void SocketSerialComponent::DeliverQueued()
{
    // A callback may queue more (a reply's DoneSendingEvent): those go out in this pass too.
    while (!m_queued.empty()) {
        auto callback = std::move(m_queued.front());
        m_queued.pop_front();
        if (SerialListener* listener = SerialComponent::Listener())
            callback(*listener);
    }
}

void SocketSerialComponent::StartFun()
{
    EnsurePump();
    if (m_started)
        return;
    m_started = true;
    m_enabled = GetLinkSettings().adapterOnAtStart;
}

bool SocketSerialComponent::IsConnected()
{
    EnsurePump();
    return m_connection.IsOpen();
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
    if (m_enableFramesLeft < 0)
        m_enableFramesLeft = std::max(1, GetLinkSettings().adapterEnableFrames);
    return "Bluetooth switching on";
}

std::string SocketSerialComponent::DisableBluetooth()
{
    EnsurePump();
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

void SocketSerialComponent::StopThread()
{
    EnsurePump();
    CloseAll();
}

void SocketSerialComponent::CloseAll()
{
    if (m_connection.GetState() != LineSocket::State::Closed)
        DropConnection("the link was stopped on this side");
    if (m_listener.IsListening()) {
        m_listener.Close();
        Note("no longer discoverable");
    }
    m_scanPending = false;
}

std::string SocketSerialComponent::SendMessage(const std::string& line)
{
    EnsurePump();
    if (!m_connection.IsOpen())
        return "not connected";
    const std::string outcome = WriteLine(m_connection, line, [this](const std::string& why) { DropConnection(why); });
    if (outcome == "sent")
        Queue([line](SerialListener& listener) { listener.DoneSendingEvent(line); });
    return outcome;
}

std::string SocketSerialComponent::WriteLine(LineSocket& connection, const std::string& line,
                                             const std::function<void(const std::string&)>& drop)
{
    std::string bytes;
    if (!ToLinkBytes(line, bytes)) {
        Warning("not sent: the line holds a character above U+00FF, which the link cannot carry: " + line);
        return "";
    }
    if (!LineFraming::IsSendable(bytes)) {
        Warning("not sent: a line with a line break or longer than " + std::to_string(LineFraming::kMaxMessage) +
                " bytes cannot travel as one message (" + std::to_string(bytes.size()) + " bytes).");
        return "";
    }
    if (!connection.Write(LineFraming::Frame(bytes))) {
        drop("the glass's link failed while writing");
        return "write failed";
    }
    if (const std::size_t waiting = connection.PendingOutput(); waiting > GetLinkSettings().maxPendingOutput) {
        Warning("the glass " + connection.PeerName() + " does not read: " + std::to_string(waiting) +
                " bytes wait to be sent. The link is dropped.");
        drop("the glass does not read what is sent");
        return "write failed";
    }
    return "sent";
}

std::string SocketSerialComponent::ScanDevice()
{
    EnsurePump();
    if (!m_enabled)
        return "Bluetooth off";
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
    if (!m_enabled || !address) {
        if (!address)
            Warning("Connect to '" + device + "': no HOST:PORT in the device entry.");
        Queue([](SerialListener& listener) { listener.ConnectionStateEvent(kUnableToConnect); });
        return;
    }
    if (m_connection.GetState() != LineSocket::State::Closed)
        DropConnection("connecting to another device");
    std::string error;
    m_connection = LineSocket::ConnectTo(*address, &error);
    m_connectedName = space == std::string::npos ? device : device.substr(0, space);
    if (m_connection.GetState() == LineSocket::State::Closed) {
        Warning("Connect to '" + device + "': " + error);
        m_connectedName.clear();
        Queue([](SerialListener& listener) { listener.ConnectionStateEvent(kUnableToConnect); });
        return;
    }
    Queue([](SerialListener& listener) { listener.ConnectionStateEvent(kConnecting); });
    if (m_connection.IsOpen())
        Queue([](SerialListener& listener) { listener.ConnectionStateEvent(kConnected); });
}

std::string SocketSerialComponent::GetDeviceConnectedName()
{
    EnsurePump();
    return m_connection.IsOpen() ? m_connectedName : std::string {};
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

void SocketSerialComponent::DropConnection(const std::string& why)
{
    if (m_connection.GetState() == LineSocket::State::Closed)
        return;
    Note("glass " + m_connection.PeerName() + " disconnected: " + why);
    m_connection.Close();
    m_connectedName.clear();
    ++m_localDrops;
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
        if (m_connection.IsOpen() && m_connection.PeerHungUp()) {
            // The glass came back before its old link's end was read: that one is over.
            ReadConnection();
            if (m_connection.GetState() != LineSocket::State::Closed)
                DropConnection("the glass closed the link and connected again");
        }
        if (m_connection.GetState() != LineSocket::State::Closed) {
            Warning("refused a second glass from " + accepted.PeerName() + ": the glass from " +
                    m_connection.PeerName() + " is connected.");
            continue; // closing `accepted` refuses it
        }
        m_connection = std::move(accepted);
        m_connectedName = "glass " + m_connection.PeerName();
        Note("glass connected from " + m_connection.PeerName());
        Queue([](SerialListener& listener) { listener.ConnectionStateEvent(kConnected); });
    }
}

void SocketSerialComponent::ReadConnection()
{
    if (m_connection.GetState() == LineSocket::State::Connecting) {
        std::string error;
        const auto state = m_connection.PollConnect(&error);
        if (state == LineSocket::State::Closed) {
            Warning(error);
            m_connectedName.clear();
            Queue([](SerialListener& listener) { listener.ConnectionStateEvent(kUnableToConnect); });
            return;
        }
        if (state != LineSocket::State::Open)
            return;
        Note("connected to " + m_connection.PeerName());
        Queue([](SerialListener& listener) { listener.ConnectionStateEvent(kConnected); });
    }
    if (!m_connection.IsOpen())
        return;
    if (m_connection.PendingOutput() && !m_connection.Flush()) {
        DropConnection("the glass's link failed while writing");
        return;
    }
    const std::string peer = m_connection.PeerName();
    const LinkSettings& settings = GetLinkSettings();
    const auto start = std::chrono::steady_clock::now();
    LineSocket::ReadResult result;
    // In steps, delivering each step's lines before the next, until nothing waits or the
    // frame's budget is spent: a flood waits in the socket (and slows the glass), not here.
    do {
        std::vector<std::string> lines;
        result = m_connection.Read(
            [&](std::string line) { lines.push_back(std::move(line)); },
            [&](std::size_t length) {
                Warning("discarded a message of " + std::to_string(length) + " bytes from the glass: longer than " +
                        std::to_string(LineFraming::kMaxMessage) + " bytes.");
            },
            settings.readStepBytes);
        // Lines already read are delivered unless this side drops the link first (a handler
        // that stops the link hears nothing more from that glass); a close by the glass keeps them.
        for (auto& line : lines)
            Queue([this, drops = m_localDrops, text = FromLinkBytes(line)](SerialListener& listener) {
                if (drops == m_localDrops)
                    listener.DoneReadingEvent(text);
            });
        DeliverQueued();
    } while (!result.closed && result.bytes >= settings.readStepBytes && m_connection.IsOpen() &&
             std::chrono::steady_clock::now() - start < settings.readBudget);
    if (result.closed) {
        if (result.unfinishedBytes)
            Warning("the glass closed the link in the middle of a message; " +
                    std::to_string(result.unfinishedBytes) + " bytes dropped.");
        Note("glass " + peer + " disconnected" + (result.error.empty() ? "" : ": " + result.error));
        m_connectedName.clear();
    }
}

void SocketSerialComponent::Pump()
{
    if (m_enableFramesLeft >= 0 && --m_enableFramesLeft <= 0) {
        m_enableFramesLeft = -1;
        m_enabled = true;
    }
    DeliverQueued(); // what operations since the last pass asked to report
    AcceptWaiting();
    ReadConnection();
    if (m_scanPending) {
        m_scanPending = false;
        const auto& peers = GetLinkSettings().serialPeers;
        for (const auto& peer : peers)
            Queue([entry = peer.name + " " + peer.address](SerialListener& listener) {
                listener.FoundDeviceEvent(entry);
            });
        if (peers.empty())
            Queue([](SerialListener& listener) { listener.FoundZeroDeviceEvent(); });
        Queue([](SerialListener& listener) { listener.ScanFinishEvent(); });
    }
    DeliverQueued();
}

} // namespace velquin::platform
