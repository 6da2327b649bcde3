// The Bluetooth LE plugin seam, peripheral role: switch Bluetooth on, initialize, name the
// peripheral, create characteristics and a service, advertise, update a characteristic's value,
// receive writes, shut down. The desktop build serves it with a GATT simulation on a local
// socket; tests script it in memory. Until a plugin is set, Current() is an inert one that does
// nothing and calls nothing back.
//
// UUIDs are 16-bit UUIDs written as four hexadecimal characters ("2221"). Values are bytes, one
// per character of a line (see Shared::StringToByteArray).
//
// Delivery model: a plugin delivers every callback on the main thread from the frame loop (an
// engine pump, in a frame's input phase), never from inside one of its own operations.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velquin::platform {

class BlePlugin {
public:
    using Bytes = std::vector<std::uint8_t>;
    using Callback = std::function<void()>;
    using ErrorCallback = std::function<void(const std::string& error)>;
    /// A write by the central: the written characteristic's UUID and the bytes.
    using WriteCallback = std::function<void(const std::string& uuid, const Bytes& bytes)>;
    using ServiceAddedCallback = std::function<void(const std::string& serviceUuid)>;

    /// Characteristic property bits (as in GATT).
    enum Property : int {
        PropertyRead = 0x02,
        PropertyWriteWithoutResponse = 0x04,
        PropertyWrite = 0x08,
        PropertyNotify = 0x10,
        PropertyIndicate = 0x20,
    };
    /// Characteristic permission bits.
    enum Permission : int {
        PermissionReadable = 0x01,
        PermissionWriteable = 0x02,
    };

    virtual ~BlePlugin() = default;

    /// Asks for the adapter to be switched on (or off) where the platform allows it; no callback.
    virtual void BluetoothEnable(bool bOn) = 0;
    /// Initializes the roles asked for; `initialized` once ready, or `error` with a text.
    virtual void Initialize(bool bAsCentral, bool bAsPeripheral, Callback initialized, ErrorCallback error) = 0;
    /// The name under which the peripheral advertises.
    virtual void PeripheralName(const std::string& name) = 0;
    /// Creates a characteristic of the service to come. The plugin keeps one write callback for
    /// all characteristics: each call replaces it with `onWrite` (an empty one clears it).
    virtual void CreateCharacteristic(const std::string& uuid, int properties, int permissions,
                                      const Bytes& initialValue, int length, WriteCallback onWrite) = 0;
    /// Publishes a service with the characteristics created before it; `added` once published.
    virtual void CreateService(const std::string& uuid, bool bPrimary, ServiceAddedCallback added) = 0;
    /// Starts advertising; `started` once it has begun.
    virtual void StartAdvertising(Callback started) = 0;
    /// Stops advertising; `stopped` once it has ended.
    virtual void StopAdvertising(Callback stopped) = 0;
    /// Sets the value of characteristic `uuid` to the first `length` bytes of `data` (at most
    /// all of them); the connected central reads or is notified of it. No callback.
    virtual void UpdateCharacteristicValue(const std::string& uuid, const Bytes& data, int length) = 0;
    /// Shuts the plugin down; `deinitialized` once done.
    virtual void DeInitialize(Callback deinitialized) = 0;

    /// The process's plugin; an inert one until SetCurrent.
    static BlePlugin& Current();
    /// Replaces the process's plugin; nullptr restores the inert one.
    static void SetCurrent(std::shared_ptr<BlePlugin> plugin);
};

/// The plugin of a platform without Bluetooth LE: every operation does nothing.
class InertBlePlugin : public BlePlugin {
public:
    void BluetoothEnable(bool) override { }
    void Initialize(bool, bool, Callback, ErrorCallback) override { }
    void PeripheralName(const std::string&) override { }
    void CreateCharacteristic(const std::string&, int, int, const Bytes&, int, WriteCallback) override { }
    void CreateService(const std::string&, bool, ServiceAddedCallback) override { }
    void StartAdvertising(Callback) override { }
    void StopAdvertising(Callback) override { }
    void UpdateCharacteristicValue(const std::string&, const Bytes&, int) override { }
    void DeInitialize(Callback) override { }
};

} // namespace velquin::platform
