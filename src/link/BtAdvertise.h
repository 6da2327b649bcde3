// The Bluetooth LE peripheral of the iOS profile: publishes the Kelvo service ("2220" with the
// read characteristic "2221", phone to glass, and the write characteristic "2222", glass to
// phone), advertises it as "Kelvo Companion" and turns every write of the glass into one line
// for Messaging::HandleBluetoothMessage. Sending goes the other way through Messaging, as a value
// update of "2221". Also holds the pairing screen's status.
//
// Not a connection watcher: the glass announces itself with "KvConnected" and leaves with
// "KvDisconnected", which the pairing screen handles. Process-wide, main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/link/BlePlugin.h"

namespace velquin {

class BtAdvertise {
public:
    /// The pairing screen's status.
    enum class Status : std::int32_t {
        Uninitialized = 0, ///< no pairing screen has started yet
        TurnOnKv = 1,      ///< ready: the adult switches the glass game on and presses connect
        WaitForKv = 2,     ///< connect pressed: waiting for the glass
    };

    static bool m_bLocalTraceFlag;
    /// Written by the pairing screen only.
    static Status CurrentStatus;

    /// True from the plugin's advertising-started confirmation to its advertising-stopped one.
    static bool IsAdvertising();

    /// Switches Bluetooth on and initializes the plugin as a peripheral; the service is built
    /// and advertised once the plugin confirms.
    static void Initialize();
    /// Starts advertising unless already advertising.
    static void StartAdvertising();
    /// Stops advertising if advertising.
    static void StopAdvertising();
    /// Shuts the plugin down.
    static void DeInitialize();

    /// "Uninitialized", "TurnOnKv" or "WaitForKv"; the number for any other value.
    static std::string StatusName(Status status);

private:
    static void OnInitialized();
    static void OnServiceAdded(const std::string& strServiceUuid);
    static void OnInitError(const std::string& strError);
    static void OnWrite(const std::string& strCharacteristicUuid, const platform::BlePlugin::Bytes& data);
    static void TraceStartAdvertising(const char* strPrefix);
    static void TraceStopAdvertising(const char* strPrefix);
};

} // namespace velquin
