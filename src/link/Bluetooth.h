// The single wrapper of the classic Bluetooth serial component: every part of the app that
// needs the classic link goes through Bluetooth::Instance(). Each operation forwards to the
// component (platform::SerialComponent) only on Android; elsewhere text results are empty and
// flags false.
#pragma once

#include <string>
#include <vector>

namespace velquin {

class Bluetooth {
public:
    /// The single instance; the first call creates it and starts the component.
    static Bluetooth& Instance();

    /// Writes `message` to the connected glass as one message; the component's reply text.
    std::string Send(const std::string& message);
    /// True while a glass is connected over the serial link.
    bool IsConnected();

    /// Clears MacAddresses and starts a scan; found devices arrive through the listener.
    std::string SearchDevice();
    /// Name of the connected device.
    std::string GetDeviceConnectedName();
    /// Makes the phone discoverable and ready to accept the glass.
    std::string Discoverable();
    /// Connects out to a device entry found by a scan.
    void Connect(const std::string& Address);
    /// Asks for the adapter to be switched on; it may come on some frames later.
    std::string EnableBluetooth();
    /// Asks for the adapter to be switched off.
    std::string DisableBluetooth();
    /// The phone's own Bluetooth name.
    std::string DeviceName();
    /// True while the adapter is on.
    bool IsEnabled();
    /// Drops any connection; none is accepted until Discoverable is asked for again.
    void Stop();
    /// Passes a message to the component for display.
    void showMessage(const std::string& mes);

    /// Devices reported by a scan, in arrival order.
    std::vector<std::string> MacAddresses;

private:
    Bluetooth() = default;
    /// Prepares the component on Android.
    void PluginStart();
};

} // namespace velquin
