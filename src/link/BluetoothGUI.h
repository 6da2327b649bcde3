// The classic-link console: a developer overlay that calls each operation of the Bluetooth
// wrapper by hand and shows its answer in a result field, with a button for each device a scan
// found. Not expected on any screen of the app (it says so in a warning when it starts); a
// screen of its own carries it for development. On a "Google Glass 1" it shows only the field.
#pragma once

#include <string>

#include "platform/engine/Component.h"

namespace velquin {

class BluetoothGUI : public platform::Component {
public:
    /// The text of the result field; "Result" at start.
    static std::string Result;
    /// The last answer of Bluetooth.IsConnected, checked once a second.
    static bool Status;
    /// Set once a scanned device has been chosen.
    static bool Glass;

    /// The column of buttons is expanded.
    bool showMenu { false };

    /// Result = Bluetooth.EnableBluetooth(). Nothing in the overlay calls it.
    void EnableBluetooth();
    /// Result = Bluetooth.SearchDevice(). Nothing in the overlay calls it.
    void SearchDevice();

    void Awake() override;
    void Start() override;
    void OnGUI() override;

private:
    void CheckStatus();
};

} // namespace velquin
