// The single wrapper of the classic Bluetooth serial component: every part of the app that
// needs the classic link goes through Bluetooth::Instance(). Each operation forwards to the
// component (platform::SerialComponent) only on Android; elsewhere text results are empty and
// flags false. (Being built: the operations the dispatcher needs so far.)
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

    /// Devices reported by a scan, in arrival order.
    std::vector<std::string> MacAddresses;

private:
    Bluetooth() = default;
    /// Prepares the component on Android.
    void PluginStart();
};

} // namespace velquin
