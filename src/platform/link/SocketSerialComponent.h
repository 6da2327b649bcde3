// The desktop's classic serial component: the Android-side component's operations served with
// non-blocking TCP sockets on loopback, polled by an engine pump. ensureDiscoverable listens on
// LinkSettings::serialListen and accepts one glass at a time (a second one is refused and
// logged); Connect connects out to a peer that ScanDevice reported. The adapter is modelled: it
// is off or on, and switching it on completes a few frames after BluetoothEnable, as on a phone.
//
// Every listener callback is delivered from the pump (a frame's input phase, main thread), never
// from inside an operation. No threads. Lines cross the socket as SerialLineLink carries them.
//
// The host installs it on the Android profile (after setting LinkSettings from --serial-listen):
//   platform::SocketSerialComponent::Install();
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/engine/FrameNeed.h"
#include "platform/engine/HookHandle.h"
#include "platform/link/SerialComponent.h"
#include "platform/link/SerialLineLink.h"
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

    /// True for a host that only this machine reaches (127.x.y.z, ::1, localhost).
    static bool IsLoopbackHost(const std::string& host);

private:
    void EnsurePump();
    void NeedFrame(FrameNeed& need) const;
    void AcceptWaiting();
    void ReadConnection();
    void CloseAll();

    bool m_started { false };
    bool m_enabled { false };
    int m_enableFramesLeft { -1 }; ///< frames until a requested switch-on completes; -1: none
    bool m_scanPending { false };
    SocketListener m_listener;
    SerialLineLink m_link; ///< the glass's connection; its glass is the name to show
    HookHandle m_pump;
};

} // namespace velquin::platform
