/*
 * Runs the pairing screen as a small state machine. Start and HandleConnectButton set
 * BtAdvertise::CurrentStatus; Update compares it with priorStaus and lets UpdateUI switch the
 * widgets to match. A connect press can also raise Messaging::IsReinitializing, which Update
 * consumes to start either the LE peripheral or the classic link. While waiting, Update counts the
 * time and finally swaps the searching screen for the suggestion screen. The glass's connect and
 * disconnect messages arrive through actions that can outlive the screen, so their handlers cope
 * with its absence.
 */
#include "link/IntegratedBluetoothServer.h"

#include <cmath>

#include "foundation/Shared.h"
#include "foundation/TextSource.h"
#include "foundation/Utils.h"
#include "link/Messaging.h"
#include "link/ParentAppMessageHandler.h"
#include "link/VersionManager.h"
#include "platform/app/App.h"
#include "platform/engine/Engine.h"
#include "platform/engine/StaticReset.h"
#include "platform/engine/Widgets.h"

namespace velquin {

platform::Ref<IntegratedBluetoothServer> IntegratedBluetoothServer::unique;
bool IntegratedBluetoothServer::USE_DEBUG_OVERLAY = false;
float IntegratedBluetoothServer::WaitSpeed = 60.0f;

namespace {

// The busy sign turns 60 degrees a second: 20 frames a second turn it 3 degrees each, smooth to
// the eye at a third of the work of 60.
constexpr double kBusySignPeriod = 0.05;

platform::StaticReset s_reset([] {
    IntegratedBluetoothServer::unique = {};
    IntegratedBluetoothServer::USE_DEBUG_OVERLAY = false;
    IntegratedBluetoothServer::WaitSpeed = 60.0f;
});

// An empty handle is ignored, so callers can pass a widget that is unset or already gone.
void SetShown(const platform::ObjectRef& object, bool shown)
{
    if (auto* target = object.Get())
        target->SetActive(shown);
}

} // namespace

void IntegratedBluetoothServer::ShowDebugMessage(const std::string& strMessage, bool bActive)
{
    // The BtAdvertise callbacks report here too, and may do so when no pairing screen exists; the
    // message is then dropped.
    IntegratedBluetoothServer* server = unique.Get();
    if (!server)
        return;
    SetShown(server->debugMessage, bActive && USE_DEBUG_OVERLAY);
    if (platform::App().debugBuild && USE_DEBUG_OVERLAY)
        platform::SetLabelText(server->debugMessage, strMessage);
}

void IntegratedBluetoothServer::Awake()
{
    // A later pairing screen takes over `unique` when it wakes, whereas the message actions
    // registered in Start stay with the first one.
    unique = GetRef<IntegratedBluetoothServer>();
    SetShown(busyImage, false);
    VersionManager::Initialize(Utils::ThisApp, Utils::ThisAppVersion);
    SetShown(suggestionScreen, false);
    SetSuggestionScreenTimeToShow();
}

namespace {
/// The whole-line actions of the first pairing screen, kept for the life of the process.
platform::Subscription s_kvConnected;
platform::Subscription s_kvDisconnected;
} // namespace

void IntegratedBluetoothServer::Start()
{
    Shared::OptionalTrace(m_bLocalTraceFlag,
                          "> IBS.Start() sets status " + BtAdvertise::StatusName(BtAdvertise::Status::TurnOnKv));
    // First registration wins: later pairing screens leave these bound to the first one, so
    // they hold it by a handle that turns empty when it goes. The actions outlive every pairing
    // screen (the game hears a departing glass through them), so the link keeps them.
    const SelfRef self = GetRef<IntegratedBluetoothServer>();
    // Copied by value because the action may run after this screen is gone, when the member can no
    // longer be read.
    const bool bTrace = m_bLocalTraceFlag;
    // The result is stored only if active. A later screen gets an inactive one, and assigning it
    // would overwrite the subscription that the first screen's action depends on.
    if (auto added = Messaging::AddMessageAction(Shared::KvConnected, [self, bTrace] { OnKvConnected(self, bTrace); });
        added.Active())
        s_kvConnected = std::move(added);
    if (auto added = Messaging::AddMessageAction(Shared::KvDisconnected, [self] { OnKvDisconnected(self); }); added.Active())
        s_kvDisconnected = std::move(added);
    BtAdvertise::CurrentStatus = BtAdvertise::Status::TurnOnKv;
    ShowDebugMessage("VER: " + platform::App().version, platform::App().debugBuild);
    Shared::OptionalTrace(m_bLocalTraceFlag, "< IBS.Start()");
}

void IntegratedBluetoothServer::Update()
{
    const float dt = static_cast<float>(platform::Engine::Get().DeltaTime());
    if (auto* image = busyImage.Get()) {
        // Clockwise: layout rotation counts counter-clockwise. Kept within one turn.
        float& rotation = image->GetLayout().rotation;
        // fmod keeps the sign, so a rotation counting down from zero stays above -360: at -359
        // with a speed of 60 and dt of 0.05, the sum is -362 and the result -2.
        rotation = std::fmod(rotation - WaitSpeed * dt, 360.0f);
        // Frames are requested only while the sign is really visible, so a hidden one does not
        // keep the screen redrawing.
        if (image->ActiveInHierarchy())
            platform::Engine::Get().RequestFrame(kBusySignPeriod);
    }
    // Showing the suggestion screen clears tryingToConnect, so it opens once per wait instead of
    // on each later frame.
    if (tryingToConnect) {
        timeTryingToConnect += dt;
        if (timeTryingToConnect > timeBeforePopup)
            ShowBluetoothHowToScreen();
    }
    // UpdateUI must come before ShowRadioProblem. It writes the plain status text and forgets the
    // shown problem, so a problem that still holds is written back over it in the same update.
    if (BtAdvertise::CurrentStatus != priorStaus)
        UpdateUI(BtAdvertise::CurrentStatus);
    ShowRadioProblem();
    if (Messaging::IsReinitializing) {
        // Lowered before the work starts, so a request raised during the restart is kept for the
        // next update instead of being wiped out.
        Messaging::IsReinitializing = false;
        if (Messaging::ServerUsingBle())
            ReInitializeCoreiOS();
        else
            ReInitializeCoreAndroid();
    }
}

void IntegratedBluetoothServer::UpdateUI(BtAdvertise::Status status)
{
    if (status != priorStaus) {
        Shared::OptionalTrace(true, "UpdateUI() CS: " + BtAdvertise::StatusName(status) + ", PS: " +
                                        BtAdvertise::StatusName(priorStaus) + " " + DisconnectedText());
    }
    switch (status) {
    // The timer is not zeroed here. The count starts from zero because the TurnOnKv case, which
    // comes before a connect press, has cleared it.
    case BtAdvertise::Status::WaitForKv:
        SetShown(connectButton, false);
        SetShown(busyImage, true);
        platform::SetLabelText(readyText, TextSource::Text("pairmobile_searching_text", "SEARCHING..."));
        tryingToConnect = true;
        break;
    case BtAdvertise::Status::TurnOnKv:
        SetShown(connectButton, true);
        SetShown(busyImage, false);
        platform::SetLabelText(readyText, TextSource::Text("pairmobile_ready_text", "READY"));
        timeTryingToConnect = 0;
        tryingToConnect = false;
        break;
    default:
        Shared::OptionalTrace(m_bLocalTraceFlag,
                              "IBS.UpdateUI() called with unknown Status value: " + BtAdvertise::StatusName(status));
        timeTryingToConnect = 0;
        tryingToConnect = false;
        break;
    }
    // Stored after the switch, since the trace at the top needs the old value. Without it, Update
    // would call UpdateUI on each frame.
    priorStaus = BtAdvertise::CurrentStatus;
    m_shownProblem = platform::RadioProblem::None; // the status line shows the status now
}

void IntegratedBluetoothServer::ShowRadioProblem()
{
    const platform::RadioProblem problem = platform::CurrentRadioProblem();
    // The label is written only when the problem changes, so other text put there, such as
    // "CONNECTING...", is not overwritten each frame. When a problem clears, the text for the
    // current status is restored below.
    if (problem == m_shownProblem)
        return;
    m_shownProblem = problem;
    if (problem != platform::RadioProblem::None) {
        platform::SetLabelText(readyText, TextSource::Text(platform::RadioProblemTextKey(problem),
                                                           platform::RadioProblemDefaultText(problem)));
        return;
    }
    if (BtAdvertise::CurrentStatus == BtAdvertise::Status::WaitForKv)
        platform::SetLabelText(readyText, TextSource::Text("pairmobile_searching_text", "SEARCHING..."));
    else if (BtAdvertise::CurrentStatus == BtAdvertise::Status::TurnOnKv)
        platform::SetLabelText(readyText, TextSource::Text("pairmobile_ready_text", "READY"));
}

void IntegratedBluetoothServer::HandleConnectButton()
{
    // The first accepted press moves the status to WaitForKv, so a second press before it returns
    // to TurnOnKv ends here and cannot ask for another restart.
    if (BtAdvertise::CurrentStatus != BtAdvertise::Status::TurnOnKv) {
        Shared::Warn("This should be called only when Status is TurnOnKv. Ignoring.");
        return;
    }
    // With a client already connected the link is left running and only the status moves on.
    // Otherwise the restart happens in the next Update, not inside the button's handler.
    if (!Messaging::ServerConnectedToClient())
        Messaging::IsReinitializing = true;
    BtAdvertise::CurrentStatus = BtAdvertise::Status::WaitForKv;
}

void IntegratedBluetoothServer::ExitBluetoothHowToScreen()
{
    SetShown(suggestionScreen, false);
    SetShown(searchingScreen, true);
    // The wait begins again in full: on iOS another 20 seconds must pass before the suggestions
    // return.
    timeTryingToConnect = 0;
    tryingToConnect = true;
}

void IntegratedBluetoothServer::ShowBluetoothHowToScreen()
{
    SetShown(suggestionScreen, true);
    SetShown(searchingScreen, false);
    tryingToConnect = false;
}

void IntegratedBluetoothServer::SetSuggestionScreenTimeToShow()
{
    // The values are in seconds, as Update adds frame times to compare with them. On other
    // platforms timeBeforePopup keeps the value it had.
    if (Shared::RunningiOS())
        timeBeforePopup = 20;
    else if (Shared::RunningAndroid())
        timeBeforePopup = 15;
}

void IntegratedBluetoothServer::ResetTimer()
{
    timeTryingToConnect = 0;
    tryingToConnect = false;
}

void IntegratedBluetoothServer::ReInitializeCoreiOS()
{
    Shared::OptionalTrace(m_bLocalTraceFlag, std::string("> ReInitializeCoreiOS() ") + DisconnectedText());
    // BtAdvertise::Initialize leads to creating the characteristics and the service, so it must
    // not run on each connect press. Once the flag is down, later requests pass through without
    // touching the plugin.
    if (m_bDoOnce) {
        m_bDoOnce = false;
        BtAdvertise::Initialize();
    }
    Shared::OptionalTrace(m_bLocalTraceFlag, "< ReInitializeCoreiOS()");
}

void IntegratedBluetoothServer::ReInitializeCoreAndroid()
{
    Shared::OptionalTrace(m_bLocalTraceFlag, std::string("> ReInitializeCoreAndroid() ") + DisconnectedText());
    if (auto* handler = ParentAppMessageHandler::instance.Get())
        handler->ConnectToBluetoothAsynch();
    else
        Shared::Warn("ReInitializeCoreAndroid() found no ParentAppMessageHandler: the classic link is not started.");
    Shared::OptionalTrace(m_bLocalTraceFlag, "< ReInitializeCoreAndroid()");
}

void IntegratedBluetoothServer::OnKvConnected(const SelfRef& self, bool bTrace)
{
    Shared::OptionalTrace(bTrace, "> OnKvConnected()");
    // The connection is recorded and the version message sent whether or not the screen still
    // exists; only the widget changes in between depend on it.
    Messaging::ServerBleConnected = true;
    IntegratedBluetoothServer* server = self.Get();
    if (server) {
        // Each step is tested in turn, as the button object may be gone or carry no Button
        // component. Once the glass has connected, the quit button no longer responds.
        if (auto* quit = server->quitButton.Get())
            if (auto* button = quit->GetComponent<platform::Button>())
                button->interactable = false;
    }
    platform::GameObject* status = server ? server->readyText.Get() : nullptr;
    if (status && status->ActiveInHierarchy()) {
        platform::SetLabelText(server->readyText, TextSource::Text("pairmobile_connecting_text", "CONNECTING..."));
    } else {
        Shared::OptionalTrace(
            true, "readyText is not availible to update. The KvConnected message arrived after the scene shifted");
    }
    VersionManager::SendVersionMessage();
}

void IntegratedBluetoothServer::OnKvDisconnected(const SelfRef& self)
{
    // If TellGame answers false, the method stops before either flag is touched, so the link still
    // counts as connected.
    if (!Messaging::TellGame(Messaging::GameEvent::GlassLeft))
        return;
    Messaging::ServerBleConnected = false;
    if (IntegratedBluetoothServer* server = self.Get())
        server->m_bKvDisconnected = true;
}

void IntegratedBluetoothServer::OnApplicationPause(bool paused)
{
    Shared::AlwaysTrace(std::string("IBS.OnApplicationPause(") + (paused ? "true" : "false") +
                        ") tells the glass " + Shared::ParentDisconnected);
    // Sent whatever `paused` holds, so the glass gets this message on resuming as well as on
    // pausing.
    Messaging::SendBluetoothMessage(Shared::ParentDisconnected);
}

void IntegratedBluetoothServer::OnApplicationQuit()
{
    Shared::AlwaysTrace(std::string("IBS.OnApplicationQuit() tells the glass ") + Shared::ParentDisconnected);
    // A quit that follows a pause sends the same message again, so the receiving side has to
    // accept it more than once.
    Messaging::SendBluetoothMessage(Shared::ParentDisconnected);
}

} // namespace velquin
