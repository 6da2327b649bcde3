// The classic Bluetooth serial component seam: the operations the phone calls on the Android-side
// component and the handlers through which the component calls back the app's listener. The
// desktop build serves it with sockets; tests script it in memory. Until a component is set,
// Current() is an inert one (text results empty, flags false, nothing happens).
//
// Lines are the app's text (UTF-8); a component carries them one byte per character (ISO
// 8859-1) and hands received bytes back as UTF-8 text, so a line keeps every character it had.
//
// Delivery model: a component delivers every listener callback on the main thread from the
// frame loop (an engine pump, in a frame's input phase), never from inside one of its own
// operations, so a callback never re-enters the code that called the component.
#pragma once

#include <memory>
#include <string>

#include "platform/engine/Ref.h"

namespace velquin::platform {

/// The app's listener: one handler per callback of the component, each with at most one text.
class SerialListener {
public:
    virtual ~SerialListener() = default;
    /// One message received from the glass, unchanged.
    virtual void DoneReadingEvent(const std::string& readMessage) = 0;
    /// "STATE_CONNECTED", "STATE_CONNECTING" or "UNABLE TO CONNECT".
    virtual void ConnectionStateEvent(const std::string& state) = 0;
    /// The message just written to the glass.
    virtual void DoneSendingEvent(const std::string& writeMessage) = 0;
    /// A device found by a scan (the entry Connect takes).
    virtual void FoundDeviceEvent(const std::string& device) = 0;
    /// A scan found no device.
    virtual void FoundZeroDeviceEvent() = 0;
    /// A scan has finished.
    virtual void ScanFinishEvent() = 0;
};

/// The operations of the component, named after its Android methods (in brackets).
class SerialComponent {
public:
    virtual ~SerialComponent() = default;

    /// Prepares the component; afterwards every other operation may be called ("StartFun").
    virtual void StartFun() = 0;
    /// Writes `line` to the connected glass as one message; the reply text carries no meaning
    /// for the app ("sendMessage").
    virtual std::string SendMessage(const std::string& line) = 0;
    /// True while a glass is connected over the serial link ("IsConnected").
    virtual bool IsConnected() = 0;
    /// True while the adapter is on ("IsEnabled").
    virtual bool IsEnabled() = 0;
    /// Asks for the adapter to be switched on; may complete later ("BluetoothEnable").
    virtual std::string BluetoothEnable() = 0;
    /// Asks for the adapter to be switched off ("DisableBluetooth").
    virtual std::string DisableBluetooth() = 0;
    /// Makes the phone discoverable and ready to accept the glass ("ensureDiscoverable").
    virtual std::string EnsureDiscoverable() = 0;
    /// Drops any connection and accepts none until EnsureDiscoverable ("stopThread").
    virtual void StopThread() = 0;
    /// Starts a scan; each device found is reported through FoundDeviceEvent ("ScanDevice").
    virtual std::string ScanDevice() = 0;
    /// Connects out to a device entry found by a scan ("Connect").
    virtual void Connect(const std::string& device) = 0;
    /// Name of the connected device ("GetDeviceConnectedName").
    virtual std::string GetDeviceConnectedName() = 0;
    /// The phone's own Bluetooth name ("DeviceName").
    virtual std::string DeviceName() = 0;
    /// Passes a message to the component for display ("showMessage").
    virtual void ShowMessage(const std::string& message) = 0;

    /// The process's component; an inert one until SetCurrent.
    static SerialComponent& Current();
    /// Replaces the process's component; nullptr restores the inert one.
    static void SetCurrent(std::shared_ptr<SerialComponent> component);

    /// The listener that receives callbacks (the app addresses one listener object); an empty
    /// handle, or a destroyed listener, receives nothing.
    static void SetListener(Ref<SerialListener> listener);
    /// The live listener, or nullptr.
    static SerialListener* Listener();
};

/// The component of a platform without a classic link: text results empty, flags false.
class InertSerialComponent : public SerialComponent {
public:
    void StartFun() override { }
    std::string SendMessage(const std::string&) override { return {}; }
    bool IsConnected() override { return false; }
    bool IsEnabled() override { return false; }
    std::string BluetoothEnable() override { return {}; }
    std::string DisableBluetooth() override { return {}; }
    std::string EnsureDiscoverable() override { return {}; }
    void StopThread() override { }
    std::string ScanDevice() override { return {}; }
    void Connect(const std::string&) override { }
    std::string GetDeviceConnectedName() override { return {}; }
    std::string DeviceName() override { return {}; }
    void ShowMessage(const std::string&) override { }
};

} // namespace velquin::platform
