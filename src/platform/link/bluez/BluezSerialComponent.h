// The classic serial component on a real radio: BlueZ's serial-port profile over the D-Bus system
// bus. ensureDiscoverable exports an org.bluez.Profile1 object, registers it with
// ProfileManager1.RegisterProfile for the Serial Port UUID and makes the adapter discoverable;
// BlueZ hands each glass that connects to NewConnection as a file descriptor, on which lines
// travel exactly as on the desktop socket (SerialLineLink: the same framing, limits and
// warnings). One glass at a time: a second NewConnection is refused. RequestDisconnection,
// Release, the device's Connected turning false and the descriptor closing all end the link as a
// glass going away does. stopThread drops the glass and unregisters the profile.
//
// The adapter is the first one BlueZ lists (BluezAdapter); IsEnabled is its Powered property.
// Calls on the profile object are taken only from BlueZ itself (the owner of org.bluez).
// Callbacks are delivered from the engine pump (a frame's input phase, main thread), never from
// inside an operation. No threads of its own.
#pragma once

#include <memory>
#include <string>

#include "platform/engine/HookHandle.h"
#include "platform/link/SerialComponent.h"
#include "platform/link/SerialLineLink.h"
#include "platform/link/bluez/BluezAdapter.h"
#include "platform/link/bluez/DbusConnection.h"

namespace velquin::platform {

class BluezSerialComponent final : public SerialComponent {
public:
    static constexpr const char* kSerialPortUuid = "00001101-0000-1000-8000-00805f9b34fb";
    static constexpr const char* kProfilePath = "/org/velquin/serial_port";

    BluezSerialComponent();
    ~BluezSerialComponent() override;

    /// Creates one and makes it the process's serial component.
    static std::shared_ptr<BluezSerialComponent> Install();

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

    /// True once BlueZ accepted the profile (until it is unregistered or released).
    bool ProfileRegistered() const { return m_registered; }
    /// The app's name on the bus (for a test that plays BlueZ).
    std::string BusName() const { return m_bus.UniqueName(); }
    const BluezAdapter& Adapter() const { return m_adapter; }
    /// One pass of the pump: D-Bus, the glass's lines, queued callbacks. Once a frame.
    void Pump();

private:
    void EnsureStarted();
    void OnProfileCall(const std::string& method, GVariant* parameters, GDBusMethodInvocation* invocation);
    void TakeConnection(GVariant* parameters, GDBusMethodInvocation* invocation);
    void Unregister();

    DbusConnection m_bus;
    BluezAdapter m_adapter;
    bool m_started { false };
    bool m_wantProfile { false }; ///< ensureDiscoverable waits for the adapter
    bool m_registering { false };
    bool m_registered { false };
    DbusConnection::Handle m_profileObject;
    SerialLineLink m_link; ///< the glass's descriptor; its glass is the device path
    HookHandle m_pump;
};

} // namespace velquin::platform
