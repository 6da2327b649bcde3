/*
 * Provides trace output, platform checks, device ids, tolerant comparisons, conversions between
 * text and bytes, and a routine that waits for a sound. Each trace method builds its whole text
 * first and hands it to the log in one write. The phone checks build on RunningInEditor, and the
 * id methods build on the phone checks. StringToByteArray and ByteArrayToString are the two
 * directions of one mapping, a single byte for each character up to U+00FF, whereas BytesToString
 * writes a hex dump.
 */
#include "foundation/Shared.h"

#include <cmath>

#include "foundation/Culture.h"
#include "platform/app/AndroidBridge.h"
#include "platform/app/App.h"
#include "platform/app/Log.h"
#include "platform/engine/Engine.h"
#include "platform/engine/StaticReset.h"
#include "platform/media/AudioPlayer.h"

namespace velquin {

bool Shared::m_bTracePlayAudio = false;

namespace {

platform::StaticReset s_reset([] { Shared::m_bTracePlayAudio = false; });

// Takes the lowest hex digit first and inserts each at the front, then pads to four: 0x100 gives
// "U+0100", while 0x1F600 keeps its five digits.
std::string CodePointName(std::uint32_t code)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string digits;
    for (; code != 0; code >>= 4)
        digits.insert(digits.begin(), kHex[code & 0xF]);
    while (digits.size() < 4)
        digits.insert(digits.begin(), '0');
    return "U+" + digits;
}

} // namespace

void Shared::OptionalTrace(bool bLocalFlag, std::string_view strMessage)
{
    if (!bLocalFlag)
        return;
    std::string text;
    text.reserve(strMessage.size() + 1);
    // The line break goes before the message, so a trace starts on a new line whatever was written
    // last.
    text += '\n';
    text += strMessage;
    platform::GetLog().Write(text);
}

void Shared::AlwaysTrace(std::string_view strMessage)
{
    std::string text;
    text.reserve(strMessage.size() + 7);
    text += "\n***** ";
    text += strMessage;
    platform::GetLog().Write(text);
}

void Shared::Warn(std::string_view strMessage)
{
    std::string text;
    text.reserve(strMessage.size() + 20);
    text += "\nDEVELOPER WARNING: ";
    text += strMessage;
    platform::GetLog().Write(text);
}

void Shared::ReportException(std::string_view strMessage, const std::exception& ex)
{
    std::string text = "\nEXCEPTION: ";
    text += strMessage;
    text += "\n     MESSAGE: ";
    text += ex.what();
    text += "\n    STACK:\n";
    platform::GetLog().Write(text);
}

// The milliseconds are not padded: 0 ticks with "Start" gives "Start, Monday, 01/01/0001 00:00:00
// 0ms".
std::string Shared::TraceTime(std::int64_t nTicks, std::string_view strMessage)
{
    const CivilTime time = Culture::FromTicks(nTicks);
    std::string text;
    text.reserve(strMessage.size() + 40);
    text += strMessage;
    text += ", ";
    text += Culture::DayName(time.dayOfWeek);
    text += ", ";
    text += Culture::GeneralDateLongTime(time);
    text += ' ';
    text += std::to_string(time.millisecond);
    text += "ms";
    return text;
}

// Makes control characters readable and leaves other UTF-8 text as it is. A backslash is copied
// unchanged, so the result is meant for reading, not for turning back into the original.
std::string Shared::Visible(std::string_view strText)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(strText.size());
    for (std::size_t i = 0; i < strText.size(); ++i) {
        const auto c = static_cast<unsigned char>(strText[i]);
        // U+0080..U+009F (C1 controls) arrive as the UTF-8 pairs C2 80..C2 9F.
        const bool c1 = c == 0xC2 && i + 1 < strText.size() && static_cast<unsigned char>(strText[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(strText[i + 1]) <= 0x9F;
        // Stepping i here consumes the second byte of a C1 pair, so C2 85 comes out as one "\x85".
        // Other bytes from 0x80 up take the plain branch below, which keeps "é" (C3 A9) whole.
        const unsigned code = c1 ? static_cast<unsigned char>(strText[++i]) : c;
        if (!c1 && c >= 0x20 && c != 0x7F) {
            out += static_cast<char>(c);
        } else if (code == '\n') {
            out += "\\n";
        } else if (code == '\r') {
            out += "\\r";
        } else if (code == '\t') {
            out += "\\t";
        } else {
            out += "\\x";
            // The code fits in one byte, so two digits are enough: 0x1B gives "\x1b".
            out += kHex[code >> 4];
            out += kHex[code & 0xF];
        }
    }
    return out;
}

std::string Shared::TraceTime(std::string_view strMessage)
{
    return TraceTime(platform::LocalTicksNow(), strMessage);
}

bool Shared::RunningInEditor() { return platform::App().editor; }

bool Shared::RunningiOS()
{
    // The editor may carry a phone's profile, so it is ruled out first; an editor run counts as
    // neither iOS nor Android.
    return !RunningInEditor() && platform::App().platform == platform::PlatformProfile::Ios;
}

bool Shared::RunningAndroid()
{
    return !RunningInEditor() && platform::App().platform == platform::PlatformProfile::Android;
}

std::string Shared::RuntimePlatformName()
{
    if (RunningInEditor())
        return "LinuxEditor";
    switch (platform::App().platform) {
    case platform::PlatformProfile::Android:
        return "Android";
    case platform::PlatformProfile::Ios:
        return "IPhonePlayer";
    // Linux shares the final return. With no default case, a compiler that checks enum switches
    // can point out a profile added later.
    case platform::PlatformProfile::Linux:
        break;
    }
    return "LinuxPlayer";
}

bool Shared::RunningOnGlass()
{
    const std::string& model = platform::App().deviceModel;
    return model.find("Glass") != std::string::npos || model.find("QUALCOMM") != std::string::npos;
}

// Needs the whole model name to match, unlike RunningOnGlass, which accepts a part of it.
bool Shared::RunningOnGoogleGlass1() { return platform::App().deviceModel == GoogleGlass1Model; }

std::string Shared::GetActiveSceneName() { return platform::Screens::ActiveName(); }

std::string Shared::GetIosId()
{
    if (RunningiOS())
        return "ios_" + platform::App().deviceUniqueId;
    Warn("GetIosId() was called while not running on an iOS device, so no valid iOS identifier exists.");
    // Callers get a fixed text instead of a failure, and it is the same on every device, so it
    // cannot tell devices apart.
    return "NO_IOS_ID";
}

std::string Shared::GetAndroidId()
{
    if (RunningAndroid()) {
        // When the field gives no value, control falls through to the placeholder below.
        if (auto serial = platform::AndroidBridge::GetStaticString("android.os.Build", "SERIAL"))
            return *serial;
    }
    Warn("GetAndroidId() was called while not running on an Android device, so no valid Android identifier exists.");
    return "NO_ANDROID_ID";
}

bool Shared::AlmostEqual(float nValue1, float nValue2)
{
    // A difference equal to the tolerance still counts as equal; a NaN on either side gives false.
    return std::fabs(nValue1 - nValue2) <= FLOAT_EQUAL_TOLERANCE;
}

bool Shared::AlmostEqual(const platform::Vec3& nValue1, const platform::Vec3& nValue2)
{
    const float dx = nValue1.x - nValue2.x;
    const float dy = nValue1.y - nValue2.y;
    const float dz = nValue1.z - nValue2.z;
    return dx * dx + dy * dy + dz * dz <= FLOAT_EQUAL_TOLERANCE;
}

// Turns UTF-8 text into one byte per character, all or nothing: one bad or too large character
// gives nullopt, not a shortened line. Empty text gives an empty array, which is a success. For
// "é" (C3 A9), the lead leaves 3, and 3 * 64 + 0x29 is 0xE9, the byte stored.
std::optional<std::vector<std::uint8_t>> Shared::StringToByteArray(std::string_view strString)
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(strString.size());
    for (std::size_t i = 0; i < strString.size();) {
        const auto lead = static_cast<std::uint8_t>(strString[i]);
        if (lead < 0x80) {
            bytes.push_back(lead);
            ++i;
            continue;
        }
        // Decode one UTF-8 sequence, to keep it (up to U+00FF) or to name it.
        std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3
                                            : lead >= 0xC0   ? 2
                                                             : 0;
        // Strips the length marker from the lead byte, leaving the top bits of the code.
        std::uint32_t code = length == 4 ? lead & 0x07u : length == 3 ? lead & 0x0Fu
                                                                      : lead & 0x1Fu;
        // Length 0 marks a continuation byte without a lead. The size test has to come before the
        // loop, which reads up to length - 1 bytes ahead.
        bool valid = length != 0 && lead <= 0xF4 && i + length <= strString.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<std::uint8_t>(strString[i + k]);
            valid = (next & 0xC0) == 0x80;
            code = code << 6 | (next & 0x3Fu);
        }
        // Indexed by sequence length: the smallest code that needs that many bytes. C0 80 decodes
        // to 0, below 0x80, and is refused, so a character has just one accepted spelling.
        static constexpr std::uint32_t kSmallest[] = { 0, 0, 0x80, 0x800, 0x10000 };
        if (valid && code < kSmallest[length])
            valid = false; // an overlong form
        if (!valid) {
            Warn("Line '" + std::string(strString) + "' is not UTF-8 text at byte " + std::to_string(i) +
                 ": the one-byte link cannot carry it, so it is not sent.");
            return std::nullopt;
        }
        // "€" (E2 82 AC) is valid UTF-8 but decodes to 0x20AC, so it stops here; cutting it to one
        // byte would send a different character.
        if (code > 0xFF) {
            Warn("Line '" + std::string(strString) + "' holds " + CodePointName(code) +
                 ", above U+00FF: the one-byte link cannot carry it, so it is not sent.");
            return std::nullopt;
        }
        bytes.push_back(static_cast<std::uint8_t>(code));
        i += length;
    }
    return bytes;
}

// Reverses StringToByteArray: 0xE9 becomes C3 A9. Two bytes are enough, since the largest input,
// 0xFF, becomes C3 BF.
std::string Shared::ByteArrayToString(std::span<const std::uint8_t> bytes)
{
    std::string text;
    text.reserve(bytes.size());
    for (const std::uint8_t b : bytes) {
        if (b < 0x80) {
            text += static_cast<char>(b);
        } else {
            text += static_cast<char>(0xC0 | (b >> 6));
            text += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return text;
}

// Writes two upper-case hex digits per byte with no separator: 0A FF gives "0AFF".
std::string Shared::BytesToString(std::span<const std::uint8_t> bytes)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const std::uint8_t b : bytes) {
        text += kHex[b >> 4];
        text += kHex[b & 0xF];
    }
    return text;
}

// The pointer is taken by value so that the coroutine shares ownership and the player lives until
// the wait is over.
platform::Routine Shared::PlayAudioSource(std::shared_ptr<platform::AudioPlayer> audio)
{
    if (!audio) {
        Warn("PlayAudioSource() has null audio.");
        co_return;
    }
    OptionalTrace(m_bTracePlayAudio, "PlayAudioSource(" + audio->Name() + ") ");
    audio->Play();
    // Giving up control between checks lets the engine go on while the sound plays. A sound that
    // is not playing right after Play ends the routine without a wait.
    while (audio->IsPlaying())
        co_await platform::FixedStep();
}

} // namespace velquin
