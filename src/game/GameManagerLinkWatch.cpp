// GameManager: watching the link to the glass while a game runs: the periodic check, the
// link-lost panel with its pairing wait, and making the phone discoverable again.
#include "foundation/GlobalVariables.h"
#include "foundation/Shared.h"
#include "game/GameManager.h"
#include "game/GameTimer.h"
#include "link/Bluetooth.h"
#include "link/BtAdvertise.h"
#include "link/Messaging.h"
#include "localization/LocalizationManager.h"

namespace velquin {

namespace {

// The panel's texts, each with its key in the localized text store.
std::string ConnectionLost() { return LocalizationManager::Localized("game_link_lost_title", "Oops Connection Lost!"); }
std::string TapToPair() { return LocalizationManager::Localized("game_link_tap_to_pair", "Tap to Pair"); }
std::string TapToPairAgain() { return LocalizationManager::Localized("game_link_tap_to_pair_again", "Tap to Pair!"); }
std::string Waiting() { return LocalizationManager::Localized("game_link_waiting", "Waiting...."); }
std::string Pairing() { return LocalizationManager::Localized("game_link_pairing", "Pairing"); }
std::string Connected() { return LocalizationManager::Localized("game_link_connected", "Connected!"); }

void SetPairingButton(const platform::ObjectRef& pairingButtonObject, const std::string& label, bool interactable)
{
    if (!pairingButtonObject)
        return;
    if (auto* text = pairingButtonObject->GetComponentInChildren<platform::Label>())
        text->SetText(label);
    if (auto* button = pairingButtonObject->GetComponent<platform::Button>())
        button->interactable = interactable;
}

bool Shown(const platform::ObjectRef& object) { return object && object->ActiveInHierarchy(); }

void SetShown(const platform::ObjectRef& object, bool shown)
{
    if (object)
        object->SetActive(shown);
}

} // namespace

void GameManager::CheckDeviceConnected()
{
    if (Messaging::ServerConnectedToClient()) {
        GlobalVariables::deviceConnected = true;
        return;
    }
    GlobalVariables::deviceConnected = false;
    CancelInvoke("CheckDeviceConnected");
}

void GameManager::LinkWatchStep()
{
    // A glass that is gone cannot say so: what the transport reports goes into the mailbox as
    // the glass's own event would, once the game has started and until it ends.
    const bool bUp = Messaging::ServerConnectedToClient();
    const bool bWasUp = m_bLinkUp;
    m_bLinkUp = bUp;
    // A finished game is not watched, unless Play again waits for the glass to come back.
    if (bUp == bWasUp || (m_bGameOver && !m_bRestartWhenBack) || !GlobalVariables::targetEmotionSet ||
        Shown(welcomeScreen))
        return;
    if (!bUp) {
        Shared::AlwaysTrace("GM.LinkWatch: the transport has no glass any more");
        ParentAppMessageHandler::ParentAppResult = Shared::BluetoothLost;
        return;
    }
    Shared::AlwaysTrace("GM.LinkWatch: the transport has the glass back");
    ParentAppMessageHandler::ParentAppResult = Shared::BluetoothReconnected;
    GlobalVariables::deviceConnected = true;
    if (!IsInvoking("CheckDeviceConnected"))
        InvokeRepeating("CheckDeviceConnected", 5.0, 5.0, [this] { CheckDeviceConnected(); });
}

void GameManager::LinkLostStep()
{
    const bool bLost =
        ParentAppMessageHandler::ParentAppResult == Shared::BluetoothLost || Simulated(Message::BT_CONNECTION_LOST);
    const bool bNewEvent = bLost && !m_bLinkLostHeld;
    m_bLinkLostHeld = bLost;
    if (!bLost)
        return;
    // The event stays in the mailbox while the link is down; once its panel shows, repeating the
    // step would undo the pairing wait the adult started from it.
    if (!bNewEvent && bluetoothLostObject && bluetoothLostObject->ActiveInHierarchy())
        return;
    ShowLinkLostPanel();
}

void GameManager::ShowLinkLostPanel()
{
    StopRoutine("WaitForReconnection");
    if (bluetoothLostObject)
        bluetoothLostObject->SetActive(true);
    if (connectionLostText)
        connectionLostText->SetText(ConnectionLost());
    SetPairingButton(pairingButtonObject, TapToPair(), true);
    if (reconnectButton)
        reconnectButton->SetActive(false);
    // The link listens for the glass again by itself: the panel says so, where a screen has the
    // line for it, instead of offering a pairing button that only waits.
    SetShown(reconnectingObject, true);
    SetShown(pairingButtonObject, !reconnectingObject);
    SetShown(linkLostHint, true);
    SetShown(linkBackHint, false);
    // Only the classic link can be made discoverable from here.
    SetShown(makeVisibleButton, !Messaging::ServerUsingBle());
    if (linkStateIcon)
        linkStateIcon->Choose(0);
    // The game waits for the glass: the clock does not run out while the child cannot play.
    if (GameTimer* timer = Timer(); timer && !timer->paused) {
        timer->PauseCountDown();
        m_bClockHeldByLink = true;
    }
}

void GameManager::LinkBackStep()
{
    if ((ParentAppMessageHandler::ParentAppResult == Shared::BluetoothReconnected ||
         Simulated(Message::BT_RECONNECTED)) &&
        bluetoothLostObject && bluetoothLostObject->ActiveInHierarchy())
        Reconnect();
}

void GameManager::ConnectedStep()
{
    if (GlobalVariables::deviceConnected)
        StopRoutine("ConnectToBluetooth");
}

void GameManager::ClickToPair() { StartRoutine("WaitForReconnection", WaitForReconnection()); }

platform::Routine GameManager::WaitForReconnection()
{
    if (connectionLostText)
        connectionLostText->SetText(Waiting());
    SetPairingButton(pairingButtonObject, Pairing(), false);
    co_await platform::Seconds(10.0);
    if (connectionLostText)
        connectionLostText->SetText(ConnectionLost());
    SetPairingButton(pairingButtonObject, TapToPairAgain(), true);
}

void GameManager::Reconnect()
{
    StopRoutine("WaitForReconnection");
    SetPairingButton(pairingButtonObject, "", false);
    if (connectionLostText)
        connectionLostText->SetText(Connected());
    if (reconnectButton)
        reconnectButton->SetActive(true);
    // Connected looks connected: no pairing button left empty, no hint about a missing glass.
    SetShown(pairingButtonObject, false);
    SetShown(reconnectingObject, false);
    SetShown(linkLostHint, false);
    SetShown(linkBackHint, true);
    SetShown(makeVisibleButton, false);
    if (linkStateIcon)
        linkStateIcon->Choose(1);
}

void GameManager::ContinueAfterReconnect()
{
    SetShown(bluetoothLostObject, false);
    if (m_bRestartWhenBack) {
        // Play again was asked for while the glass was away: the new game starts now.
        m_bClockHeldByLink = false;
        Consume(Shared::Other);
        Restart();
        return;
    }
    if (m_bClockHeldByLink) {
        m_bClockHeldByLink = false;
        if (GameTimer* timer = Timer())
            timer->ResumeCountDown();
    }
    // The glass that came back has lost the round it was playing: it hears the round again.
    if (!promptShown && GlobalVariables::targetEmotionSet && !GlobalVariables::emotionMessage.empty()) {
        Messaging::SendBluetoothMessage(GlobalVariables::emotionMessage);
        // A round asked for while the link was down opens now.
        if (!Shown(makeAFace) && !Shown(awaitingResponseObject))
            ParentAppMessageHandler::ParentAppResult = Shared::MakeFaceScreen;
    }
}

void GameManager::EndGameAfterLinkLost()
{
    StopRoutine("WaitForReconnection");
    SetShown(bluetoothLostObject, false);
    m_bClockHeldByLink = false;
    Consume(Shared::Other);
    if (m_bRestartWhenBack) {
        // Play again found no glass and the adult gives up waiting: the game's summary again.
        m_bRestartWhenBack = false;
        if (gameSummaryScreen)
            gameSummaryScreen->SetActive(true);
        SetGameStats();
        return;
    }
    ShowSummaryFor(GameEnd::LinkLost);
}

void GameManager::StopLink()
{
    Bluetooth::Instance().Stop();
    if (Messaging::ServerUsingBle()) {
        Messaging::ServerBleConnected = false;
        BtAdvertise::StopAdvertising();
    }
}

void GameManager::ClickToConnect() { StartRoutine("ConnectToBluetooth", ConnectToBluetooth()); }

platform::Routine GameManager::ConnectToBluetooth()
{
    Bluetooth::Instance().Stop();
    if (Bluetooth::Instance().IsEnabled()) {
        Bluetooth::Instance().Discoverable();
        co_await platform::Seconds(4.0);
        co_return;
    }
    co_await platform::Seconds(0.5);
    Bluetooth::Instance().EnableBluetooth();
    co_await platform::Seconds(0.5);
    Bluetooth::Instance().Discoverable();
    co_await platform::Seconds(4.0);
}

} // namespace velquin
