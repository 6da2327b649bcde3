// A scripted classic serial component for tests: it records every operation, answers from
// fields the test sets, and delivers queued listener callbacks in the next frame's input phase
// (as the real component does), or at once with Deliver().
//
//   auto serial = FakeSerialComponent::Install();
//   serial->connected = true;
//   serial->QueueReceived("KvConnected");
//   t.Frame();
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/HookHandle.h"
#include "platform/link/SerialComponent.h"

namespace velquin::testing {

class FakeSerialComponent final : public platform::SerialComponent,
                                  public std::enable_shared_from_this<FakeSerialComponent> {
public:
    /// A fresh fake, installed as the current component and pumped by the current engine.
    static std::shared_ptr<FakeSerialComponent> Install();

    // Answers.
    bool connected { false };
    bool enabled { true };
    std::string sendReply;
    std::string deviceName { "Fake Phone" };
    std::string connectedName;
    /// Queue DoneSendingEvent after each SendMessage.
    bool confirmSends { false };
    /// Called after each operation is recorded, with its Android name ("sendMessage", ...):
    /// scripts reactions such as the adapter coming on after "BluetoothEnable".
    std::function<void(const std::string& operation)> onCall;

    /// Every operation in order, as its Android name, with ":" + the argument when it has one.
    std::vector<std::string> calls;
    /// The lines passed to SendMessage, in order.
    std::vector<std::string> sent;
    /// How many calls of the operation `operation` were made.
    std::size_t Count(std::string_view operation) const;

    // Callbacks to the listener, delivered in the next frame's input phase.
    void QueueReceived(std::string readMessage);
    void QueueConnectionState(std::string state);
    void QueueDoneSending(std::string writeMessage);
    void QueueFoundDevice(std::string device);
    void QueueFoundZeroDevice();
    void QueueScanFinish();
    /// Delivers every queued callback now; callbacks queued meanwhile wait for the next frame.
    void Deliver();
    std::size_t Pending() const { return m_queue.size(); }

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

private:
    void Record(std::string operation, const std::string* argument = nullptr);
    std::deque<std::function<void(platform::SerialListener&)>> m_queue;
    platform::HookHandle m_pump;
};

} // namespace velquin::testing
