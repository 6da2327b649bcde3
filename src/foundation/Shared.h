// Small services every subsystem uses: the trace functions through which all diagnostic output
// goes (one log call each, texts beginning with a line break), time stamps for traces, platform
// and device checks, tolerant float comparison, the one-byte-per-character conversions of the
// link, and the link protocol's vocabulary.
//
// Text inside the app is UTF-8. The link carries one byte per character (ISO 8859-1), so only
// characters up to U+00FF cross it; StringToByteArray refuses anything else.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Routine.h"
#include "platform/engine/Types.h"

namespace velquin {

namespace platform {
class AudioPlayer;
}

class Shared {
public:
    // Trace functions.

    /// Logs "\n" + text when `bLocalFlag` is set; nothing otherwise.
    static void OptionalTrace(bool bLocalFlag, std::string_view strMessage);
    /// Logs "\n***** " + text.
    static void AlwaysTrace(std::string_view strMessage);
    /// Logs "\nDEVELOPER WARNING: " + text.
    static void Warn(std::string_view strMessage);
    /// Logs "\nEXCEPTION: " + text, the exception's message and its stack trace, in one call.
    /// C++ exceptions carry no stack trace, so the stack part is empty.
    static void ReportException(std::string_view strMessage, const std::exception& ex);

    /// `strMessage` + ", " + day name + ", " + "MM/dd/yyyy HH:mm:ss" + " " + milliseconds + "ms",
    /// for a local time in 100 ns ticks since 0001-01-01.
    static std::string TraceTime(std::int64_t nTicks, std::string_view strMessage);
    /// The same for the current local time.
    static std::string TraceTime(std::string_view strMessage);

    /// Received text as a trace shows it: control characters in a visible escaped form ("\n",
    /// "\x00"), so that a peer cannot forge log lines; everything printable unchanged.
    static std::string Visible(std::string_view strText);

    /// True when `strMessage` begins with `strPrefix` (exact comparison).
    static bool ContainsPrefix(std::string_view strMessage, std::string_view strPrefix)
    {
        return strMessage.starts_with(strPrefix);
    }

    // Platform and device.

    /// True on an iPhone/iPad player (the iOS profile, outside the development editor).
    static bool RunningiOS();
    /// True on an Android player (the Android profile, outside the development editor).
    static bool RunningAndroid();
    /// True inside the development editor.
    static bool RunningInEditor();
    /// The running platform's name as traces show it ("Android", "IPhonePlayer", "LinuxPlayer",
    /// "LinuxEditor").
    static std::string RuntimePlatformName();
    /// True when the device model contains "Glass" or "QUALCOMM".
    static bool RunningOnGlass();
    /// The model string of the first glass, on which the developer overlays show only a result.
    static constexpr const char* GoogleGlass1Model = "Google Glass 1";
    /// True when the device model is exactly GoogleGlass1Model.
    static bool RunningOnGoogleGlass1();
    /// The name of the screen now shown.
    static std::string GetActiveSceneName();
    /// "ios_" + the device identifier on an iOS device; otherwise a warning and "NO_IOS_ID".
    static std::string GetIosId();
    /// android.os.Build.SERIAL on an Android device; otherwise a warning and "NO_ANDROID_ID".
    static std::string GetAndroidId();

    // Comparison.

    static constexpr float FLOAT_EQUAL_TOLERANCE = 0.0001f;
    /// |a - b| <= FLOAT_EQUAL_TOLERANCE.
    static bool AlmostEqual(float nValue1, float nValue2);
    /// Squared length of a - b <= FLOAT_EQUAL_TOLERANCE (a distance of at most 0.01).
    static bool AlmostEqual(const platform::Vec3& nValue1, const platform::Vec3& nValue2);

    // Text and bytes of the link.

    /// One byte per character of the UTF-8 text `strString`. A character above U+00FF (or text
    /// that is not UTF-8) is not representable: a warning naming it, and nullopt.
    static std::optional<std::vector<std::uint8_t>> StringToByteArray(std::string_view strString);
    /// One character per byte (byte 233 becomes U+00E9), as UTF-8 text.
    static std::string ByteArrayToString(std::span<const std::uint8_t> bytes);
    /// Upper-case hexadecimal, two digits per byte, no separators.
    static std::string BytesToString(std::span<const std::uint8_t> bytes);

    // Audio.

    static bool m_bTracePlayAudio;
    /// Plays `audio` and lasts while it plays, checking after each fixed step. A missing player
    /// gives a warning and ends at once.
    static platform::Routine PlayAudioSource(std::shared_ptr<platform::AudioPlayer> audio);

    // The link protocol: prefixed lines.
    static constexpr const char* AppVersionIs = "ver:";
    static constexpr const char* BuildIdIs = "bld:";
    static constexpr const char* SessionIdIs = "ses:";
    static constexpr const char* CurrentUserIs = "usr:";
    static constexpr const char* GlassIdIs = "glass:";
    static constexpr const char* StatsAre = "sta:";
    static constexpr const char* Correct = "cor:";
    static constexpr const char* GemPlus = "+gem:";
    static constexpr const char* HeartRateIs = "HR:";
    static constexpr const char* EmotionsAre = "emo:";
    static constexpr const char* GemIs = "gem:";
    static constexpr const char* SkipRound = "skp:";
    static constexpr const char* Quit = "qui:";
    static constexpr const char* RestartGame = "res:";
    static constexpr const char* NextIs = "nex:";

    // Whole lines.
    static constexpr const char* KvConnected = "KvConnected";
    static constexpr const char* KvDisconnected = "KvDisconnected";
    static constexpr const char* PlayGame = "Load Scene";
    static constexpr const char* MobileConnected = "MobileConnected";
    static constexpr const char* ParentDisconnected = "ParentDisconnected";
    static constexpr const char* FaceDetected = "Face detected";
    static constexpr const char* FaceLost = "Face lost";
    static constexpr const char* EmotionConfirmed = "Target emotion confirmed";
    static constexpr const char* CorrectAnswer = "Correct answer";
    static constexpr const char* IncorrectAnswer = "Incorrect answer";
    static constexpr const char* BluetoothLost = "Bluetooth connection was lost!";
    static constexpr const char* BluetoothReconnected = "Bluetooth was reconnected!";

    // Mailbox values set on the phone, app codes, the Bluetooth LE layout and identifiers.
    static constexpr const char* Result = "Result";
    static constexpr const char* MakeFaceScreen = "Make a Face Screen";
    static constexpr const char* Other = "Other";
    static constexpr const char* OptionsScreen = "Options Screen";
    static constexpr const char* IsGlass = "This is Glass";
    static constexpr const char* MenuHid = "Menu hid!";
    static constexpr const char* MoreButtons = "Here's more buttons!";
    static constexpr const char* Velquin = "VQ";
    static constexpr const char* Kelvo = "KV";
    static constexpr const char* KvServiceName = "Kelvo Companion";
    static constexpr const char* KvServiceUUID = "2220";
    static constexpr const char* ReadPropertyUUID = "2221";
    static constexpr const char* WritePropertyUUID = "2222";
    static constexpr const char* GameId = "kelvo";
    static constexpr const char* MobileAppId = "velquin";
    static constexpr const char* ScanAgain = "Device not found?\nTry again";

    /// The Corvane service root, ending in "/" (SharedServerRoot.cpp); the host's --server-root
    /// replaces it through SetCorvaneServerRoot.
    static std::string GetCorvaneServerRoot();
    static void SetCorvaneServerRoot(const std::string& strRoot);
};

} // namespace velquin
