// The Bluetooth LE plugin on a real radio: BlueZ's GATT server and LE advertising over the D-Bus
// system bus. The layout the app creates is exported as a GATT application (an object manager
// holding one org.bluez.GattService1 per service and an org.bluez.GattCharacteristic1 per
// characteristic, 16-bit UUIDs expanded on the Bluetooth base UUID, flags from the property bits)
// and registered with the adapter's GattManager1; advertising is an org.bluez.LEAdvertisement1
// (peripheral, the peripheral name as LocalName, the service UUIDs) registered with its
// LEAdvertisingManager1, and the started/stopped callbacks follow that registration.
//
// A WriteValue from the glass is one call of the write callback, its bytes unchanged; a value
// update sets the characteristic's Value and, once the glass called StartNotify, reaches it as a
// PropertiesChanged. One central at a time: a write from a second device while the first is
// connected is refused. The central's device turning Connected false ends it, as a closed socket
// does. Calls that change state are taken only from BlueZ itself.
//
// Callbacks run from the engine pump (a frame's input phase, main thread), never inside an
// operation. No threads of its own.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/HookHandle.h"
#include "platform/link/BlePlugin.h"
#include "platform/link/bluez/BluezAdapter.h"
#include "platform/link/bluez/DbusConnection.h"

namespace velquin::platform {

class BluezBlePlugin final : public BlePlugin {
public:
    static constexpr const char* kApplicationPath = "/org/velquin/gatt";
    static constexpr const char* kAdvertisementPath = "/org/velquin/advertisement0";

    BluezBlePlugin();
    ~BluezBlePlugin() override;

    void BluetoothEnable(bool bOn) override;
    void Initialize(bool bAsCentral, bool bAsPeripheral, Callback initialized, ErrorCallback error) override;
    void PeripheralName(const std::string& name) override;
    void CreateCharacteristic(const std::string& uuid, int properties, int permissions, const Bytes& initialValue,
                              int length, WriteCallback onWrite) override;
    void CreateService(const std::string& uuid, bool bPrimary, ServiceAddedCallback added) override;
    void StartAdvertising(Callback started) override;
    void StopAdvertising(Callback stopped) override;
    void UpdateCharacteristicValue(const std::string& uuid, const Bytes& data, int length) override;
    void DeInitialize(Callback deinitialized) override;

    /// Connects to BlueZ now, so that what stands in the way of the radio is known (and said)
    /// before the app first asks for Bluetooth LE. Every operation starts it too.
    void Start() { EnsureStarted(); }

    /// "2221" as 00002221-0000-1000-8000-00805f9b34fb.
    static std::string ExpandUuid(const std::string& uuid16);
    /// The GATT flags of property bits ("read", "notify", ...).
    static std::vector<std::string> FlagsOf(int properties);

    /// The app's name on the bus (for a test that plays BlueZ).
    std::string BusName() const { return m_bus.UniqueName(); }
    bool ApplicationRegistered() const { return m_applicationRegistered; }
    bool AdvertisementRegistered() const { return m_advertisementRegistered; }
    /// The object path of characteristic `uuid`, empty when it is not published.
    std::string CharacteristicPath(const std::string& uuid) const;
    /// One pass of the pump: D-Bus and the callbacks due. Once a frame.
    void Pump();

private:
    struct Characteristic {
        std::string uuid;
        int properties { 0 };
        std::string value;
        bool notifying { false };
        std::string path;
        DbusConnection::Handle object;
    };
    struct Service {
        std::string uuid;
        bool primary { true };
        std::string path;
        std::vector<std::unique_ptr<Characteristic>> characteristics;
        DbusConnection::Handle object;
    };

    void EnsureStarted();
    void Later(std::function<void()> callback);
    bool CheckReady(const char* operation) const;
    void OnAdapterChange();
    Characteristic* Find(const std::string& uuid);
    void ExportLayout();
    void RegisterApplication(ServiceAddedCallback added, const std::string& uuid);
    void RegisterAdvertisement(Callback started);
    GVariant* ServiceProperty(const Service& service, const std::string& name) const;
    GVariant* CharacteristicProperty(const Service& service, const Characteristic& characteristic,
                                     const std::string& name) const;
    GVariant* ManagedObjects() const;
    void OnCharacteristicCall(Characteristic& characteristic, const std::string& method, GVariant* parameters,
                              GDBusMethodInvocation* invocation);
    void CentralGone(const std::string& why);

    DbusConnection m_bus;
    BluezAdapter m_adapter;
    bool m_started { false };
    bool m_initialized { false };
    Callback m_onInitialized;
    ErrorCallback m_onInitError;
    bool m_initPending { false };
    std::string m_name;
    WriteCallback m_onWrite;
    std::vector<std::unique_ptr<Characteristic>> m_unpublished; ///< created since the last service
    std::vector<std::unique_ptr<Service>> m_services;
    DbusConnection::Handle m_rootObject;
    DbusConnection::Handle m_advertisementObject;
    bool m_applicationRegistered { false };
    bool m_advertisementRegistered { false };
    bool m_advertisementPending { false };
    bool m_wantAdvertising { false }; ///< advertise again after BlueZ released it
    std::string m_central;            ///< the device path of the connected glass
    std::vector<std::function<void()>> m_due;
    HookHandle m_pump;
};

} // namespace velquin::platform
