// GameManager: watching the link to the glass while a game runs: the periodic check, the
// link-lost panel with its pairing wait, and making the phone discoverable again.
#include "foundation/GlobalVariables.h"
#include "foundation/Shared.h"
#include "game/GameManager.h"
#include "link/Bluetooth.h"
#include "link/Messaging.h"

namespace velquin {

namespace {

constexpr const char* kConnectionLost = "Oops Connection Lost!";

void SetPairingButton(const platform::ObjectRef& pairingButtonObject, const std::string& label, bool interactable)
{
    if (!pairingButtonObject)
        return;
    if (auto* text = pairingButtonObject->GetComponentInChildren<platform::Label>())
        text->SetText(label);
    if (auto* button = pairingButtonObject->GetComponent<platform::Button>())
        button->interactable = interactable;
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
    if (bluetoothLostObject)
        bluetoothLostObject->SetActive(true);
    if (connectionLostText)
        connectionLostText->SetText(kConnectionLost);
    SetPairingButton(pairingButtonObject, "Tap to Pair", true);
    if (reconnectButton)
        reconnectButton->SetActive(false);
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
        connectionLostText->SetText("Waiting....");
    SetPairingButton(pairingButtonObject, "Pairing", false);
    co_await platform::Seconds(10.0);
    if (connectionLostText)
        connectionLostText->SetText(kConnectionLost);
    SetPairingButton(pairingButtonObject, "Tap to Pair!", true);
}

void GameManager::Reconnect()
{
    StopRoutine("WaitForReconnection");
    SetPairingButton(pairingButtonObject, "", false);
    if (connectionLostText)
        connectionLostText->SetText("Connected!");
    if (reconnectButton)
        reconnectButton->SetActive(true);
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
