// The pairing screen "PairMobileWithGlass": a picture of the glass, the searching panel (status
// line, what to do, connect button or busy image), the how-to panel that replaces it when the
// glass takes long, the quit button and the debug overlay; then the controller and its fields;
// then the buttons' bindings. Also the short loading screen "PairingLoader" that leads here.
#include "screens/PairMobileWithGlassScreen.h"

#include "foundation/Utils.h"
#include "link/IntegratedBluetoothServer.h"
#include "link/LoaderScene.h"
#include "link/ParentAppMessageHandler.h"
#include "platform/Engine.h"
#include "platform/Widgets.h"
#include "screens/PairingTexts.h"

namespace velquin {

namespace {

using platform::Color;
using platform::GameObject;

// A calm palette: a pale blue page, white cards, one blue for what the adult acts on.
constexpr Color kPage = Color::Rgb(240, 245, 250);
constexpr Color kCard = Color::Rgb(255, 255, 255);
constexpr Color kInk = Color::Rgb(38, 50, 56);
constexpr Color kSoftInk = Color::Rgb(84, 110, 122);
constexpr Color kAccent = Color::Rgb(30, 136, 229);
constexpr Color kOnAccent = Color::Rgb(255, 255, 255);
constexpr Color kLine = Color::Rgb(207, 216, 220);

GameObject& Place(GameObject& object, float x, float y, float w, float h)
{
    object.GetLayout().position = { x, y };
    object.GetLayout().size = { w, h };
    return object;
}

platform::Label& AddLabel(GameObject& parent, const std::string& name, const std::string& text, float x, float y,
                          float w, float h, float fontSize, Color color = kInk, bool bold = false,
                          platform::TextAlign align = platform::TextAlign::Center)
{
    GameObject& object = Place(parent.CreateChild(name), x, y, w, h);
    auto& label = object.AddComponent<platform::Label>(text, fontSize);
    label.color = color;
    label.bold = bold;
    label.align = align;
    return label;
}

/// A rounded button with a centred label; `action` is its one click action, named `handler`.
platform::Button& AddButton(GameObject& parent, const std::string& name, const std::string& text, float x, float y,
                            float w, float h, bool primary, const std::string& handler, std::function<void()> action)
{
    GameObject& object = Place(parent.CreateChild(name), x, y, w, h);
    auto& panel = object.AddComponent<platform::Panel>(primary ? kAccent : kCard, h / 2);
    if (!primary) {
        panel.border = kAccent;
        panel.borderWidth = 4;
    }
    auto& button = object.AddComponent<platform::Button>();
    button.onClick.Add(handler, std::move(action));
    AddLabel(object, "Text", text, 0, 0, w - 40, h, 50, primary ? kOnAccent : kAccent, true);
    return button;
}

/// One numbered step of the how-to panel.
void AddStep(GameObject& parent, int number, const std::string& text, float y)
{
    GameObject& row = Place(parent.CreateChild("Step" + std::to_string(number)), 0, y, 860, 150);
    GameObject& badge = Place(row.CreateChild("Number"), -380, 20, 76, 76);
    badge.AddComponent<platform::Panel>(kAccent, 38);
    AddLabel(badge, "Text", std::to_string(number), 0, 0, 76, 76, 42, kOnAccent, true);
    AddLabel(row, "Text", text, 60, 0, 720, 150, 38, kInk, false, platform::TextAlign::Left);
}

void BuildPairMobileWithGlass()
{
    auto& engine = platform::Engine::Get();
    // The link's persistent handler: brings the classic link up and opens the game screen once
    // a glass is connected (a later copy removes itself).
    ParentAppMessageHandler::CreateLinkObject();

    GameObject& root = Place(engine.CreateObject(Utils::ParentPairingScene), 0, 0, 1080, 1920);
    root.AddComponent<platform::Panel>(kPage);

    AddLabel(root, "Title", PairingTexts::Get("pairmobile_title_text", "Connect the Kelvo glass"), 0, 800, 960, 110,
             66, kInk, true);
    GameObject& picture = Place(root.CreateChild("GlassPicture"), 0, 560, 640, 320);
    picture.AddComponent<platform::Image>("pairing/glass.svg");

    // The searching panel: status line, what to do, and the connect button or the busy image.
    GameObject& searching = Place(root.CreateChild("searchingScreen"), 0, -20, 960, 820);
    searching.AddComponent<platform::Panel>(kCard, 40).border = kLine;
    searching.GetComponent<platform::Panel>()->borderWidth = 2;
    platform::Label& status = AddLabel(searching, "readyText", PairingTexts::Get("pairmobile_ready_text", "READY"), 0,
                                       300, 880, 120, 84, kAccent, true);
    AddLabel(searching, "Instructions",
             PairingTexts::Get("pairmobile_instructions_text",
                               "Put the glass on the child and switch on the Kelvo game. Then press Connect and "
                               "keep this phone close to the glass."),
             0, 110, 860, 240, 42, kSoftInk);
    GameObject& busy = Place(searching.CreateChild("busyImage"), 0, -190, 220, 220);
    busy.AddComponent<platform::Image>("pairing/busy.svg");
    AddLabel(searching, "SearchingHint",
             PairingTexts::Get("pairmobile_searching_hint", "Looking for the glass. This can take a little while."),
             0, -350, 860, 80, 34, kSoftInk);

    // The how-to panel, shown in place of the searching panel when the glass takes long.
    GameObject& howTo = Place(root.CreateChild("suggestionScreen"), 0, -60, 980, 1160);
    howTo.AddComponent<platform::Panel>(kCard, 40).border = kLine;
    howTo.GetComponent<platform::Panel>()->borderWidth = 2;
    AddLabel(howTo, "Title", PairingTexts::Get("pairmobile_howto_title", "Still looking for the glass"), 0, 480, 900,
             100, 56, kInk, true);
    GameObject& howToPicture = Place(howTo.CreateChild("PhoneNearGlass"), 0, 350, 200, 140);
    howToPicture.AddComponent<platform::Image>("pairing/phone-near-glass.svg");
    AddStep(howTo, 1,
            PairingTexts::Get("pairmobile_howto_step1",
                              "Make sure the Kelvo game is running on the glass: open it from the glass's menu."),
            190);
    AddStep(howTo, 2,
            PairingTexts::Get("pairmobile_howto_step2",
                              "Keep this phone within an arm's length of the glass, with nothing in between."),
            30);
    AddStep(howTo, 3,
            PairingTexts::Get("pairmobile_howto_step3",
                              "Check that Bluetooth is switched on in this phone's settings."),
            -130);
    AddStep(howTo, 4,
            PairingTexts::Get("pairmobile_howto_step4",
                              "Still nothing? Close the Kelvo game on the glass and open it again. This phone "
                              "keeps looking."),
            -290);

    // The controller; its fields are the widgets above.
    auto& server = root.AddComponent<IntegratedBluetoothServer>();
    const platform::Ref<IntegratedBluetoothServer> self = server.GetRef<IntegratedBluetoothServer>();

    platform::Button& connect =
        AddButton(searching, "connectButton", PairingTexts::Get("pairmobile_connect_button", "CONNECT"), 0, -190, 640,
                  150, true, "HandleConnectButton", [self] {
                      if (auto* s = self.Get())
                          s->HandleConnectButton();
                  });
    AddButton(howTo, "ExitBluetoothHowToScreen",
              PairingTexts::Get("pairmobile_howto_close_button", "KEEP SEARCHING"), 0, -470, 640, 140, true,
              "ExitBluetoothHowToScreen", [self] {
                  if (auto* s = self.Get())
                      s->ExitBluetoothHowToScreen();
              });
    platform::Button& quit = AddButton(root, "quitButton", PairingTexts::Get("pairmobile_quit_button", "BACK"), 0,
                                       -800, 480, 120, false, "LoadAppChooser", [] {
                                           // Until the navigation actions are bound: back to the chooser.
                                           platform::Screens::Load(Utils::V2CorvaneIntroScene);
                                       });
    platform::Label& debug = AddLabel(root, "debugMessage", "", 0, -910, 1040, 70, 28, kSoftInk);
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
    auto& engine = platform::Engine::Get();
    GameObject& root = Place(engine.CreateObject(kPairingLoaderScreen), 0, 0, 1080, 1920);
    root.AddComponent<platform::Panel>(kPage);
    GameObject& hud = Place(root.CreateChild("HUD"), 0, 0, 900, 600);
    GameObject& busy = Place(hud.CreateChild("Busy"), 0, 120, 220, 220);
    busy.AddComponent<platform::Image>("pairing/busy.svg");
    AddLabel(hud, "Text", PairingTexts::Get("pairmobile_loading_text", "Getting ready to connect..."), 0, -90, 860,
             100, 50, kSoftInk);
    hud.SetActive(false);
    auto& loader = root.AddComponent<LoaderScene>();
    loader.HUD = hud.GetRef();
}

const platform::ScreenRegistration s_pairing(Utils::ParentPairingScene, BuildPairMobileWithGlass);
const platform::ScreenRegistration s_loader(kPairingLoaderScreen, BuildPairingLoader);

} // namespace

} // namespace velquin
