// The desktop build's Bluetooth LE plugin: a GATT peripheral simulated over a local socket.
// Once advertising starts it listens on one HOST:PORT (--ble-listen, loopback by default) and
// accepts one central at a time, which writes characteristics and receives value updates as
// BleFraming frames. One write of the central is one call of the write callback, its bytes
// unchanged; one value update is one frame to the central.
//
// Callbacks run from an engine pump (a frame's input phase), never inside an operation.
// Non-blocking and polled: no threads. Not a GATT database: only what the app's layout needs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/FrameNeed.h"
#include "platform/engine/HookHandle.h"
#include "platform/link/BlePlugin.h"
#include "platform/link/BleStream.h"
#include "platform/link/SocketListener.h"

namespace velquin::platform {

class SocketBlePlugin final : public BlePlugin {
public:
    static constexpr const char* kDefaultListen = "127.0.0.1:47801";

    /// A plugin that will listen on `listenAddress` ("HOST:PORT") once advertising starts.
    explicit SocketBlePlugin(std::string listenAddress = kDefaultListen);
    ~SocketBlePlugin() override;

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

    /// One poll: runs the callbacks due, accepts a waiting central, delivers its writes and sends
    /// queued value bytes. The engine pump calls it each frame.
    void Pump();

    // What a test or the host may want to see.
    bool IsListening() const { return m_listener.IsListening(); }
    /// The bound port (the chosen one when listening on port 0).
    std::uint16_t ListenPort() const { return m_listener.Port(); }
    bool HasCentral() const { return !m_central.IsClosed(); }
    const std::string& AdvertisedName() const { return m_name; }
    /// The value of a published characteristic, or nothing when `uuid` is not published.
    const std::string* Value(const std::string& uuid) const;

private:
    struct Characteristic {
        std::string uuid;
        int properties { 0 };
        int permissions { 0 };
        std::string value;
    };
    struct Service {
        std::string uuid;
        bool primary { true };
        std::vector<Characteristic> characteristics;
    };

    void EnsurePump();
    void NeedFrame(FrameNeed& need) const;
    void Later(std::function<void()> callback);
    bool CheckReady(const char* operation) const;
    Characteristic* Find(const std::string& uuid);
    void AcceptCentral();
    void ReadCentral();
    void OnFrame(BleFraming::Frame frame);
    void DropCentral(const std::string& why);

    std::string m_listenAddress;
    bool m_initialized { false };
    std::string m_name;
    WriteCallback m_onWrite;
    std::vector<Characteristic> m_unpublished; ///< created since the last service
    std::vector<Service> m_services;
    SocketListener m_listener;
    BleStream m_central;
    std::vector<std::function<void()>> m_due;
    HookHandle m_pump;
};

} // namespace velquin::platform
