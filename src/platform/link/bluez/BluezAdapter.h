// The phone's Bluetooth adapter as BlueZ shows it on the system bus: the first org.bluez.Adapter1
// that BlueZ's object manager lists, whether it is switched on, and the devices BlueZ knows
// (their names and whether they are connected). It follows BlueZ's signals: the adapter switched
// on or off, a device's Connected turning false, an adapter appearing or going, BlueZ itself
// stopping and starting. Each change of what stands in the way of the radio is warned about once
// and published as the process's RadioProblem, for the pairing screen.
//
// Not a transport: the serial component and the LE plugin build on it. Main thread only; its
// replies and signals arrive through the connection's Pump.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "platform/link/RadioStatus.h"
#include "platform/link/bluez/DbusConnection.h"

namespace velquin::platform {

class BluezAdapter {
public:
    static constexpr const char* kService = "org.bluez";
    static constexpr const char* kAdapterInterface = "org.bluez.Adapter1";
    static constexpr const char* kDeviceInterface = "org.bluez.Device1";

    enum class State { Looking,
                       NoStack,
                       NoAdapter,
                       Ready };

    struct Device {
        std::string address;
        std::string alias;
        bool connected { false };
    };

    /// Follows the adapter over `bus` (which must outlive it); Start begins the search.
    explicit BluezAdapter(DbusConnection& bus);

    /// Asks BlueZ for its objects; `onChange` runs after each change of state or power.
    void Start(std::function<void()> onChange);
    /// Called with a device's object path when its Connected turns false (or it is removed).
    void OnDeviceGone(std::function<void(const std::string& devicePath)> onGone) { m_onGone = std::move(onGone); }

    State GetState() const { return m_state; }
    bool Ready() const { return m_state == State::Ready; }
    bool Powered() const { return Ready() && m_powered; }
    /// The adapter's object path ("/org/bluez/hci0"), empty unless Ready.
    const std::string& Path() const { return m_path; }
    const std::string& Alias() const { return m_alias; }
    /// True when the adapter object offers `interface` (org.bluez.GattManager1, ...).
    bool Offers(const std::string& interface) const;
    /// "Alias (AA:BB:...)" of a device, or its path when BlueZ did not name it.
    std::string DeviceLabel(const std::string& devicePath) const;
    const std::map<std::string, Device>& Devices() const { return m_devices; }
    /// True when a call on an exported object came from BlueZ itself (the owner of org.bluez);
    /// otherwise warns, naming `what`, and answers the call with an error.
    bool FromBluez(GDBusMethodInvocation* invocation, const std::string& what) const;

    /// Switches the adapter on or off (remembered until the adapter is found).
    void SetPowered(bool on);
    /// Makes the adapter discoverable (or not); logged when BlueZ refuses.
    void SetDiscoverable(bool on);

private:
    void Fetch();
    void TakeObjects(GVariant* objects);
    void AddInterfaces(const std::string& path, GVariant* interfaces);
    void OnPropertiesChanged(const std::string& path, GVariant* parameters);
    void SetState(State state, const std::string& why);
    void Publish();
    void Changed();

    DbusConnection& m_bus;
    State m_state { State::Looking };
    std::string m_owner; ///< BlueZ's unique name on the bus
    std::string m_path;
    std::string m_alias;
    bool m_powered { false };
    std::map<std::string, bool> m_offers;
    std::map<std::string, Device> m_devices;
    int m_wantPowered { -1 }; ///< a SetPowered that waits for the adapter: 0 off, 1 on
    RadioProblem m_warned { RadioProblem::None };
    std::function<void()> m_onChange;
    std::function<void(const std::string&)> m_onGone;
    DbusConnection::Handle m_propertiesSignal;
    DbusConnection::Handle m_addedSignal;
    DbusConnection::Handle m_removedSignal;
    DbusConnection::Handle m_ownerSignal;
};

} // namespace velquin::platform
