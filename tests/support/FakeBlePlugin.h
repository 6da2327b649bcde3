// A scripted Bluetooth LE peripheral plugin for tests: it records every operation, keeps the
// callbacks it was given, and (unless told otherwise) confirms each operation with its callback
// in the next frame's input phase, as the real plugin does. A central's writes are queued with
// QueueWrite and reach the write callback passed last.
//
//   auto ble = FakeBlePlugin::Install();
//   ble->QueueWriteText("2222", "KvConnected");
//   t.Frame();
//   EXPECT_EQ(ble->UpdatedLines("2221"), std::vector<std::string>{"ver:VQ,2"});
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/HookHandle.h"
#include "platform/link/BlePlugin.h"

namespace velquin::testing {

class FakeBlePlugin final : public platform::BlePlugin {
public:
    /// A fresh fake, installed as the current plugin and pumped by the current engine.
    static std::shared_ptr<FakeBlePlugin> Install();

    /// Confirm each operation with its callback in the next frame (initialized, service added,
    /// advertising started and stopped, deinitialized).
    bool autoConfirm { true };
    /// When set, Initialize reports this error instead of success.
    std::optional<std::string> initializeError;

    struct Characteristic {
        std::string uuid;
        int properties { 0 };
        int permissions { 0 };
        Bytes initialValue;
        int length { 0 };
        bool hasWriteCallback { false };
    };
    struct Update {
        std::string uuid;
        Bytes data;
        int length { 0 };
    };

    /// Every operation in order: its name, with ":" + its main argument where it has one
    /// ("PeripheralName:Kelvo Companion", "CreateCharacteristic:2221", "UpdateCharacteristicValue:2221").
    std::vector<std::string> calls;
    std::size_t Count(std::string_view operation) const;
    std::vector<Characteristic> characteristics;
    std::vector<Update> updates;
    /// The value updates of `uuid` as text (one character per byte, UTF-8).
    std::vector<std::string> UpdatedLines(std::string_view uuid) const;

    // The callbacks last passed, for tests that confirm by hand (autoConfirm false).
    Callback initialized;
    ErrorCallback error;
    WriteCallback writeCallback;
    ServiceAddedCallback serviceAdded;
    Callback advertisingStarted;
    Callback advertisingStopped;
    Callback deinitialized;

    /// A central writes `bytes` into `uuid`; delivered to the write callback in the next frame.
    void QueueWrite(std::string uuid, Bytes bytes);
    /// The same with the bytes of a line (one byte per character of its UTF-8 text up to U+00FF).
    void QueueWriteText(std::string uuid, std::string_view line);
    /// Delivers every queued callback now; callbacks queued meanwhile wait for the next frame.
    void Deliver();
    std::size_t Pending() const { return m_queue.size(); }

    void BluetoothEnable(bool bOn) override;
    void Initialize(bool bAsCentral, bool bAsPeripheral, Callback initialized, ErrorCallback error) override;
    void PeripheralName(const std::string& name) override;
    void CreateCharacteristic(const std::string& uuid, int properties, int permissions,
                              const Bytes& initialValue, int length, WriteCallback onWrite) override;
    void CreateService(const std::string& uuid, bool bPrimary, ServiceAddedCallback added) override;
    void StartAdvertising(Callback started) override;
    void StopAdvertising(Callback stopped) override;
    void UpdateCharacteristicValue(const std::string& uuid, const Bytes& data, int length) override;
    void DeInitialize(Callback deinitialized) override;

private:
    void Queue(std::function<void()> callback) { m_queue.push_back(std::move(callback)); }
    std::deque<std::function<void()>> m_queue;
    platform::HookHandle m_pump;
};

} // namespace velquin::testing
