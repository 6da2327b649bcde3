/*
 * Plays the peripheral's side of a Bluetooth LE link over a socket. Apart from the ready flag,
 * operations change the state at once, while their callbacks go into `m_due` and run on a later
 * engine pass. That pass also takes a waiting central, reads its frames into the published
 * characteristics and the write callback, and flushes what is still to go out;
 * UpdateCharacteristicValue is the opposite direction. The order of calls matters: Initialize and
 * one pump pass come first, and characteristics come before the service that collects them.
 */
#include "platform/link/SocketBlePlugin.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "platform/app/Log.h"
#include "platform/engine/Engine.h"
#include "platform/link/BlePluginRules.h"
#include "platform/link/LinkSettings.h"
#include "platform/link/SocketSerialComponent.h"

namespace velquin::platform {

namespace {

void Note(const std::string& text) { GetLog().Write("\nBLE: " + text); }

void Warning(const std::string& text) { GetLog().Write("\nDEVELOPER WARNING: BLE: " + text); }

} // namespace

SocketBlePlugin::SocketBlePlugin(std::string listenAddress)
    : m_listenAddress(std::move(listenAddress))
{
}

SocketBlePlugin::~SocketBlePlugin() = default;

void SocketBlePlugin::EnsurePump()
{
    // After Engine::Reset the handle is stale: register with the new engine.
    if (!m_pump.Active())
        m_pump = Engine::Get().AddPump([this] { Pump(); }, [this](FrameNeed& need) { NeedFrame(need); });
}

void SocketBlePlugin::NeedFrame(FrameNeed& need) const
{
    // The central's input wakes the host; callbacks due, a connect or bytes to send need the
    // next frame.
    need.Watch(m_listener.Fd());
    need.Watch(m_central.Fd());
    if (!m_due.empty() || m_central.IsConnecting() || (m_central.IsOpen() && m_central.PendingOutput() > 0))
        need.At(Engine::Get().Time());
}

void SocketBlePlugin::Later(std::function<void()> callback)
{
    // Registered before the null check: StartAdvertising with an empty callback still needs the
    // pump, or no central would be accepted.
    EnsurePump();
    if (callback)
        m_due.push_back(std::move(callback));
}

bool SocketBlePlugin::CheckReady(const char* operation) const { return BlePluginRules::Ready(m_initialized, operation); }

// Searches published services only, by the exact text of the UUID; the first match wins. The
// pointer leads into `m_services`, so it must not be kept across CreateService or DeInitialize.
SocketBlePlugin::Characteristic* SocketBlePlugin::Find(const std::string& uuid)
{
    for (auto& service : m_services)
        for (auto& characteristic : service.characteristics)
            if (characteristic.uuid == uuid)
                return &characteristic;
    return nullptr;
}

const std::string* SocketBlePlugin::Value(const std::string& uuid) const
{
    for (const auto& service : m_services)
        for (const auto& characteristic : service.characteristics)
            if (characteristic.uuid == uuid)
                return &characteristic.value;
    return nullptr;
}

void SocketBlePlugin::BluetoothEnable(bool bOn)
{
    // The desktop's modelled adapter is always on.
    if (!bOn)
        Note("switching Bluetooth off is not modelled: the adapter stays on");
}

void SocketBlePlugin::Initialize(bool bAsCentral, bool bAsPeripheral, Callback initialized, ErrorCallback error)
{
    // An unavailable role leaves `m_initialized` as it was; the error text is copied into the
    // callback because it is delivered after this call has returned.
    if (const auto unavailable = BlePluginRules::UnavailableRole(bAsCentral, bAsPeripheral)) {
        Later([error, text = *unavailable] {
            if (error)
                error(text);
        });
        return;
    }
    // The flag changes in the pump, so an operation called right after Initialize is still
    // refused. It is set before `initialized` runs, so that callback can already build the layout.
    Later([this, initialized] {
        m_initialized = true;
        if (initialized)
            initialized();
    });
}

void SocketBlePlugin::PeripheralName(const std::string& name)
{
    if (CheckReady("PeripheralName"))
        m_name = name;
}

void SocketBlePlugin::CreateCharacteristic(const std::string& uuid, int properties, int permissions,
                                           const Bytes& initialValue, int length, WriteCallback onWrite)
{
    if (!CheckReady("CreateCharacteristic"))
        return;
    // One write callback for every characteristic: the one passed last wins, even an empty one.
    m_onWrite = std::move(onWrite);
    // A refused UUID adds no characteristic, but the write callback above has already been
    // replaced.
    if (!BlePluginRules::TakesUuid(uuid, "characteristic", "not created"))
        return;
    // Held back until CreateService: before that, neither Find nor a central's write reaches it.
    m_unpublished.push_back({ uuid, properties, permissions, BlePluginRules::InitialValue(initialValue, length) });
}

void SocketBlePlugin::CreateService(const std::string& uuid, bool bPrimary, ServiceAddedCallback added)
{
    if (!CheckReady("CreateService"))
        return;
    // Returning here keeps the collected characteristics, so the next service that is accepted
    // takes them.
    if (!BlePluginRules::TakesUuid(uuid, "service", "not published"))
        return;
    // The service takes everything created since the last one. After A, B, service S1, C, service
    // S2, S1 holds A and B, and S2 holds C.
    Service service { uuid, bPrimary, std::move(m_unpublished) };
    m_unpublished.clear();
    // A later service of the same UUID (a second pairing screen builds the layout again)
    // replaces the earlier one, as republishing does on a phone.
    std::erase_if(m_services, [&](const Service& s) { return s.uuid == uuid; });
    m_services.push_back(std::move(service));
    Later([added, uuid] {
        if (added)
            added(uuid);
    });
}

void SocketBlePlugin::StartAdvertising(Callback started)
{
    if (!CheckReady("StartAdvertising"))
        return;
    // When already listening, the socket is left alone and only `started` is queued.
    if (!m_listener.IsListening()) {
        const auto address = ParseSocketAddress(m_listenAddress);
        std::string error;
        // Both failures below return before Later, so `started` is not called and the log carries
        // the reason.
        if (!address) {
            Warning("cannot advertise: the listen address '" + m_listenAddress + "' is not HOST:PORT");
            return;
        }
        if (!m_listener.Listen(*address, &error)) {
            Warning("cannot advertise on " + m_listenAddress + ": " + error);
            return;
        }
        Note("advertising \"" + m_name + "\" on " + address->host + ":" + std::to_string(m_listener.Port()));
        // The link has no pairing of its own: off loopback, whoever reaches the port is the glass.
        if (!SocketSerialComponent::IsLoopbackHost(address->host))
            Warning("listening beyond this machine on " + m_listenAddress +
                    ": any device that reaches it can act as the glass. Use 127.0.0.1 unless a real glass needs it.");
    }
    Later(std::move(started));
}

void SocketBlePlugin::StopAdvertising(Callback stopped)
{
    if (!CheckReady("StopAdvertising"))
        return;
    // A connected central stays connected, as on a phone: only new ones are no longer taken.
    m_listener.Close();
    Later(std::move(stopped));
}

void SocketBlePlugin::UpdateCharacteristicValue(const std::string& uuid, const Bytes& data, int length)
{
    if (!CheckReady("UpdateCharacteristicValue"))
        return;
    Characteristic* characteristic = Find(uuid);
    auto value = BlePluginRules::UpdatedValue(uuid, characteristic != nullptr, data, length);
    // Without an accepted value nothing changes: the stored value stays and no frame is sent.
    if (!value)
        return;
    // Stored before sending, so Value gives the new bytes even when no central is connected or the
    // send fails.
    characteristic->value = std::move(*value);
    if (m_central.IsOpen() && !m_central.Send(BleFraming::kValue, uuid, characteristic->value)) {
        DropCentral("the stream failed while sending");
    } else if (const std::size_t waiting = m_central.PendingOutput(); waiting > GetLinkSettings().maxPendingOutput) {
        // The limit itself is still allowed: with a limit of 1000, 1000 waiting bytes keep the
        // central and 1001 disconnect it. This bounds the memory a central that stops reading can
        // take up.
        Warning("central " + m_central.PeerName() + " does not read: " + std::to_string(waiting) +
                " bytes wait to be sent. It is disconnected.");
        DropCentral("the central does not read what is sent");
    }
}

void SocketBlePlugin::DeInitialize(Callback deinitialized)
{
    m_listener.Close();
    // The check keeps the log from reporting the disconnect of a central that was not there.
    if (!m_central.IsClosed())
        DropCentral("the plugin shut down");
    m_services.clear();
    m_unpublished.clear();
    m_onWrite = nullptr;
    m_name.clear();
    // Callbacks run in the order they were queued, so DeInitialize followed by Initialize before
    // the next pass first clears the flag and then sets it, and the plugin ends up ready.
    Later([this, deinitialized] {
        m_initialized = false;
        if (deinitialized)
            deinitialized();
    });
}

void SocketBlePlugin::Pump()
{
    // Callbacks queued by a callback wait for the next pump.
    std::vector<std::function<void()>> due;
    // The swap also lets a callback add to `m_due` without disturbing the loop over `due`.
    due.swap(m_due);
    for (auto& callback : due)
        callback();
    // Accepting comes before reading, so a new central's first writes can be delivered in this
    // pass. The flush comes last to cover values that a write callback updated during the read.
    AcceptCentral();
    ReadCentral();
    if (m_central.IsOpen() && m_central.PendingOutput() > 0 && !m_central.Flush())
        DropCentral("the stream failed while sending");
}

void SocketBlePlugin::AcceptCentral()
{
    if (!m_listener.IsListening())
        return;
    // With nine connections waiting, the ninth stays in the listener's queue until the next pass.
    for (int i = 0; i < 8; ++i) { // bounded: a flood of connections cannot stall a frame
        StreamSocket incoming = m_listener.Accept();
        if (incoming.IsClosed())
            return;
        if (m_central.IsOpen() && m_central.PeerHungUp()) {
            // The glass came back before its old link's end was read: that one is over.
            ReadCentral();
            // ReadCentral delivers the old link's last writes, but may stop at its time budget
            // before reaching the end. The old link must be closed either way, or the returning
            // glass would be refused below as a second central.
            if (!m_central.IsClosed())
                DropCentral("the central closed the link and connected again");
        }
        if (!m_central.IsClosed()) {
            Warning("a second central (" + incoming.PeerName() + ") was refused: " + m_central.PeerName() +
                    " is connected");
            continue; // closed as `incoming` goes
        }
        m_central = BleStream(std::move(incoming));
        Note("central " + m_central.PeerName() + " connected");
    }
}

void SocketBlePlugin::ReadCentral()
{
    if (!m_central.IsOpen())
        return;
    // Copied because the stream may already be closed when the messages after the loop name the
    // peer.
    const std::string peer = m_central.PeerName();
    const LinkSettings& settings = GetLinkSettings();
    const auto start = std::chrono::steady_clock::now();
    BleStream::ReadResult result;
    // In steps until nothing waits or the frame's budget is spent: a flood waits in the socket.
    do {
        // A full step suggests that more is waiting. With steps of 4096 bytes, a read of 4096 goes
        // round again and a read of 1000 ends the loop. The open check is needed because a write
        // callback run by OnFrame can itself drop the central, for example through DeInitialize.
        result = m_central.Read([this](BleFraming::Frame frame) { OnFrame(std::move(frame)); },
                                [&peer](const std::string& why) { Warning("from " + peer + ": " + why); },
                                settings.readStepBytes);
    } while (!result.closed && result.bytes >= settings.readStepBytes && m_central.IsOpen() &&
             std::chrono::steady_clock::now() - start < settings.readBudget);
    // Tested before `closed`, so that a broken stream is not logged as an ordinary disconnect.
    if (result.garbled)
        Warning("central " + peer + " sent bytes that start no frame: disconnected");
    else if (result.closed)
        Note("central " + peer + " disconnected" + (result.error.empty() ? "" : " (" + result.error + ")"));
}

void SocketBlePlugin::OnFrame(BleFraming::Frame frame)
{
    if (frame.kind != BleFraming::kWrite) {
        Warning("central sent a value update of " + frame.uuid + ", which only the peripheral sends: skipped");
        return;
    }
    Characteristic* characteristic = Find(frame.uuid);
    // An unknown UUID costs the central only this write; the link stays up.
    if (!characteristic) {
        Warning("write to characteristic '" + frame.uuid + "', which is not published: skipped");
        return;
    }
    // Stored before the callback, so a handler that asks for Value sees what was just written.
    characteristic->value = frame.value;
    // The bytes come from `frame`, and `characteristic` must not be used after this call: the
    // handler may call CreateService, which can move or remove what it points to.
    BlePluginRules::DeliverWrite(m_onWrite, frame.uuid, Bytes(frame.value.begin(), frame.value.end()));
}

// Ends the link only. Services, their values and the listener stay, so another central can connect
// and find the same layout. The name is logged before Close, while the stream still has its peer.
void SocketBlePlugin::DropCentral(const std::string& why)
{
    Note("central " + m_central.PeerName() + " disconnected: " + why);
    m_central.Close();
}

} // namespace velquin::platform
