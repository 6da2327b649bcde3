/*
 * Keeps a single link object alive across screen changes and uses it to bring up the classic link,
 * open the game screen and offer a debug menu. The first object to awake becomes the instance;
 * later copies are destroyed and their Update and OnGUI do nothing. A connect request runs a
 * routine that restarts the adapter if needed and leaves a timer to end a fruitless pairing.
 * Independently of that routine, Update polls the connection and changes the screen. The static
 * mailbox is written both by Messaging and by the debug menu.
 */
#include "link/ParentAppMessageHandler.h"

#include "foundation/GlobalVariables.h"
#include "foundation/Shared.h"
#include "foundation/Utils.h"
#include "link/Bluetooth.h"
#include "link/BluetoothEventListener.h"
#include "link/Messaging.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ImmediateGui.h"
#include "platform/engine/StaticReset.h"

namespace velquin {

std::string ParentAppMessageHandler::ParentAppResult { Shared::Result };
std::string ParentAppMessageHandler::HeartRate;
platform::Ref<ParentAppMessageHandler> ParentAppMessageHandler::instance;
bool ParentAppMessageHandler::m_bLocalTraceFlag { true };

namespace {
platform::StaticReset s_mailboxReset([] {
    ParentAppMessageHandler::ParentAppResult = Shared::Result;
    ParentAppMessageHandler::HeartRate.clear();
    ParentAppMessageHandler::instance = {};
});

/// A pairing that has not produced a connection this long after a connect routine is stopped.
constexpr double CANCEL_PAIRING_SECS = 300.0;
/// Delay between opening the game screen and telling the glass.
constexpr double REPORT_CONNECTED_SECS = 1.0;
} // namespace

// If an instance already lives, the object returned here is a duplicate that its own Awake has
// marked for destruction.
platform::GameObject& ParentAppMessageHandler::CreateLinkObject()
{
    auto& object = platform::Engine::Get().CreateObject("ParentAppMessageHandler");
    object.AddComponent<ParentAppMessageHandler>();
    object.AddComponent<BluetoothEventListener>();
    return object;
}

void ParentAppMessageHandler::Awake()
{
    // A duplicate must leave before the lines below, or it would take over the instance and be
    // made persistent. Once the first object has gone, the handle is empty and a new object can
    // take its place.
    if (instance && instance.Get() != this) {
        platform::Engine::Get().Destroy(Object());
        return;
    }
    instance = GetRef<ParentAppMessageHandler>();
    platform::Engine::Get().MarkPersistent(Object());
    platform::ImmediateGui::Register(*this);
}

void ParentAppMessageHandler::ConnectToBluetoothAsynch()
{
    // The routine holds this flag through all its waits. Without it, a second request could stop
    // the link or switch the adapter off halfway through the first.
    if (connectingToBluetooth)
        return;
    StartRoutine("ConnectToBluetooth", ConnectToBluetooth());
}

platform::Routine ParentAppMessageHandler::ConnectToBluetooth()
{
    Shared::OptionalTrace(m_bLocalTraceFlag, "> PAMH.ConnectToBluetooth()");
    connectingToBluetooth = true;
    Bluetooth& bluetooth = Bluetooth::Instance();
    // Read before Stop(), which may end the connection and so change the answer.
    const bool bPreviouslyConnected = bluetooth.IsConnected();
    bluetooth.Stop();
    Shared::OptionalTrace(m_bLocalTraceFlag, "Bluetooth stopping.");
    co_await platform::Seconds(0.25);

    // The adapter is switched off and on again only when no glass was connected at the start.
    if (bluetooth.IsEnabled()) {
        Shared::OptionalTrace(m_bLocalTraceFlag, "Bluetooth already enabled.");
        if (!bPreviouslyConnected) {
            bluetooth.DisableBluetooth();
            co_await platform::NextFrame();
            co_await platform::Seconds(0.25);
            Shared::OptionalTrace(m_bLocalTraceFlag, "Bluetooth disabling.");
        }
    }
    if (!bluetooth.IsEnabled()) {
        Shared::OptionalTrace(m_bLocalTraceFlag, "Enabling bluetooth.");
        bluetooth.EnableBluetooth();
        co_await platform::NextFrame();
    }
    if (Shared::RunningAndroid()) {
        // Asks again after a frame and half a second until the adapter reports that it is on.
        // Elsewhere the routine goes on after one request and one frame. Further connect requests
        // are ignored meanwhile, because connectingToBluetooth is still set.
        while (!bluetooth.IsEnabled()) {
            bluetooth.EnableBluetooth();
            co_await platform::NextFrame();
            co_await platform::Seconds(0.5);
        }
    }
    bluetooth.Discoverable();
    co_await platform::NextFrame();

    Shared::OptionalTrace(m_bLocalTraceFlag, "Bluetooth discoverable.");
    // The 300 seconds count from here, after the waits above, not from the button press. A
    // connection doesn't cancel the timer; CancelingPairing looks at the link when it fires.
    Invoke("CancelPairingAsynch", CANCEL_PAIRING_SECS, [this] { CancelPairingAsynch(); });
    connectingToBluetooth = false;
    Shared::OptionalTrace(m_bLocalTraceFlag, "< PAMH.ConnectToBluetooth()");
}

void ParentAppMessageHandler::CancelPairingAsynch() { StartRoutine("CancelingPairing", CancelingPairing()); }

platform::Routine ParentAppMessageHandler::CancelingPairing()
{
    Bluetooth& bluetooth = Bluetooth::Instance();
    // A glass that connected at second 299 is left alone; only a link still without one is
    // stopped.
    if (bluetooth.IsConnected())
        co_return;
    bluetooth.Stop();
    Shared::OptionalTrace(m_bLocalTraceFlag, "Bluetooth stopping.");
    co_await platform::Seconds(0.5);
}

void ParentAppMessageHandler::ReportConnected() { Messaging::SendBluetoothMessage(Shared::MobileConnected); }

void ParentAppMessageHandler::ToggleDebugMode() { debugMode = !debugMode; }

void ParentAppMessageHandler::OnGUI()
{
    using platform::GuiRect;
    using platform::ImmediateGui;
    if (!debugMode || instance.Get() != this)
        return;
    ImmediateGui::SetFontSize(fontSize);
    // Ten equal rows fill the screen: at a height of 1920 each is 192 high and row 3 starts at
    // 576. The integer division may leave a few pixels at the bottom.
    const int nRow = ImmediateGui::ScreenHeight() / 10;
    const auto row = [&](int n) {
        return GuiRect { 0, static_cast<float>(n * nRow), static_cast<float>(ImmediateGui::ScreenWidth()),
                         static_cast<float>(nRow) };
    };
    if (Shared::RunningOnGoogleGlass1()) {
        ImmediateGui::TextField(row(9), ParentAppResult);
        ParentAppResult = Shared::IsGlass;
        return;
    }
    if (!showMenu) {
        // Collapsed, it is a tab in the top right corner, not a bar over the game's quit button
        // and clock; its text is made smaller until it fits.
        const float width = static_cast<float>(ImmediateGui::ScreenWidth()) / 3;
        // The 28 is the room kept free beside the caption. On a screen 1080 wide the tab is 360,
        // so the text must fit in 332. The first pass sets fontSize again, later ones go down by
        // one, and 9 is the smallest size tried.
        for (int size = fontSize; size > 8 && ImmediateGui::TextWidth(Shared::MoreButtons) > width - 28; --size)
            ImmediateGui::SetFontSize(size);
        const GuiRect tab { static_cast<float>(ImmediateGui::ScreenWidth()) - width, 0, width,
                            static_cast<float>(nRow) * 0.65f };
        if (ImmediateGui::Button(tab, Shared::MoreButtons)) {
            ParentAppResult = Shared::MoreButtons;
            showMenu = true;
        }
        return;
    }
    if (ImmediateGui::Button(row(0), Shared::MenuHid)) {
        ParentAppResult = Shared::MenuHid;
        showMenu = false;
        return;
    }
    // Rows 1 to 7: each puts the text the glass would send into the mailbox; the two link rows
    // also say whether the glass is connected.
    struct Row {
        const char* text;
        int connected; ///< the glass is then connected (1) or not (0); -1: unchanged
    };
    static constexpr Row kRows[] = {
        { Shared::FaceDetected, -1 },
        { Shared::FaceLost, -1 },
        { Shared::EmotionConfirmed, -1 },
        { Shared::CorrectAnswer, -1 },
        { Shared::IncorrectAnswer, -1 },
        { Shared::BluetoothLost, 0 },
        { Shared::BluetoothReconnected, 1 },
    };
    // Row 0 belongs to the hide button. The counter advances inside the button test, so each entry
    // moves down one row whether or not it is pressed.
    int n = 1;
    for (const auto& r : kRows) {
        if (!ImmediateGui::Button(row(n++), r.text))
            continue;
        ParentAppResult = r.text;
        if (r.connected >= 0)
            GlobalVariables::deviceConnected = r.connected == 1;
    }
}

void ParentAppMessageHandler::Update()
{
    if (instance.Get() != this) // a copy waiting to be destroyed
        return;
    // Checked on every update, so a connected glass leads to the game screen from whichever other
    // screen is active, not just from the pairing screen.
    if (Messaging::ServerConnectedToClient() && platform::Screens::ActiveName() != Utils::KvGameScene) {
        // Scheduled on this persistent object, so it survives the screen change.
        Invoke("ReportConnected", REPORT_CONNECTED_SECS, [this] { ReportConnected(); });
        platform::Screens::Load(Utils::KvGameScene);
    }
}

const char* ParentAppMessageHandler::MessageText(Message message)
{
    // There is no default label, so a compiler can warn when a new enumerator is not handled.
    // OTHER and values outside the enumeration reach the final return.
    switch (message) {
    case Message::MAKE_A_FACE:
        return Shared::MakeFaceScreen;
    case Message::FACE_DETECTED:
        return Shared::FaceDetected;
    case Message::TARGET_EMOTION_CONFIRMED:
        return Shared::EmotionConfirmed;
    case Message::FACE_LOST:
        return Shared::FaceLost;
    case Message::CHILD_CORRECT:
        return Shared::CorrectAnswer;
    case Message::CHILD_INCORRECT:
        return Shared::IncorrectAnswer;
    case Message::BT_CONNECTION_LOST:
        return Shared::BluetoothLost;
    case Message::BT_RECONNECTED:
        return Shared::BluetoothReconnected;
    case Message::OTHER:
        break;
    }
    return Shared::Other;
}

} // namespace velquin
