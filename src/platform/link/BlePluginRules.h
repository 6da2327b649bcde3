// What both Bluetooth LE plugins (the socket simulation and BlueZ's GATT server) decide alike,
// with the same warnings: which roles they serve, that an operation waits for Initialize, which
// UUIDs they take, what a characteristic's value becomes when it is created and when the app
// updates it, and how a central's write reaches the app's one write callback. The plugins differ
// in how a layout is published and how values reach the central; the rules are these.
//
// Not a plugin and no state of its own: each function is a decision its caller acts on.
#pragma once

#include <optional>
#include <string>

#include "platform/link/BlePlugin.h"

namespace velquin::platform {

class BlePluginRules {
public:
    /// Initialize's answer for roles the plugins do not serve (the central role, or none asked
    /// for); nothing for the peripheral role alone.
    static std::optional<std::string> UnavailableRole(bool bAsCentral, bool bAsPeripheral);
    /// True once `initialized`; otherwise false, with a warning that `operation` was ignored.
    static bool Ready(bool initialized, const char* operation);
    /// True for a UUID a characteristic (`what` "characteristic") or service ("service") may
    /// have; otherwise false, with a warning that it was `refused` ("not created").
    static bool TakesUuid(const std::string& uuid, const char* what, const char* refused);

    /// The value a new characteristic starts with: the first `length` bytes of `initialValue`
    /// (all of them when there are fewer; none for a negative length).
    static std::string InitialValue(const BlePlugin::Bytes& initialValue, int length);
    /// The value an update of characteristic `uuid` sets: the first `length` bytes of `data`.
    /// Nothing, with a warning, when the characteristic is not `published` or the value is longer
    /// than the largest attribute value (BleFraming::kMaxValue).
    static std::optional<std::string> UpdatedValue(const std::string& uuid, bool published,
                                                   const BlePlugin::Bytes& data, int length);
    /// Hands a central's write of `bytes` to `uuid` to `onWrite`, when one is set.
    static void DeliverWrite(const BlePlugin::WriteCallback& onWrite, const std::string& uuid,
                             const BlePlugin::Bytes& bytes);
};

} // namespace velquin::platform
