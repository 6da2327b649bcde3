// The screen "BluetoothGUI": a title and a hint beside the console's column, the buttons that
// start a scan and switch the adapter on (below the devices a scan finds), then the console.
#include "screens/BluetoothGUIScreen.h"

#include "link/BluetoothGUI.h"
#include "link/ParentAppMessageHandler.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Widgets.h"
#include "screens/Theme.h"

namespace velquin {

using platform::TextAlign;

void BuildBluetoothGUI()
{
    // The listener puts the devices a scan finds into the wrapper's list.
    ParentAppMessageHandler::CreateLinkObject();

    platform::GameObject& root = platform::Engine::Get().CreateObject(kBluetoothGUIScreen);
    root.GetLayout().size = { 1080, 1920 };
    root.AddComponent<platform::Panel>(Theme::Background);
    // The console's column takes the left third, the devices the top of the middle: text and
    // buttons of the screen keep to the right two thirds below them.
    Theme::AddLabel(root, "Title", "Classic-link console", { 180, 330 }, { 680, 100 }, Theme::HeadingSize, Theme::Text,
                    TextAlign::Left, true);
    Theme::AddLabel(root, "Hint",
                    "The column on the left calls the link by hand; devices a scan finds appear above as buttons that "
                    "connect to them.",
                    { 180, 150 }, { 680, 260 }, Theme::CaptionSize, Theme::TextMuted, TextAlign::Left);
    auto& console = root.AddComponent<BluetoothGUI>();
    const platform::Ref<BluetoothGUI> self = console.GetRef<BluetoothGUI>();
    Theme::PrimaryButton(root, "SearchDevice", "Scan for devices", { 180, -310 }, { 680, 140 })
        .onClick.Add("SearchDevice", [self] {
            if (self)
                self->SearchDevice();
        });
    Theme::SecondaryButton(root, "EnableBluetooth", "Switch Bluetooth on", { 180, -490 }, { 680, 140 })
        .onClick.Add("EnableBluetooth", [self] {
            if (self)
                self->EnableBluetooth();
        });
}

} // namespace velquin
