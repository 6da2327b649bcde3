/*
 * Logs the operations called on it as text and answers them from plain fields, while events for
 * the listener wait as closures in one queue and so keep the order they were queued in. The pump
 * registered at install drains that queue, handing each closure the listener current at that
 * moment. Every operation passes through one recorder, which also runs the test's hook, so the
 * hook can change fields or queue events before the operation returns.
 */
#include "support/FakeSerialComponent.h"

#include "platform/engine/Engine.h"

namespace velquin::testing {

std::shared_ptr<FakeSerialComponent> FakeSerialComponent::Install()
{
    auto fake = std::make_shared<FakeSerialComponent>();
    platform::SerialComponent::SetCurrent(fake);
    // The raw pointer is deliberate: a shared_ptr captured here would keep the fake alive for as
    // long as its own pump stays registered.
    fake->m_pump = platform::Engine::Get().AddPump([self = fake.get()] { self->Deliver(); });
    return fake;
}

std::size_t FakeSerialComponent::Count(std::string_view operation) const
{
    std::size_t n = 0;
    for (const auto& call : calls) {
        // Cuts at the first colon, so "sendMessage:a:b" counts as "sendMessage"; without a colon,
        // find gives npos and substr keeps the whole entry.
        const std::string_view name = std::string_view(call).substr(0, call.find(':'));
        if (name == operation)
            ++n;
    }
    return n;
}

void FakeSerialComponent::QueueReceived(std::string readMessage)
{
    m_queue.push_back([m = std::move(readMessage)](platform::SerialListener& l) { l.DoneReadingEvent(m); });
}

void FakeSerialComponent::QueueConnectionState(std::string state)
{
    m_queue.push_back([s = std::move(state)](platform::SerialListener& l) { l.ConnectionStateEvent(s); });
}

void FakeSerialComponent::QueueDoneSending(std::string writeMessage)
{
    m_queue.push_back([m = std::move(writeMessage)](platform::SerialListener& l) { l.DoneSendingEvent(m); });
}

void FakeSerialComponent::QueueFoundDevice(std::string device)
{
    m_queue.push_back([d = std::move(device)](platform::SerialListener& l) { l.FoundDeviceEvent(d); });
}

void FakeSerialComponent::QueueFoundZeroDevice()
{
    m_queue.push_back([](platform::SerialListener& l) { l.FoundZeroDeviceEvent(); });
}

void FakeSerialComponent::QueueScanFinish()
{
    m_queue.push_back([](platform::SerialListener& l) { l.ScanFinishEvent(); });
}

void FakeSerialComponent::Deliver()
{
    // Taking the queue out first lets callbacks queue more without disturbing this loop; the clear
    // gives the moved-from deque a known empty state.
    auto due = std::move(m_queue);
    m_queue.clear();
    for (auto& callback : due) {
        // A callback without a live listener is lost, as on the phone.
        if (auto* listener = platform::SerialComponent::Listener())
            callback(*listener);
    }
}

void FakeSerialComponent::Record(std::string operation, const std::string* argument)
{
    // Kept apart because the argument is appended to operation, which is then moved away; the hook
    // gets the bare name.
    const std::string name = operation;
    if (argument)
        operation += ":" + *argument;
    calls.push_back(std::move(operation));
    if (onCall)
        onCall(name);
}

void FakeSerialComponent::StartFun() { Record("StartFun"); }

std::string FakeSerialComponent::SendMessage(const std::string& line)
{
    // Stored before recording, so the hook already finds the line here. Events the hook queues
    // come before the send confirmation.
    sent.push_back(line);
    Record("sendMessage", &line);
    if (confirmSends)
        QueueDoneSending(line);
    return sendReply;
}

bool FakeSerialComponent::IsConnected()
{
    // Recorded before the field is read, so a hook that sets connected changes this very answer.
    Record("IsConnected");
    return connected;
}

bool FakeSerialComponent::IsEnabled()
{
    Record("IsEnabled");
    return enabled;
}

std::string FakeSerialComponent::BluetoothEnable()
{
    Record("BluetoothEnable");
    return {};
}

std::string FakeSerialComponent::DisableBluetooth()
{
    Record("DisableBluetooth");
    return {};
}

std::string FakeSerialComponent::EnsureDiscoverable()
{
    Record("ensureDiscoverable");
    return {};
}

void FakeSerialComponent::StopThread() { Record("stopThread"); }

std::string FakeSerialComponent::ScanDevice()
{
    Record("ScanDevice");
    return {};
}

void FakeSerialComponent::Connect(const std::string& device) { Record("Connect", &device); }

std::string FakeSerialComponent::GetDeviceConnectedName()
{
    Record("GetDeviceConnectedName");
    return connectedName;
}

std::string FakeSerialComponent::DeviceName()
{
    Record("DeviceName");
    return deviceName;
}

void FakeSerialComponent::ShowMessage(const std::string& message) { Record("showMessage", &message); }

} // namespace velquin::testing
