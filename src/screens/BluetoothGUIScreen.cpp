// The screen "BluetoothGUI": a title and a hint beside the console's column, the buttons that
// start a scan and switch the adapter on (below the devices a scan finds), then the console.
#include "screens/BluetoothGUIScreen.h"

#include "link/BluetoothGUI.h"
#include "link/ParentAppMessageHandler.h"
#include "screens/ScreenKit.h"
#include "screens/Theme.h"

namespace velquin {

using kit::Call;
using platform::TextAlign;

void BuildBluetoothGUI()
{
    // The listener puts the devices a scan finds into the wrapper's list.
    ParentAppMessageHandler::CreateLinkObject();

    platform::GameObject& root = kit::AddScreen(kBluetoothGUIScreen);
    // The console's column takes the left third, the devices the top of the middle: text and
    // buttons of the screen keep to the right two thirds below them.
    kit::AddLabel(root, { .name = "Title",
                          .text = "Classic-link console",
                          .at = { 180, 330 },
                          .size = { 680, 100 },
                          .fontSize = Theme::HeadingSize,
                          .align = TextAlign::Left,
                          .weight = kit::Weight::Bold });
    kit::AddLabel(root, { .name = "Hint",
                          .text = "The column on the left calls the link by hand; devices a scan finds appear above as "
                                  "buttons that connect to them.",
                          .at = { 180, 150 },
                          .size = { 680, 260 },
                          .fontSize = Theme::CaptionSize,
                          .colour = Theme::TextMuted,
                          .align = TextAlign::Left });
    auto& console = root.AddComponent<BluetoothGUI>();
    kit::AddButton(root, { .name = "SearchDevice",
                           .text = "Scan for devices",
                           .at = { 180, -310 },
                           .size = { 680, kit::kTouchTarget },
                           .onClick = { Call("SearchDevice", console, &BluetoothGUI::SearchDevice) } });
    kit::AddButton(root, { .name = "EnableBluetooth",
                           .text = "Switch Bluetooth on",
                           .at = { 180, -490 },
                           .size = { 680, kit::kTouchTarget },
                           .style = kit::ButtonStyle::Outlined,
                           .onClick = { Call("EnableBluetooth", console, &BluetoothGUI::EnableBluetooth) } });
}

} // namespace velquin
