/*
 * Takes the serial component's callbacks and passes received text to Messaging and found devices
 * to the Bluetooth wrapper, tracing the rest. OnEnable must have registered the object as listener
 * before the component can reach it here.
 */
#include "link/BluetoothEventListener.h"

#include "foundation/Shared.h"
#include "link/Bluetooth.h"
#include "link/Messaging.h"

namespace velquin {

void BluetoothEventListener::OnEnable()
{
    if (!platform::SerialComponent::Listener())
        platform::SerialComponent::SetListener(GetRef<platform::SerialListener>());
}

void BluetoothEventListener::DoneReadingEvent(const std::string& readMessage)
{
    Messaging::HandleBluetoothMessage(readMessage);
}

void BluetoothEventListener::ConnectionStateEvent(const std::string& state)
{
    Shared::OptionalTrace(m_bLocalTraceFlag, "ConnectionStateEvent: " + state);
}

void BluetoothEventListener::DoneSendingEvent(const std::string& writeMessage)
{
    Shared::OptionalTrace(m_bLocalTraceFlag, "writeMessage " + writeMessage);
}

void BluetoothEventListener::FoundDeviceEvent(const std::string& Device)
{
    Shared::OptionalTrace(m_bLocalTraceFlag, "FoundDeviceEvent found [" + Device + "] at " + Shared::TraceTime(""));
    // Entries are appended as they come, without a check for duplicates: a device reported twice
    // gets two places in the list, and two buttons in the console.
    Bluetooth::Instance().MacAddresses.push_back(Device);
}

void BluetoothEventListener::FoundZeroDeviceEvent() { Shared::OptionalTrace(m_bLocalTraceFlag, "FoundZeroDeviceEvent"); }

void BluetoothEventListener::ScanFinishEvent() { Shared::OptionalTrace(m_bLocalTraceFlag, "ScanFinishEvent"); }

} // namespace velquin
