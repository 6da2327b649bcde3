// The pairing screen "PairMobileWithGlass": a picture of the glass, the searching panel (status
// line, what to do, connect button or busy image), the how-to panel that replaces it when the
// glass takes long, the quit button and the debug overlay; then the controller and its fields;
// then the buttons' bindings. Also the short loading screen "PairingLoader" that leads here.
#include "screens/PairMobileWithGlassScreen.h"

#include "foundation/Utils.h"
#include "link/IntegratedBluetoothServer.h"
#include "link/LoaderScene.h"
#include "link/ParentAppMessageHandler.h"
#include "localization/LocalizationManager.h"
#include "localization/LocalizedText.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Widgets.h"
#include "screens/SharedManagers.h"
#include "screens/Theme.h"

namespace velquin {

namespace {

using platform::GameObject;
using platform::TextAlign;

/// Looks `key` up again whenever the widget is enabled: on a first screen the store has not
/// loaded its texts yet while the screen is built.
template <class Widget>
Widget& Localize(Widget& widget, const std::string& key)
{
    widget.Object().template AddComponent<LocalizedText>(key);
    return widget;
}

/// Gives `button` its one click action, named after the handler it calls.
platform::Button& Bind(platform::Button& button, const std::string& handler, std::function<void()> action)
{
    button.onClick.Add(handler, std::move(action));
    return button;
}

/// One numbered step of the how-to panel.
void AddStep(GameObject& parent, int number, const std::string& key, const std::string& text, float y)
{
    GameObject& row = Theme::Place(parent, "Step" + std::to_string(number), { 0, y }, { 860, 176 });
    GameObject& badge = Theme::Place(row, "Number", { -392, 40 }, { 72, 72 });
    badge.AddComponent<platform::Panel>(Theme::Primary, 36);
    Theme::AddLabel(badge, "Text", std::to_string(number), {}, { 72, 72 }, 40, Theme::OnPrimary, TextAlign::Center,
                    true);
    Localize(Theme::AddLabel(row, "Text", LocalizationManager::Localized(key, text), { 52, 0 }, { 740, 176 },
                             Theme::BodySize, Theme::Text, TextAlign::Left),
             key);
}

} // namespace

void BuildPairMobileWithGlass()
{
    // First, so that the labels below find the texts.
    AddSharedManagers();
    auto& engine = platform::Engine::Get();
    // The link's persistent handler: brings the classic link up and opens the game screen once
    // a glass is connected (a later copy removes itself).
    ParentAppMessageHandler::CreateLinkObject();

    GameObject& root = engine.CreateObject(Utils::ParentPairingScene);
    root.GetLayout().size = { 1080, 1920 };
    root.AddComponent<platform::Panel>(Theme::Background);

    Localize(Theme::AddLabel(root, "Title", LocalizationManager::Localized("pairmobile_title_text", "Connect the Kelvo glass"),
                             { 0, 820 }, { 960, 100 }, Theme::TitleSize, Theme::Text, TextAlign::Center, true),
             "pairmobile_title_text");
    Theme::Place(root, "GlassPicture", { 0, 570 }, { 640, 320 }).AddComponent<platform::Image>("pairing/glass");

    // The searching panel: status line, what to do, and the connect button or the busy image.
    GameObject& searching = Theme::Card(root, "searchingScreen", { 0, -20 }, { 960, 820 });
    // Empty until the first frame shows the status (a script waiting for READY then finds the
    // connect button live).
    platform::Label& status = Theme::AddLabel(searching, "readyText", "", { 0, 300 }, { 880, 120 }, 84,
                                              Theme::Primary, TextAlign::Center, true);
    Localize(Theme::AddLabel(searching, "Instructions",
                             LocalizationManager::Localized("pairmobile_instructions_text",
                                                            "Put the glass on the child and switch on the Kelvo game. Then press "
                                                            "Connect and keep this phone close to the glass."),
                             { 0, 90 }, { 840, 300 }, Theme::BodySize, Theme::TextMuted, TextAlign::Center),
             "pairmobile_instructions_text");
    GameObject& busy = Theme::Place(searching, "busyImage", { 0, -190 }, { 220, 220 });
    busy.AddComponent<platform::Image>("pairing/busy");
    // The how-to panel, shown in place of the searching panel when the glass takes long.
    GameObject& howTo = Theme::Card(root, "suggestionScreen", { 0, -160 }, { 980, 1120 });
    Localize(Theme::AddLabel(howTo, "Title",
                             LocalizationManager::Localized("pairmobile_howto_title", "Still looking for the glass"), { 0, 500 },
                             { 900, 90 }, Theme::HeadingSize, Theme::Text, TextAlign::Center, true),
             "pairmobile_howto_title");
    Theme::Place(howTo, "PhoneNearGlass", { 0, 400 }, { 150, 100 })
        .AddComponent<platform::Image>("pairing/phone-near-glass");
    AddStep(howTo, 1, "pairmobile_howto_step1",
            "Make sure the Kelvo game is running on the glass: open it from the glass's menu.", 262);
    AddStep(howTo, 2, "pairmobile_howto_step2",
            "Keep this phone within an arm's length of the glass, with nothing in between.", 80);
    AddStep(howTo, 3, "pairmobile_howto_step3", "Check that Bluetooth is switched on in this phone's settings.", -102);
    AddStep(howTo, 4, "pairmobile_howto_step4",
            "Still nothing? Close the Kelvo game on the glass and open it again. This phone keeps looking.", -290);

    // The controller; its fields are the widgets above and below.
    auto& server = root.AddComponent<IntegratedBluetoothServer>();
    const platform::Ref<IntegratedBluetoothServer> self = server.GetRef<IntegratedBluetoothServer>();

    platform::Button& connect =
        Bind(Localize(Theme::PrimaryButton(searching, "connectButton",
                                           LocalizationManager::Localized("pairmobile_connect_button", "CONNECT"), { 0, -190 },
                                           { 640, 150 }),
                      "pairmobile_connect_button"),
             "HandleConnectButton", [self] {
                 if (auto* s = self.Get())
                     s->HandleConnectButton();
             });
    Bind(Localize(Theme::PrimaryButton(howTo, "ExitBluetoothHowToScreen",
                                       LocalizationManager::Localized("pairmobile_howto_close_button", "KEEP SEARCHING"),
                                       { 0, -480 }, { 640, 130 }),
                  "pairmobile_howto_close_button"),
         "ExitBluetoothHowToScreen", [self] {
             if (auto* s = self.Get())
                 s->ExitBluetoothHowToScreen();
         });
    platform::Button& quit =
        Bind(Localize(Theme::SecondaryButton(root, "quitButton", LocalizationManager::Localized("pairmobile_quit_button", "BACK"),
                                             { 0, -800 }, { 480, 130 }),
                      "pairmobile_quit_button"),
             "LoadAppChooser", [] {
                 // Until the navigation actions are bound: back to the chooser.
                 platform::Screens::Load(Utils::V2CorvaneIntroScene);
             });
    // The back key does what the quit button does, while it may.
    engine.SetBackAction(root, [quitRef = quit.GetRef<platform::Button>()] {
        if (auto* button = quitRef.Get())
            button->Click();
    });
    platform::Label& debug = Theme::AddLabel(root, "debugMessage", "", { 0, -910 }, { 1040, 70 }, 28,
                                             Theme::TextMuted, TextAlign::Center);
    debug.Object().SetActive(false);

    server.readyText = status.Object().GetRef();
    server.connectButton = connect.Object().GetRef();
    server.busyImage = busy.GetRef();
    server.quitButton = quit.Object().GetRef();
    server.debugMessage = debug.Object().GetRef();
    server.suggestionScreen = howTo.GetRef();
    server.searchingScreen = searching.GetRef();
}

void BuildPairingLoader()
{
    // First, as on the pairing screen.
    AddSharedManagers();
    auto& engine = platform::Engine::Get();
    GameObject& root = engine.CreateObject(kPairingLoaderScreen);
    root.GetLayout().size = { 1080, 1920 };
    root.AddComponent<platform::Panel>(Theme::Background);
    GameObject& hud = Theme::Place(root, "HUD", {}, { 900, 600 });
    Theme::Place(hud, "Busy", { 0, 120 }, { 220, 220 }).AddComponent<platform::Image>("pairing/busy");
    Localize(Theme::AddLabel(hud, "Text", LocalizationManager::Localized("pairmobile_loading_text", "Getting ready to connect..."),
                             { 0, -90 }, { 860, 100 }, Theme::HeadingSize - 4, Theme::TextMuted, TextAlign::Center),
             "pairmobile_loading_text");
    hud.SetActive(false);
    auto& loader = root.AddComponent<LoaderScene>();
    loader.HUD = hud.GetRef();
}

} // namespace velquin
