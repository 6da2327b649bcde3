// The persistent controller of the link, and the glass-result mailbox that the dispatcher fills
// and the round controller reads once a frame. One instance survives every screen change (later
// copies destroy their objects); it brings the classic link up with its connect routine, stops a
// pairing that has not completed five minutes later, and, on either transport, opens the game
// screen once a glass is connected and tells the glass "MobileConnected" a second after.
#pragma once

#include <cstdint>
#include <string>

#include "link/BluetoothMessageHandler.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"

namespace velquin {

class ParentAppMessageHandler : public BluetoothMessageHandler {
public:
    /// The surviving instance; empty until the first one is created.
    static platform::Ref<ParentAppMessageHandler> instance;
    /// This class's optional traces (on).
    static bool m_bLocalTraceFlag;

    /// True while the connect routine runs.
    bool connectingToBluetooth { false };
    /// Shows the debug panel.
    bool debugMode { false };
    /// Debug panel expanded.
    bool showMenu { false };
    /// Font size of the debug panel's labels, boxes and buttons.
    int fontSize { 24 };

    /// Creates a root object of the shown screen named "ParentAppMessageHandler" carrying a
    /// handler and a BluetoothEventListener: the link's persistent object, for a screen's data.
    static platform::GameObject& CreateLinkObject();

    /// Starts the connect routine unless it is running already.
    void ConnectToBluetoothAsynch();
    /// Flips debugMode.
    void ToggleDebugMode();
    /// The glass-event simulator, while debugMode is on: buttons that put the texts the glass
    /// would send into the mailbox; on a "Google Glass 1" only a field showing the mailbox.
    void OnGUI() override;

    void Awake() override;
    /// The connected check: with a glass connected on another screen than the game screen,
    /// schedules ReportConnected in 1 s and opens the game screen.
    void Update() override;

    /// The mailbox events; the round controller uses them to simulate glass events.
    enum class Message : std::int32_t {
        MAKE_A_FACE = 0,
        FACE_DETECTED = 1,
        TARGET_EMOTION_CONFIRMED = 2,
        FACE_LOST = 3,
        CHILD_CORRECT = 4,
        CHILD_INCORRECT = 5,
        BT_CONNECTION_LOST = 6,
        BT_RECONNECTED = 7,
        OTHER = 8,
    };

    /// The mailbox text of `message` ("Make a Face Screen", "Face detected", ...).
    static const char* MessageText(Message message);

    /// The latest glass event or controller state; "Result" at start. A newer write replaces an
    /// older one: there is no queue.
    static std::string ParentAppResult;
    /// The last heart rate received with "HR:", as text; empty at start.
    static std::string HeartRate;

private:
    platform::Routine ConnectToBluetooth();
    void CancelPairingAsynch();
    platform::Routine CancelingPairing();
    void ReportConnected();
};

} // namespace velquin
