// The pairing screen's controller ("PairMobileWithGlass"): shows READY and the connect button,
// brings up the transport of the platform when connect is pressed (the Bluetooth LE peripheral
// on iOS, the classic link's connect routine elsewhere), turns the busy image while searching,
// offers the how-to panel when the glass takes long, and answers the glass's "KvConnected" and
// "KvDisconnected". While it exists it also tells the glass "ParentDisconnected" whenever the
// app is paused, resumed or quits.
//
// The whole-line actions are registered once per process (first wins) and stay bound to the
// first pairing screen object after it has gone: they hold it through a handle that turns empty,
// so they then find its widgets absent and touch only process-wide state.
//
// Not the move to the game screen: the persistent ParentAppMessageHandler makes it.
#pragma once

#include <string>

#include "link/BtAdvertise.h"
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/link/RadioStatus.h"

namespace velquin {

class IntegratedBluetoothServer : public platform::Component {
public:
    /// The most recently created pairing screen object (empty once it has gone).
    static platform::Ref<IntegratedBluetoothServer> unique;
    /// Allows the debug overlay to be shown. Off in the shipped app.
    static bool USE_DEBUG_OVERLAY;
    /// Turning speed of the busy image, degrees per second.
    static float WaitSpeed;

    // The screen's data (set by the screen's builder).
    platform::ObjectRef readyText;        ///< status line (a label)
    platform::ObjectRef connectButton;    ///< its press calls HandleConnectButton
    platform::ObjectRef busyImage;        ///< turned while searching
    platform::ObjectRef quitButton;       ///< made non-interactive once the glass announced itself
    platform::ObjectRef debugMessage;     ///< debug overlay (a label)
    platform::ObjectRef suggestionScreen; ///< the how-to panel
    platform::ObjectRef searchingScreen;  ///< hidden while the how-to panel is shown
    bool m_bLocalTraceFlag { false };

    /// Shows or hides the debug overlay of `unique`: shown only when `bActive` and
    /// USE_DEBUG_OVERLAY; its text becomes `strMessage` in a development build with the overlay
    /// allowed. Nothing without a pairing screen.
    static void ShowDebugMessage(const std::string& strMessage, bool bActive);

    /// The connect button's action: only in TurnOnKv; asks for the transport when no glass is
    /// connected and moves to WaitForKv.
    void HandleConnectButton();
    /// The how-to panel's close action: back to the searching panel, timer restarted at 0.
    void ExitBluetoothHowToScreen();

    /// Set when the glass announced its departure during a game. Only traced.
    bool KvDisconnected() const { return m_bKvDisconnected; }
    float TimeTryingToConnect() const { return timeTryingToConnect; }
    float TimeBeforePopup() const { return timeBeforePopup; }
    bool TryingToConnect() const { return tryingToConnect; }

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

private:
    using SelfRef = platform::Ref<IntegratedBluetoothServer>;

    void UpdateUI(BtAdvertise::Status status);
    /// Shows on the status line why the real radio cannot reach the glass, while it cannot.
    void ShowRadioProblem();
    void ReInitializeCoreiOS();
    void ReInitializeCoreAndroid();
    void ShowBluetoothHowToScreen();
    void SetSuggestionScreenTimeToShow();
    void ResetTimer();
    /// The registered actions: `self` may have gone; `bTrace` is its trace switch.
    static void OnKvConnected(const SelfRef& self, bool bTrace);
    static void OnKvDisconnected(const SelfRef& self);
    const char* DisconnectedText() const { return m_bKvDisconnected ? "disconnected" : "not disconnected"; }

    bool m_bKvDisconnected { false };
    BtAdvertise::Status priorStaus { BtAdvertise::Status::Uninitialized };
    bool m_bDoOnce { true };
    float timeTryingToConnect { 0 };
    float timeBeforePopup { 1 };
    bool tryingToConnect { false };
    platform::RadioProblem m_shownProblem { platform::RadioProblem::None }; ///< what the status line says of the radio
};

} // namespace velquin
