// The desktop's classic serial component: the Android-side component's operations served with
// non-blocking TCP sockets on loopback, polled by an engine pump. ensureDiscoverable listens on
// LinkSettings::serialListen and accepts one glass at a time (a second one is refused and
// logged); Connect connects out to a peer that ScanDevice reported. The adapter is modelled: it
// is off or on, and switching it on completes a few frames after BluetoothEnable, as on a phone.
//
// Every listener callback is delivered from the pump (a frame's input phase, main thread), never
// from inside an operation. No threads. Lines cross the socket one byte per character
// (ISO 8859-1) framed by LineFraming; app text is UTF-8 on this side.
//
// The host installs it on the Android profile (after setting LinkSettings from --serial-listen):
//   platform::SocketSerialComponent::Install();
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "platform/engine/HookHandle.h"
#include "platform/link/LineSocket.h"
#include "platform/link/SerialComponent.h"
#include "platform/link/SocketListener.h"

namespace velquin::platform {

class SocketSerialComponent final : public SerialComponent {
public:
    SocketSerialComponent();
    ~SocketSerialComponent() override;

    /// Creates one and makes it the process's serial component.
    static std::shared_ptr<SocketSerialComponent> Install();

    void StartFun() override;
    std::string SendMessage(const std::string& line) override;
    bool IsConnected() override;
    bool IsEnabled() override;
    std::string BluetoothEnable() override;
    std::string DisableBluetooth() override;
    std::string EnsureDiscoverable() override;
    void StopThread() override;
    std::string ScanDevice() override;
    void Connect(const std::string& device) override;
    std::string GetDeviceConnectedName() override;
    std::string DeviceName() override;
    void ShowMessage(const std::string& message) override;

    /// True while the listener accepts a glass.
    bool IsDiscoverable() const { return m_listener.IsListening(); }
    /// The port the listener is bound to (the chosen one when the setting asks for port 0).
    std::uint16_t ListeningPort() const { return m_listener.Port(); }
    /// One pass of the pump: adapter, connections, received lines, queued callbacks. The engine
    /// calls it once a frame.
    void Pump();

    /// App text (UTF-8) as the bytes of the link, one per character; false when it holds a
    /// character above U+00FF or is not UTF-8.
    static bool ToLinkBytes(const std::string& text, std::string& bytes);
    /// Frames `line` and writes it on an open `connection`: "sent"; "" when the line cannot
    /// travel (warned, the link stays); "write failed" after `drop` was called with the reason
    /// (the write failed, or the glass lets too much wait unread).
    static std::string WriteLine(LineSocket& connection, const std::string& line,
                                 const std::function<void(const std::string&)>& drop);
    /// True for a host that only this machine reaches (127.x.y.z, ::1, localhost).
    static bool IsLoopbackHost(const std::string& host);
    /// Link bytes as app text: byte 233 becomes U+00E9.
    static std::string FromLinkBytes(const std::string& bytes);

private:
    void EnsurePump();
    void Queue(std::function<void(SerialListener&)> callback);
    void DeliverQueued();
    void AcceptWaiting();
    void ReadConnection();
    void DropConnection(const std::string& why);
    void CloseAll();

    bool m_started { false };
    bool m_enabled { false };
    int m_enableFramesLeft { -1 }; ///< frames until a requested switch-on completes; -1: none
    bool m_scanPending { false };
    SocketListener m_listener;
    LineSocket m_connection;
    std::string m_connectedName;
    std::uint64_t m_localDrops { 0 }; ///< links dropped by this side
    std::deque<std::function<void(SerialListener&)>> m_queued;
    HookHandle m_pump;
};

} // namespace velquin::platform
