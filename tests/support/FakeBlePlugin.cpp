/*
 * Stands in for the Bluetooth plug-in: it writes down each call as text, keeps the callbacks it is
 * handed, and answers later instead of from inside the call. Confirmations and simulated writes
 * wait in one queue, which Deliver empties in order from an engine pump that Install registers.
 * With autoConfirm off no confirmation is queued and the callbacks just stay stored. Count and
 * UpdatedLines read the records back for a test's checks.
 */
#include "support/FakeBlePlugin.h"

#include <algorithm>

#include "foundation/Shared.h"
#include "platform/engine/Engine.h"

namespace velquin::testing {

// The pump captures a plain pointer, so it does not keep the fake alive and must not run after the
// fake is gone.
std::shared_ptr<FakeBlePlugin> FakeBlePlugin::Install()
{
    auto fake = std::make_shared<FakeBlePlugin>();
    platform::BlePlugin::SetCurrent(fake);
    fake->m_pump = platform::Engine::Get().AddPump([self = fake.get()] { self->Deliver(); });
    return fake;
}

// Compares the whole name before the colon: "CreateService:abc" counts for "CreateService" but not
// for "Create". A record without a colon, such as "StartAdvertising", is compared in full.
std::size_t FakeBlePlugin::Count(std::string_view operation) const
{
    std::size_t n = 0;
    for (const auto& call : calls)
        if (std::string_view(call).substr(0, call.find(':')) == operation)
            ++n;
    return n;
}

std::vector<std::string> FakeBlePlugin::UpdatedLines(std::string_view uuid) const
{
    std::vector<std::string> lines;
    for (const auto& update : updates) {
        if (update.uuid != uuid)
            continue;
        // The announced length may disagree with the data, so it is held to what exists: -1 gives
        // 0 bytes, and 20 with 5 bytes of data gives 5.
        const auto n = static_cast<std::size_t>(std::clamp(update.length, 0, static_cast<int>(update.data.size())));
        lines.push_back(Shared::ByteArrayToString(std::span(update.data.data(), n)));
    }
    return lines;
}

void FakeBlePlugin::QueueWrite(std::string uuid, Bytes bytes)
{
    // The write reaches whichever callback is current when it is delivered.
    Queue([this, uuid = std::move(uuid), bytes = std::move(bytes)] {
        // Calls a copy, so a callback that leads to writeCallback being replaced does not destroy
        // itself while it runs. The confirmations below do the same.
        if (auto callback = writeCallback)
            callback(uuid, bytes);
    });
}

void FakeBlePlugin::QueueWriteText(std::string uuid, std::string_view line)
{
    auto bytes = Shared::StringToByteArray(line);
    // Text that cannot be converted still queues a write, with no bytes.
    QueueWrite(std::move(uuid), bytes ? std::move(*bytes) : Bytes {});
}

void FakeBlePlugin::Deliver()
{
    // The queue is taken over before anything runs, because a callback may call the plug-in again
    // and queue more. Those entries wait for the next Deliver, and the loop's list does not change
    // under it.
    auto due = std::move(m_queue);
    m_queue.clear();
    for (auto& callback : due)
        callback();
}

void FakeBlePlugin::BluetoothEnable(bool bOn) { calls.push_back(std::string("BluetoothEnable:") + (bOn ? "on" : "off")); }

void FakeBlePlugin::Initialize(bool bAsCentral, bool bAsPeripheral, Callback onInitialized, ErrorCallback onError)
{
    // Gives "Initialize:central,peripheral" when both roles are asked for, and "Initialize:" for
    // neither.
    calls.push_back(std::string("Initialize:") + (bAsCentral ? "central" : "") + (bAsCentral && bAsPeripheral ? "," : "") +
                    (bAsPeripheral ? "peripheral" : ""));
    initialized = std::move(onInitialized);
    error = std::move(onError);
    if (!autoConfirm)
        return;
    if (initializeError) {
        // The error text is copied now, so changing initializeError before delivery does not alter
        // this answer. Either the error or the success is queued, not both.
        Queue([this, text = *initializeError] {
            if (auto callback = error)
                callback(text);
        });
    } else {
        Queue([this] {
            if (auto callback = initialized)
                callback();
        });
    }
}

void FakeBlePlugin::PeripheralName(const std::string& name) { calls.push_back("PeripheralName:" + name); }

void FakeBlePlugin::CreateCharacteristic(const std::string& uuid, int properties, int permissions,
                                         const Bytes& initialValue, int length, WriteCallback onWrite)
{
    calls.push_back("CreateCharacteristic:" + uuid);
    // Whether a write callback was given is noted before the next line moves it away.
    characteristics.push_back({ uuid, properties, permissions, initialValue, length, static_cast<bool>(onWrite) });
    // There is one slot for all characteristics: the latest creation replaces it, even with an
    // empty callback, and the uuid passed along tells the receiver which one was written.
    writeCallback = std::move(onWrite);
}

void FakeBlePlugin::CreateService(const std::string& uuid, bool /*bPrimary*/, ServiceAddedCallback added)
{
    calls.push_back("CreateService:" + uuid);
    serviceAdded = std::move(added);
    if (autoConfirm) {
        Queue([this, uuid] {
            if (auto callback = serviceAdded)
                callback(uuid);
        });
    }
}

void FakeBlePlugin::StartAdvertising(Callback started)
{
    calls.push_back("StartAdvertising");
    advertisingStarted = std::move(started);
    if (autoConfirm) {
        Queue([this] {
            if (auto callback = advertisingStarted)
                callback();
        });
    }
}

// Does not withdraw a start confirmation still in the queue: a start and a stop before the next
// Deliver are both confirmed, in that order.
void FakeBlePlugin::StopAdvertising(Callback stopped)
{
    calls.push_back("StopAdvertising");
    advertisingStopped = std::move(stopped);
    if (autoConfirm) {
        Queue([this] {
            if (auto callback = advertisingStopped)
                callback();
        });
    }
}

// Keeps data and length exactly as passed, so a test can also check a length that does not fit; no
// answer is queued.
void FakeBlePlugin::UpdateCharacteristicValue(const std::string& uuid, const Bytes& data, int length)
{
    calls.push_back("UpdateCharacteristicValue:" + uuid);
    updates.push_back({ uuid, data, length });
}

// The records, the stored callbacks and the queue stay as they are, so confirmations queued
// earlier still arrive before this one.
void FakeBlePlugin::DeInitialize(Callback onDeinitialized)
{
    calls.push_back("DeInitialize");
    deinitialized = std::move(onDeinitialized);
    if (autoConfirm) {
        Queue([this] {
            if (auto callback = deinitialized)
                callback();
        });
    }
}

} // namespace velquin::testing
