// The classic-link console's screen "BluetoothGUI": a development screen that no button of the
// app opens (start the app with --start-screen BluetoothGUI). The link's persistent handler and
// listener ride on it, so scan results arrive; two buttons of its own start a scan and switch
// the adapter on through the console.
#pragma once

namespace velquin {

/// Builds the screen's tree; RegisterScreens() registers it.
void BuildBluetoothGUI();

inline constexpr const char* kBluetoothGUIScreen = "BluetoothGUI";

} // namespace velquin
