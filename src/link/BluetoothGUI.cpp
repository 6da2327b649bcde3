/*
 * Draws a hand-operated console in immediate mode: a button's operation runs inside the same OnGUI
 * pass that reports the press. Awake registers the object for drawing, and Start begins the
 * repeating check that fills Status. The answers are static, so they outlast any one console
 * object and return to their starting values through the reset. The result field is drawn before
 * the buttons, so a new answer appears from the next pass on.
 */
#include "link/BluetoothGUI.h"

#include "foundation/Shared.h"
#include "link/Bluetooth.h"
#include "platform/engine/ImmediateGui.h"
#include "platform/engine/StaticReset.h"

namespace velquin {

std::string BluetoothGUI::Result { Shared::Result };
bool BluetoothGUI::Status { false };
bool BluetoothGUI::Glass { false };

namespace {
platform::StaticReset s_reset([] {
    BluetoothGUI::Result = Shared::Result;
    BluetoothGUI::Status = false;
    BluetoothGUI::Glass = false;
});

const char* TrueFalse(bool b) { return b ? "True" : "False"; }
} // namespace

void BluetoothGUI::EnableBluetooth() { Result = Bluetooth::Instance().EnableBluetooth(); }

void BluetoothGUI::SearchDevice() { Result = Bluetooth::Instance().SearchDevice(); }

void BluetoothGUI::Awake() { platform::ImmediateGui::Register(*this); }

void BluetoothGUI::Start()
{
    Shared::Warn("BluetoothGUI started, which was not expected: the classic-link console belongs on no screen of the app.");
    InvokeRepeating("CheckStatus", 0, 1, [this] { CheckStatus(); });
}

void BluetoothGUI::CheckStatus() { Status = Bluetooth::Instance().IsConnected(); }

void BluetoothGUI::OnGUI()
{
    using platform::GuiRect;
    using platform::ImmediateGui;
    const int nWidth = ImmediateGui::ScreenWidth();
    const int nHeight = ImmediateGui::ScreenHeight();
    // Integer division keeps rows on whole pixels: a height of 1085 gives rows of 108, so row 9
    // starts at 972 and ends at 1080, leaving 5 pixels below it.
    const int nRow = nHeight / 10;
    const int nColumn = nWidth / 3;
    const bool bColumn = !Shared::RunningOnGoogleGlass1();
    // The column's last button shares row 9 with the field; the field's text starts past it.
    ImmediateGui::TextField({ 0, static_cast<float>(9 * nRow), static_cast<float>(nWidth), static_cast<float>(nRow) },
                            Result, bColumn && showMenu ? static_cast<float>(nColumn) : 0.0f);
    if (!bColumn)
        return;
    const auto row = [&](int n) {
        return GuiRect { 0, static_cast<float>(n * nRow), static_cast<float>(nColumn), static_cast<float>(nRow) };
    };
    if (!showMenu) {
        if (ImmediateGui::Button(row(0), "Show Menu"))
            showMenu = true;
        return;
    }
    // Hiding takes effect on the next pass; the rest of the column and the device buttons are
    // still drawn in this one.
    if (ImmediateGui::Button(row(0), "Hide Menu"))
        showMenu = false;
    Bluetooth& bluetooth = Bluetooth::Instance();
    ImmediateGui::Button(row(1), "Send");
    if (ImmediateGui::Button(row(2), "Discoverable"))
        Result = bluetooth.Discoverable();
    if (ImmediateGui::Button(row(3), "Enable"))
        Result = bluetooth.EnableBluetooth();
    if (ImmediateGui::Button(row(4), "Disable"))
        Result = bluetooth.DisableBluetooth();
    if (ImmediateGui::Button(row(5), "DeviceConnectedName"))
        Result = bluetooth.GetDeviceConnectedName();
    if (ImmediateGui::Button(row(6), "Get Device Name"))
        Result = bluetooth.DeviceName();
    if (ImmediateGui::Button(row(7), "Is Connected"))
        Result = TrueFalse(bluetooth.IsConnected());
    if (ImmediateGui::Button(row(8), "Is Enabled"))
        Result = TrueFalse(bluetooth.IsEnabled());
    if (ImmediateGui::Button(row(9), "Stop"))
        bluetooth.Stop();

    // A height of 1080 gives buttons of 135, so entry 0 sits at 0, entry 1 at 135, and eight
    // entries fill the height.
    const int nDevice = nHeight / 8;
    for (std::size_t i = 0; i < bluetooth.MacAddresses.size(); ++i) {
        const GuiRect place { static_cast<float>(nWidth / 2), static_cast<float>(static_cast<int>(i) * nDevice),
                              static_cast<float>(nColumn), static_cast<float>(nDevice) };
        if (ImmediateGui::Button(place, bluetooth.MacAddresses[i])) {
            // The copy keeps the text valid through Connect even if the list changes during the
            // call, which a reference into the vector would not.
            const std::string entry = bluetooth.MacAddresses[i];
            bluetooth.Connect(entry);
            Glass = true;
        }
    }
}

} // namespace velquin
