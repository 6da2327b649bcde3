// The dispatcher of the link protocol: every line from the glass enters HandleBluetoothMessage
// and ends as a whole-line action, as a change of the session identifiers and game counters, or
// in the glass-result mailbox (ParentAppMessageHandler); every line to the glass leaves through
// SendBluetoothMessage, on the classic link or on Bluetooth LE. Independent of the transports:
// they hand lines in and carry lines out. Process-wide state, main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/Subscription.h"

namespace velquin {

class Messaging {
public:
    using Action = std::function<void()>;

    static bool m_bLocalTraceFlag;
    /// Whether a glass is connected over Bluetooth LE; kept by the pairing screen's actions.
    static bool ServerBleConnected;
    /// Request to bring the transport up again, taken back by the pairing screen.
    static bool IsReinitializing;
    static bool ReloadingParentPairingScene;

    /// True on iOS (Bluetooth LE); false on Android and in the editor; on any other platform an
    /// always-on trace and false. Evaluated at each call.
    static bool ServerUsingBle();
    /// Whether a glass is connected on the transport in use.
    static bool ServerConnectedToClient();

    /// Takes one received line: traces it, runs its whole-line action or interprets it.
    static void HandleBluetoothMessage(const std::string& strMessage);
    /// Registers the action of a whole line until the subscription goes; while it lives, a later
    /// registration of the same line is ignored (and gets an inactive subscription).
    static platform::Subscription AddMessageAction(const std::string& strMessage, Action action);
    /// Off the game screen only "Load Scene" counts (it opens the game screen); on it, a line
    /// without a known prefix goes into the mailbox.
    static void InterpretMessage(const std::string& message);
    /// Decodes a prefixed line; true when its prefix is known.
    static bool DecodeMessage(const std::string& message);

    // Decoders of the fields after each prefix.
    static void DecodeStats(std::string_view suffix);
    static void DecodeGemsEarned(std::string_view suffix);
    static void DecodeCorrectAnswer(std::string_view suffix);
    static void DecodeAppVersion(std::string_view suffix);
    static void DecodeSessionId(std::string_view suffix);
    static void DecodeCurrentUser(std::string_view suffix);
    static void DecodeBuildId(std::string_view suffix);
    static void DecodeGlassId(std::string_view suffix);

    /// Sends "bld:" + this app's version text when both sides are at the reporting version.
    static void SendBuildVersion();
    /// Sends one line to the glass; the classic link's reply text, or empty. With no glass
    /// connected, or for a line the one-byte link cannot carry, nothing is sent.
    static std::string SendBluetoothMessage(const std::string& strMessage);

    /// Lines received since start.
    static std::int64_t CallCount();

    /// What the game controller hears from the link. The game registers a listener while it lives
    /// (the link includes nothing of the game).
    enum class GameEvent {
        CountersChanged,   ///< the gem or answer counters changed ("cor:", "+gem:")
        SessionIdentified, ///< "ses:" gave the session id
        GlassIdentified,   ///< "glass:" gave the glass id
        GlassLeft,         ///< the glass said it left ("KvDisconnected")
    };
    using GameListener = std::function<void(GameEvent)>;
    /// Makes `listener` the game's listener, replacing any other, until the subscription goes
    /// (then nothing, when another one replaced it meanwhile).
    static platform::Subscription ListenForGame(GameListener listener);
    /// Tells the game's listener `event`; false when no game listens.
    static bool TellGame(GameEvent event);

    /// Where the first received line is shown: the pairing screen's debug overlay, unless a
    /// test puts another sink here (an empty one restores the overlay).
    using DebugOverlay = std::function<void(const std::string& strMessage, bool bActive)>;
    static platform::Subscription SetDebugOverlay(DebugOverlay overlay);

    /// The server id of the child chosen on the phone, which outranks the glass's "usr:"; the
    /// account layer registers where it keeps it (the link includes nothing of it).
    using ChosenChild = std::function<std::optional<std::int32_t>()>;
    static platform::Subscription ChosenChildFrom(ChosenChild source);
};

} // namespace velquin
