/*
 * Sorts lines from the glass by exact text first and by prefix second, and sends lines back over
 * whichever transport is in use. HandleBluetoothMessage looks the line up among the registered
 * actions; a line without one goes to InterpretMessage, which on the game screen passes it to
 * DecodeMessage. That cuts out the field after the first colon and hands it to a decoder, which
 * stores it in process-wide state; some decoders then tell the game's listener, after the new
 * value is in place. The state has no locking.
 */
#include "link/Messaging.h"

#include <limits>
#include <unordered_map>

#include "foundation/Culture.h"
#include "foundation/GlobalVariables.h"
#include "foundation/Shared.h"
#include "foundation/Utils.h"
#include "link/Bluetooth.h"
#include "link/IntegratedBluetoothServer.h"
#include "link/ParentAppMessageHandler.h"
#include "link/VersionManager.h"
#include "platform/app/App.h"
#include "platform/engine/Engine.h"
#include "platform/engine/RegistrationSlot.h"
#include "platform/engine/StaticReset.h"
#include "platform/link/BlePlugin.h"

namespace velquin {

bool Messaging::m_bLocalTraceFlag = false;
bool Messaging::ServerBleConnected = false;
bool Messaging::IsReinitializing = false;
bool Messaging::ReloadingParentPairingScene = false;

namespace {

/// Whole-line actions; each is removed when its subscription goes.
struct LineAction {
    std::uint64_t id;
    Messaging::Action action;
};
// Keyed by the complete line, compared character for character; a prefix or a line with extra text
// doesn't match.
std::unordered_map<std::string, LineAction> mMessageToAction;
/// Ids of whole-line action registrations, never reused, so that a stale subscription removes
/// nothing.
std::uint64_t s_nextRegistration = 0;
platform::RegistrationSlot<std::optional<std::int32_t>()> s_chosenChild;
/// Lines received since start. 64 bits, so that it only grows for the life of the app.
std::int64_t nCall = 0;
platform::RegistrationSlot<void(const std::string& strMessage, bool bActive)> s_debugOverlay;
platform::RegistrationSlot<void(Messaging::GameEvent)> s_gameListener;

// s_nextRegistration is deliberately absent here. A subscription made before the reset still holds
// its id, and if counting began again at 1, that old id could match a new entry and remove it.
platform::StaticReset s_reset([] {
    Messaging::m_bLocalTraceFlag = false;
    Messaging::ServerBleConnected = false;
    Messaging::IsReinitializing = false;
    Messaging::ReloadingParentPairingScene = false;
    mMessageToAction.clear();
    nCall = 0;
    s_debugOverlay.Reset();
    s_gameListener.Reset();
    s_chosenChild.Reset();
});

/// A 32-bit field, or 0 with a warning naming the decoder when it does not parse.
std::int32_t ParseCounter(std::string_view field, std::string_view strDecoder, std::string_view suffix)
{
    if (const auto value = Culture::ParseInt32(field))
        return *value;
    Shared::Warn(std::string(strDecoder) + "(" + Shared::Visible(suffix) + ") cannot convert " + Shared::Visible(field) +
                 " to an int, so 0 is taken.");
    return 0;
}

/// The comma-separated field `index` of `suffix`, or nullopt when there are fewer fields.
std::optional<std::string_view> Field(std::string_view suffix, std::size_t index)
{
    // For the suffix "12,7,3" and index 1, begin moves from 0 to 3, the next comma is at 4, and
    // the result is "7". Index 3 finds no third comma and gives nullopt. An empty field still
    // counts as present: "12," has an empty field 1, and an empty suffix has an empty field 0.
    std::size_t begin = 0;
    for (std::size_t i = 0; i < index; ++i) {
        const std::size_t comma = suffix.find(',', begin);
        if (comma == std::string_view::npos)
            return std::nullopt;
        begin = comma + 1;
    }
    const std::size_t end = suffix.find(',', begin);
    return suffix.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin);
}

/// The "(KVn->VQm)"-style part of the link traces, with `arrow` between the two versions.
std::string LinkTracePrefix(bool bConnected, bool bUsingBle, std::string_view arrow)
{
    std::string text;
    text.reserve(96);
    if (!bConnected)
        text += "[not connected] ";
    text += bUsingBle ? "BLE" : "classic";
    text += " (KV";
    text += std::to_string(VersionManager::GetAppVersion(Shared::Kelvo));
    text += arrow;
    text += "VQ";
    text += std::to_string(VersionManager::GetAppVersion(Shared::Velquin));
    text += ")";
    return text;
}

} // namespace

bool Messaging::ServerUsingBle()
{
    if (Shared::RunningiOS())
        return true;
    if (Shared::RunningAndroid() || Shared::RunningInEditor())
        return false;
    Shared::AlwaysTrace("Unexpected runtime platform in call to ServerUsingBle: " + Shared::RuntimePlatformName());
    return false;
}

// On Bluetooth LE the answer is only as current as the flag, while the classic link is asked
// directly at each call.
bool Messaging::ServerConnectedToClient()
{
    if (ServerUsingBle())
        return ServerBleConnected;
    return Bluetooth::Instance().IsConnected();
}

void Messaging::HandleBluetoothMessage(const std::string& strMessage)
{
    // Tested before nCall is raised, so this concerns just the first line since start or reset. A
    // first line that contains the KvConnected text anywhere is not shown.
    if (nCall == 0 && strMessage.find(Shared::KvConnected) == std::string::npos) {
        const std::string text = ">> " + strMessage;
        if (s_debugOverlay)
            s_debugOverlay.Get()(text, true);
        else
            IntegratedBluetoothServer::ShowDebugMessage(text, true);
    }
    if (m_bLocalTraceFlag) {
        Shared::OptionalTrace(true, "> HandleBluetoothMessage(" + Shared::Visible(strMessage) + ") on call #" + std::to_string(nCall) +
                                        " at " + Shared::TraceTime(""));
    }
    // Raised after the local trace, which therefore numbers lines from 0, but before dispatch, so
    // an action that reads CallCount() finds its own line included.
    ++nCall;

    // Heart-rate lines are left out of this always-on trace only; they appear in the local trace
    // above and are dispatched like the others.
    if (!Shared::ContainsPrefix(strMessage, Shared::HeartRateIs)) {
        // Evaluated in the order the trace reads: connection, transport, versions, time.
        const bool bConnected = ServerConnectedToClient();
        const bool bUsingBle = ServerUsingBle();
        std::string text = LinkTracePrefix(bConnected, bUsingBle, "->");
        text += " HandleBluetoothMessage(";
        text += Shared::Visible(strMessage);
        text += ")";
        text += Shared::TraceTime("");
        Shared::AlwaysTrace(text);
    }

    // A registered line never reaches InterpretMessage, even when its action is empty or its text
    // has a known prefix. The copy also keeps the callable alive if the action drops its own
    // subscription, which erases the map entry in the middle of the call.
    if (const auto found = mMessageToAction.find(strMessage); found != mMessageToAction.end()) {
        // A copy: the action may register further actions.
        const Action action = found->second.action;
        if (action)
            action();
        return;
    }
    InterpretMessage(strMessage);
}

platform::Subscription Messaging::AddMessageAction(const std::string& strMessage, Action action)
{
    if (mMessageToAction.contains(strMessage)) {
        Shared::OptionalTrace(m_bLocalTraceFlag,
                              "A prior entry into mMessageToAction already has the key " + strMessage + ".  Ignoring.");
        return {};
    }
    const std::uint64_t id = ++s_nextRegistration;
    mMessageToAction.emplace(strMessage, LineAction { id, std::move(action) });
    // The id is checked as well as the text. Suppose a line is registered as id 4, cleared by the
    // static reset and registered again as id 5: the old subscription then finds 5 instead of 4
    // and leaves the new action in place.
    return platform::Subscription([strMessage, id] {
        const auto found = mMessageToAction.find(strMessage);
        if (found != mMessageToAction.end() && found->second.id == id)
            mMessageToAction.erase(found);
    });
}

void Messaging::InterpretMessage(const std::string& message)
{
    // Prefixed lines such as "ses:" or "usr:" are dropped while another screen is active, so the
    // decoders see only what arrives once the game screen is the active one.
    if (platform::Screens::ActiveName() != Utils::KvGameScene) {
        if (message == Shared::PlayGame)
            platform::Screens::Load(Utils::KvGameScene);
        return;
    }
    // The mailbox holds one text, so a newer unrecognised line replaces the previous one.
    if (!DecodeMessage(message))
        ParentAppMessageHandler::ParentAppResult = message;
}

bool Messaging::DecodeMessage(const std::string& message)
{
    const std::string_view line { message };
    // "cor:12:x" splits into the key "cor" and the suffix "12"; whatever follows the second colon
    // is ignored. A line without a colon is all key and has an empty suffix. Both pieces are views
    // into message, so a decoder must copy what it wants to keep beyond this call.
    const std::size_t colon = line.find(':');
    const std::string_view first = line.substr(0, colon);
    std::string_view suffix;
    if (!first.empty() && colon != std::string_view::npos) {
        const std::string_view rest = line.substr(colon + 1);
        suffix = rest.substr(0, rest.find(':'));
    }
    if (m_bLocalTraceFlag)
        Shared::OptionalTrace(true, "DecodeMessage(" + Shared::Visible(message) + ")--suffix=" + Shared::Visible(suffix));

    // The key is the first piece followed by ":"; compare the piece itself.
    if (first == "glass")
        DecodeGlassId(suffix);
    else if (first == "HR")
        ParentAppMessageHandler::HeartRate = suffix;
    else if (first == "usr")
        DecodeCurrentUser(suffix);
    else if (first == "sta")
        DecodeStats(suffix);
    else if (first == "ses")
        DecodeSessionId(suffix);
    else if (first == "cor") {
        // Set before the decoder runs, because the decoder notifies the game, whose listener then
        // already finds the result in the mailbox.
        ParentAppMessageHandler::ParentAppResult = Shared::CorrectAnswer;
        DecodeCorrectAnswer(suffix);
    } else if (first == "ver")
        DecodeAppVersion(suffix);
    else if (first == "bld")
        DecodeBuildId(suffix);
    else if (first == "+gem")
        DecodeGemsEarned(suffix);
    else
        return false;
    return true;
}

void Messaging::DecodeStats(std::string_view suffix)
{
    // All three fields must be present before any counter is written, so a short line changes
    // nothing. A field that is present but unreadable becomes 0 by itself: "5,x,2" gives 5, 0 and
    // 2. Further fields are ignored, and the game's listener is not told.
    const auto gems = Field(suffix, 0);
    const auto correct = Field(suffix, 1);
    const auto incorrect = Field(suffix, 2);
    if (!gems || !correct || !incorrect) {
        Shared::Warn("DecodeStats(" + Shared::Visible(suffix) +
                     ") expects gems, correct and incorrect answers, so the counters are left as they are.");
        return;
    }
    GlobalVariables::totalGems = ParseCounter(*gems, "DecodeStats", suffix);
    GlobalVariables::numberCorrect = ParseCounter(*correct, "DecodeStats", suffix);
    GlobalVariables::numberIncorrect = ParseCounter(*incorrect, "DecodeStats", suffix);
}

void Messaging::DecodeCorrectAnswer(std::string_view suffix)
{
    // The field is the new total and replaces the old one, unlike "+gem:", which adds to it. An
    // unreadable field therefore sets the total to 0.
    GlobalVariables::totalGems = ParseCounter(suffix, "DecodeCorrectAnswer", suffix);
    TellGame(GameEvent::CountersChanged);
}

void Messaging::DecodeGemsEarned(std::string_view suffix)
{
    Shared::AlwaysTrace("DecodeGemsEarned() CALLED *****");
    // Added in 64 bits so that the sum itself can't overflow: 2147483640 plus 10 gives 2147483650,
    // which is then cut to 2147483647. An unreadable field adds 0, leaving the total as it was,
    // and the listener is told all the same.
    const std::int64_t sum = std::int64_t { GlobalVariables::totalGems } + ParseCounter(suffix, "DecodeGemsEarned", suffix);
    // The total stays a 32-bit count: a sum beyond its range stops at the end of the range.
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
    GlobalVariables::totalGems = static_cast<std::int32_t>(sum > kMax ? kMax : sum < kMin ? kMin
                                                                                          : sum);
    TellGame(GameEvent::CountersChanged);
}

void Messaging::DecodeAppVersion(std::string_view suffix)
{
    const auto app = Field(suffix, 0);
    const auto version = Field(suffix, 1);
    if (app && version) {
        VersionManager::HandleVersionMessage(std::string(*app), std::string(*version));
    } else {
        Shared::Warn("DecodeAppVersion(" + Shared::Visible(suffix) +
                     ") expects an app code and a version, so no version is recorded.");
    }
    // Comes after the version is recorded, so that the version check inside can take it into
    // account. It runs for a malformed line too, with whatever versions are known by then.
    SendBuildVersion();
}

void Messaging::DecodeSessionId(std::string_view suffix)
{
    if (m_bLocalTraceFlag)
        Shared::OptionalTrace(true, "Utils.SessionId = " + Shared::Visible(suffix));
    Utils::SetSessionId(std::string(suffix));
    TellGame(GameEvent::SessionIdentified);
}

// The suffix is not even parsed when the phone supplies an id of 1 or more. With no source
// registered, no child chosen, or an id below 1, the glass's value is used.
void Messaging::DecodeCurrentUser(std::string_view suffix)
{
    // A child chosen on the phone outranks the glass's idea of who plays.
    if (const auto chosen = s_chosenChild ? s_chosenChild.Get()() : std::nullopt; chosen && *chosen >= 1) {
        Utils::CurrentUserId = *chosen;
        return;
    }
    // An unreadable field overwrites an earlier user id with -1 instead of keeping it.
    std::int32_t nUserId = -1;
    if (const auto parsed = Culture::ParseInt32(suffix)) {
        nUserId = *parsed;
    } else {
        const std::string text = Shared::Visible(suffix);
        Shared::Warn("DecodeCurrentUser(" + text + ") cannot convert " + text +
                     " to an int, so the CurrentUserId will default to -1.");
    }
    Shared::OptionalTrace(m_bLocalTraceFlag, "Utils.CurrentUserId = " + std::to_string(nUserId));
    Utils::CurrentUserId = nUserId;
}

void Messaging::DecodeBuildId(std::string_view suffix)
{
    if (m_bLocalTraceFlag)
        Shared::OptionalTrace(true, "Utils.GlassBuildId = " + Shared::Visible(suffix));
    Utils::GlassBuildId = suffix;
}

void Messaging::DecodeGlassId(std::string_view suffix)
{
    // Stored before the trace and the notification, which both rely on it. The other identifiers
    // in the trace are those held at this moment, so a "ses:", "usr:" or "bld:" line that comes
    // later isn't reflected.
    Utils::GlassId = suffix;
    // The three identifiers came from the glass: escaped, as every trace of the glass's words is.
    Shared::AlwaysTrace("KVAV: " + std::to_string(VersionManager::GetAppVersion(Shared::Kelvo)) +
                        ", SID: " + Shared::Visible(Utils::SessionId()) + ", UID:" + std::to_string(Utils::CurrentUserId) +
                        ", BID: " + Shared::Visible(Utils::GlassBuildId) + ", GID: " + Shared::Visible(Utils::GlassId));
    TellGame(GameEvent::GlassIdentified);
}

void Messaging::SendBuildVersion()
{
    if (!VersionManager::UseMessagingVersion(VersionId::VqReporting))
        return;
    // Recorded only when the version check has passed; until then ThisAppBuildId is left
    // untouched.
    Utils::ThisAppBuildId = platform::App().version;
    const std::string line = std::string(Shared::BuildIdIs) + Utils::ThisAppBuildId;
    Shared::OptionalTrace(m_bLocalTraceFlag, "SendBuildVersion() -- " + line);
    SendBluetoothMessage(line);
}

std::string Messaging::SendBluetoothMessage(const std::string& strMessage)
{
    const bool bUsingBle = ServerUsingBle();
    // Asked once, so the trace and the decision to send agree. The trace is written for unsent
    // lines too, marked "[not connected]" when no glass is there.
    const bool bConnected = ServerConnectedToClient();
    std::string text = LinkTracePrefix(bConnected, bUsingBle, "<-");
    text += " SendBluetoothMessage(";
    text += strMessage;
    text += ")";
    text += Shared::TraceTime("");
    Shared::AlwaysTrace(text);

    if (!bConnected)
        return {};
    // Both links carry one byte per character; a line they cannot carry is not sent at all.
    auto bytes = Shared::StringToByteArray(strMessage);
    // This check guards both transports, although the classic link is then given the text and not
    // these bytes. An empty return is no sign of failure: it also follows every Bluetooth LE
    // update.
    if (!bytes)
        return {};
    if (!bUsingBle)
        return Bluetooth::Instance().Send(strMessage);
    const int length = static_cast<int>(bytes->size());
    platform::BlePlugin::Current().UpdateCharacteristicValue(Shared::ReadPropertyUUID, *bytes, length);
    return {};
}

std::int64_t Messaging::CallCount() { return nCall; }

platform::Subscription Messaging::ListenForGame(GameListener listener)
{
    return s_gameListener.Register(std::move(listener));
}

bool Messaging::TellGame(GameEvent event)
{
    if (!s_gameListener)
        return false;
    // A copy: the listener may drop itself.
    GameListener listener = s_gameListener.Get();
    listener(event);
    return true;
}

platform::Subscription Messaging::SetDebugOverlay(DebugOverlay overlay)
{
    return s_debugOverlay.Register(std::move(overlay));
}

platform::Subscription Messaging::ChosenChildFrom(ChosenChild source)
{
    return s_chosenChild.Register(std::move(source));
}

} // namespace velquin
