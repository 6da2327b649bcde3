// The screen object that receives the classic serial component's callbacks on the main thread.
// Every received message goes unchanged into Messaging::HandleBluetoothMessage; the other
// callbacks are traced, and found devices are added to Bluetooth::Instance().MacAddresses.
//
// While shown it registers itself as the component's listener unless another live listener is
// registered already, so a copy on a later screen never takes over from the persistent one.
#pragma once

#include <string>

#include "link/BluetoothMessageHandler.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/link/SerialComponent.h"

namespace velquin {

class BluetoothEventListener : public platform::Component, public platform::SerialListener {
public:
    /// Set in the screen's data; not used by the code.
    platform::Ref<BluetoothMessageHandler> messageHandler;
    /// Enables this listener's optional traces (screen data; off unless set).
    bool m_bLocalTraceFlag { false };

    void OnEnable() override;

    void DoneReadingEvent(const std::string& readMessage) override;
    void ConnectionStateEvent(const std::string& state) override;
    void DoneSendingEvent(const std::string& writeMessage) override;
    void FoundDeviceEvent(const std::string& Device) override;
    void FoundZeroDeviceEvent() override;
    void ScanFinishEvent() override;
};

} // namespace velquin
