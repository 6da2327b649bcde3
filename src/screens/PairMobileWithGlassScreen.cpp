// The pairing screen "PairMobileWithGlass": a picture of the glass, the searching panel (status
// line, what to do, connect button or busy image), the how-to panel that replaces it when the
// glass takes long, the quit button and the debug overlay; then the controller and its fields;
// then the buttons' bindings. Also the short loading screen "PairingLoader" that leads here.
#include "screens/PairMobileWithGlassScreen.h"

#include "foundation/Utils.h"
#include "link/IntegratedBluetoothServer.h"
#include "link/LoaderScene.h"
#include "link/ParentAppMessageHandler.h"
#include "platform/engine/Engine.h"
#include "screens/LockMark.h"
#include "screens/ScreenKit.h"
#include "screens/SharedManagers.h"
#include "screens/Theme.h"

namespace velquin {

namespace {

using kit::Call;
using kit::Weight;
using platform::GameObject;
using platform::TextAlign;

/// One numbered step of the how-to panel.
void AddStep(GameObject& parent, int number, const std::string& key, const std::string& text, float y)
{
    GameObject& row = kit::Place(parent, { "Step" + std::to_string(number), { 0, y }, { 880, 170 } });
    // The round badge grows with its figure.
    const float side = 72 * kit::TextScale();
    GameObject& badge = kit::AddPanel(
        row, { .name = "Number", .at = { -436 + side / 2, 40 }, .size = { side, side }, .colour = Theme::Primary, .radius = side / 2 });
    kit::AddLabel(badge, { .name = "Text",
                           .text = std::to_string(number),
                           .size = { side, side },
                           .colour = Theme::OnPrimary,
                           .weight = Weight::Bold });
    // A size smaller than the body's, and shrinking where a language needs more: the four steps
    // keep clear space between them in every language.
    const float textLeft = -436 + side + 24, textRight = 440;
    kit::AddLabel(row, { .name = "Text", .text = text, .key = key, .at = { (textLeft + textRight) / 2, 0 }, .size = { textRight - textLeft, 170 }, .fontSize = 36, .align = TextAlign::Left, .fit = kit::TextFit::Shrink });
}

/// The searching panel: status line, what to do, and the connect button or the busy image.
void AddSearchingPanel(GameObject& root, IntegratedBluetoothServer& server)
{
    GameObject& searching = kit::AddCard(root, { .name = "searchingScreen", .at = { 0, -20 }, .size = { 960, 820 } });
    // Empty until the first frame shows the status (a script waiting for READY then finds the
    // connect button live).
    platform::Label& status = kit::AddLabel(searching, { .name = "readyText",
                                                         .at = { 0, 300 },
                                                         .size = { 880, 120 },
                                                         .fontSize = 84,
                                                         .colour = Theme::Primary,
                                                         .weight = Weight::Bold,
                                                         .fit = kit::TextFit::Shrink }); // a radio problem is longer
    kit::AddLabel(searching, { .name = "Instructions",
                               .text = "Put the glass on the child and switch on the Kelvo game. Then press "
                                       "Connect and keep this phone close to the glass.",
                               .key = "pairmobile_instructions_text",
                               .at = { 0, 90 },
                               .size = { 840, 300 },
                               .colour = Theme::TextMuted });
    GameObject& busy = kit::AddImage(searching, { .name = "busyImage", .sprite = "pairing/busy", .at = { 0, -190 }, .size = { 220, 220 } })
                           .Object();
    platform::Button& connect =
        kit::AddButton(searching, { .name = "connectButton",
                                    .text = "Connect",
                                    .key = "pairmobile_connect_button",
                                    .at = { 0, -190 },
                                    .size = { 640, 150 },
                                    .onClick = { Call("HandleConnectButton", server, &IntegratedBluetoothServer::HandleConnectButton) } });
    server.readyText = status.Object().GetRef();
    server.connectButton = connect.Object().GetRef();
    server.busyImage = busy.GetRef();
    server.searchingScreen = searching.GetRef();
}

/// The how-to panel, shown in place of the searching panel when the glass takes long.
void AddHowToPanel(GameObject& root, IntegratedBluetoothServer& server)
{
    GameObject& howTo = kit::AddCard(root, { .name = "suggestionScreen", .at = { 0, -140 }, .size = { 980, 1120 } });
    kit::AddLabel(howTo, { .name = "Title",
                           .text = "Still looking for the glass",
                           .key = "pairmobile_howto_title",
                           .at = { 0, 505 },
                           .size = { 900, 112 }, // two lines, a little smaller, below the card's edge
                           .fontSize = Theme::HeadingSize,
                           .weight = Weight::Bold,
                           .fit = kit::TextFit::Shrink });
    kit::AddImage(howTo, { .name = "PhoneNearGlass", .sprite = "pairing/phone-near-glass", .at = { 0, 410 }, .size = { 150, 100 } });
    AddStep(howTo, 1, "pairmobile_howto_step1",
            "Make sure the Kelvo game is running on the glass: open it from the glass's menu.", 265);
    AddStep(howTo, 2, "pairmobile_howto_step2",
            "Keep this phone within an arm's length of the glass, with nothing in between.", 80);
    AddStep(howTo, 3, "pairmobile_howto_step3", "Check that Bluetooth is switched on in this phone's settings.", -105);
    AddStep(howTo, 4, "pairmobile_howto_step4",
            "Still nothing? Close the Kelvo game on the glass and open it again. This phone keeps looking.", -290);
    kit::AddButton(howTo, { .name = "ExitBluetoothHowToScreen",
                            .text = "Keep searching",
                            .key = "pairmobile_howto_close_button",
                            .at = { 0, -480 },
                            .size = { 640, kit::kTouchTarget },
                            .onClick = { Call("ExitBluetoothHowToScreen", server,
                                              &IntegratedBluetoothServer::ExitBluetoothHowToScreen) } });
    server.suggestionScreen = howTo.GetRef();
}

void LoadAppChooser()
{
    platform::Screens::Load(Utils::V2CorvaneIntroScene);
}

/// The way back, the back key and the debug line.
void AddControls(GameObject& root, IntegratedBluetoothServer& server)
{
    // Until the navigation actions are bound: back to the chooser.
    platform::Button& quit = kit::AddButton(root, { .name = "quitButton",
                                                    .text = "Back",
                                                    .key = "pairmobile_quit_button",
                                                    .at = { 0, -835 },
                                                    .size = { 480, kit::kTouchTarget },
                                                    .style = kit::ButtonStyle::Outlined,
                                                    .onClick = { Call("LoadAppChooser", LoadAppChooser) },
                                                    .anchor = kit::Anchor::Bottom });
    // Locked while the glass connects: its padlock says so without the greys, on its shoulder,
    // clear of a caption the larger text widens.
    kit::AddLockMark(quit, { 218, 42 }, 52, kit::LockPlace::Shoulder);
    // The back key does what the quit button does, while it may.
    kit::BindBack(root, Call("quitButton", quit, &platform::Button::Click));
    platform::Label& debug = kit::AddLabel(root, { .name = "debugMessage",
                                                   .at = { 0, -910 },
                                                   .size = { 1040, 70 },
                                                   .fontSize = 28,
                                                   .colour = Theme::TextMuted,
                                                   .anchor = kit::Anchor::Bottom });
    debug.Object().SetActive(false);
    server.quitButton = quit.Object().GetRef();
    server.debugMessage = debug.Object().GetRef();
}

} // namespace

void BuildPairMobileWithGlass()
{
    // First, so that the labels below find the texts.
    AddSharedManagers();
    // The link's persistent handler: brings the classic link up and opens the game screen once
    // a glass is connected (a later copy removes itself).
    ParentAppMessageHandler::CreateLinkObject();

    GameObject& root = kit::AddScreen(Utils::ParentPairingScene);
    kit::AddLabel(root, { .name = "Title",
                          .text = "Connect the Kelvo glass",
                          .key = "pairmobile_title_text",
                          .at = { 0, 820 },
                          .size = { 960, 160 }, // two lines
                          .fontSize = Theme::TitleSize,
                          .weight = Weight::Bold,
                          .anchor = kit::Anchor::Top });
    kit::AddImage(root, { .name = "GlassPicture", .sprite = "pairing/glass", .at = { 0, 570 }, .size = { 640, 320 }, .anchor = kit::Anchor::Top });
    // The controller; its fields are the widgets of the panels.
    auto& server = root.AddComponent<IntegratedBluetoothServer>();
    AddSearchingPanel(root, server);
    AddHowToPanel(root, server);
    AddControls(root, server);
}

void BuildPairingLoader()
{
    // First, as on the pairing screen.
    AddSharedManagers();
    GameObject& root = kit::AddScreen(kPairingLoaderScreen);
    GameObject& hud = kit::Place(root, { "HUD", {}, { 900, 600 } });
    kit::AddImage(hud, { .name = "Busy", .sprite = "pairing/busy", .at = { 0, 120 }, .size = { 220, 220 } });
    kit::AddLabel(hud, { .name = "Text",
                         .text = "Getting ready to connect...",
                         .key = "pairmobile_loading_text",
                         .at = { 0, -90 },
                         .size = { 860, 100 },
                         .fontSize = Theme::HeadingSize - 4,
                         .colour = Theme::TextMuted });
    hud.SetActive(false);
    auto& loader = root.AddComponent<LoaderScene>();
    loader.HUD = hud.GetRef();
}

} // namespace velquin
