/*
 * Checks the static helpers of Shared and the integer parser of Culture, mostly by running tables
 * of inputs against exact results. Tests that depend on the log, the app profile or the clock
 * create a TestEngine first, change the profile through t.app() and move time on with t.Run().
 * Many expected texts are compared whole, leading newline included, so a change in the wording of
 * a trace fails here.
 */
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

#include "foundation/Culture.h"
#include "foundation/Shared.h"
#include "platform/engine/Engine.h"
#include "platform/media/AudioPlayer.h"
#include "support/TestEngine.h"

namespace velquin::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Line breaks and tabs become their two-character escapes, other control characters "\x" and two
// lowercase hex digits. The check goes by character, not by byte: C2 85 is the single control
// U+0085 and gives one "\x85", while C2 A0 is printable and stays. A backslash is not doubled, so
// the shown text can't be turned back reliably.
TEST(SharedTraceTest, VisibleEscapesControlCharactersOnly)
{
    // The length 7 keeps the NUL and what follows it; built from the bare literal, the string
    // would end after "nul".
    const std::pair<std::string, std::string> cases[] = {
        { "plain text: 1 + 1 = 2 \\ ok", "plain text: 1 + 1 = 2 \\ ok" },
        { "a\nb\rc\td", "a\\nb\\rc\\td" },
        { std::string("nul\0end", 7), "nul\\x00end" },
        { "\x1b[31m\x7f", "\\x1b[31m\\x7f" },
        { "caf\xC3\xA9 \xC2\xA0\xC3\xBF \xE4\xB8\xAD", "caf\xC3\xA9 \xC2\xA0\xC3\xBF \xE4\xB8\xAD" },
        { "c1 \xC2\x85 \xC2\x9F", "c1 \\x85 \\x9f" },
        { "", "" },
    };
    for (const auto& [text, shown] : cases)
        EXPECT_EQ(Shared::Visible(text), shown) << text;
}

TEST(SharedTraceTest, EachFunctionWritesOneExactText)
{
    TestEngine t;
    // Leaves nothing in the log, hence four expected entries for five calls.
    Shared::OptionalTrace(false, "hidden");
    Shared::OptionalTrace(true, "abc");
    Shared::AlwaysTrace("x");
    Shared::Warn("x");
    Shared::ReportException("while loading", std::runtime_error("boom"));
    // An entry is what one call writes, not one line of text: the exception's several lines count
    // as one.
    const std::vector<std::string> expected {
        "\nabc",
        "\n***** x",
        "\nDEVELOPER WARNING: x",
        "\nEXCEPTION: while loading\n     MESSAGE: boom\n    STACK:\n",
    };
    EXPECT_EQ(t.log().Lines(), expected);
}

TEST(SharedTraceTimeTest, InvariantDateWithDayAndMilliseconds)
{
    struct Case {
        // Steps of 100 ns since 01/01/0001, 10,000 to the millisecond. 630822815990070000 lies
        // 9,930,000 steps, or 993 ms, before the year 2000, which gives 23:59:59 and 7ms.
        std::int64_t ticks;
        const char* message;
        const char* text;
    };
    // Milliseconds are cut off, not rounded, and not padded: one step before 2000 still reads
    // 999ms in 1999. A negative count shows the same date as 0.
    const Case cases[] = {
        { 638452192891230000LL, "msg", "msg, Tuesday, 03/05/2024 07:08:09 123ms" },
        { 630822815990070000LL, "", ", Friday, 12/31/1999 23:59:59 7ms" },
        { 0, "", ", Monday, 01/01/0001 00:00:00 0ms" },
        { -5, "", ", Monday, 01/01/0001 00:00:00 0ms" },
        { 630822815999999999LL, "", ", Friday, 12/31/1999 23:59:59 999ms" },
        { 630822816000000000LL, "", ", Saturday, 01/01/2000 00:00:00 0ms" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Shared::TraceTime(c.ticks, c.message), c.text) << c.ticks;
}

TEST(SharedTraceTimeTest, CurrentTimeComesFromTheAppClock)
{
    TestEngine t;
    // Relies on the fixed start time that TestEngine gives the app clock.
    EXPECT_EQ(Shared::TraceTime(""), ", Tuesday, 12/17/2024 02:40:00 0ms");
    // The clock is asked at each call, so the new function counts from the next TraceTime() on.
    t.app().localTicks = [] { return 638452192891230000LL; };
    EXPECT_EQ(Shared::TraceTime("at"), "at, Tuesday, 03/05/2024 07:08:09 123ms");
}

TEST(SharedPrefixTest, ExactAndCaseSensitive)
{
    EXPECT_TRUE(Shared::ContainsPrefix("HR:72", "HR:"));
    EXPECT_FALSE(Shared::ContainsPrefix("hr:72", "HR:"));
    EXPECT_FALSE(Shared::ContainsPrefix("ok", "HR:"));
    // A text that is only the beginning of the prefix does not match, while an empty prefix
    // matches even an empty text.
    EXPECT_FALSE(Shared::ContainsPrefix("HR", "HR:"));
    EXPECT_TRUE(Shared::ContainsPrefix("", ""));
    EXPECT_TRUE(Shared::ContainsPrefix("HR:", "HR:"));
}

TEST(SharedAlmostEqualTest, FloatsAndVectors)
{
    EXPECT_TRUE(Shared::AlmostEqual(1.0f, 1.00005f));
    // The limit for floats lies between the accepted 0.00005 and the refused 0.0002.
    EXPECT_FALSE(Shared::AlmostEqual(1.0f, 1.0002f));
    EXPECT_TRUE(Shared::AlmostEqual(-2.0f, -2.00005f));
    EXPECT_TRUE(Shared::AlmostEqual(platform::Vec3 { 0, 0, 0 }, platform::Vec3 { 0.009f, 0, 0 }));
    EXPECT_FALSE(Shared::AlmostEqual(platform::Vec3 { 0, 0, 0 }, platform::Vec3 { 0.011f, 0, 0 }));
    // Vectors are compared by distance, not axis by axis: 0.006 on one axis would pass, but on all
    // three the length is about 0.0104, over the limit.
    EXPECT_FALSE(Shared::AlmostEqual(platform::Vec3 { 0, 0, 0 }, platform::Vec3 { 0.006f, 0.006f, 0.006f }));
}

TEST(SharedBytesTest, AsciiLinesRoundTrip)
{
    TestEngine t;
    const auto bytes = Shared::StringToByteArray("emo:happy,sad");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, (Bytes { 'e', 'm', 'o', ':', 'h', 'a', 'p', 'p', 'y', ',', 's', 'a', 'd' }));
    EXPECT_EQ(Shared::ByteArrayToString(*bytes), "emo:happy,sad");
    // Empty text is valid and gives an empty array; nullopt is kept for text that is refused.
    EXPECT_EQ(Shared::StringToByteArray(""), Bytes {});
    EXPECT_EQ(Shared::ByteArrayToString({}), "");
    EXPECT_TRUE(t.log().Lines().empty());
}

TEST(SharedBytesTest, EveryByteIsOneCharacterOfLatin1)
{
    const Bytes e9 { 233 };
    EXPECT_EQ(Shared::ByteArrayToString(e9), "\xC3\xA9"); // U+00E9 in UTF-8
    EXPECT_EQ(Shared::StringToByteArray("\xC3\xA9"), e9);

    Bytes all;
    // The counter is an int because a std::uint8_t would wrap from 255 to 0 and never end the
    // loop.
    for (int b = 0; b < 256; ++b)
        all.push_back(static_cast<std::uint8_t>(b));
    const std::string text = Shared::ByteArrayToString(all);
    // The first 128 characters take one byte each in UTF-8 and the other 128 take two, 384 in all.
    EXPECT_EQ(text.size(), 128u + 2u * 128u);
    EXPECT_EQ(Shared::StringToByteArray(text), all);
}

TEST(SharedBytesTest, TextTheLinkCannotCarryIsRefusedWithAWarning)
{
    TestEngine t;
    struct Case {
        const char* text;
        const char* warning;
    };
    // Text is refused either for a character above U+00FF, which has no single byte, or for broken
    // UTF-8. Positions count from 0, so the FF after "bad" is byte 3. The overlong C1 A9 would
    // decode to U+0069, well within range, so it has to be refused for its form.
    const Case cases[] = {
        { "emo:\xE2\x82\xAC", "Line 'emo:\xE2\x82\xAC' holds U+20AC, above U+00FF" },
        { "\xC4\x80", "holds U+0100" },
        { "a\xF0\x9F\x98\x80", "holds U+1F600" },
        { "bad\xFF", "is not UTF-8 text at byte 3" },
        { "\xC3", "is not UTF-8 text at byte 0" },     // cut short
        { "\xC1\xA9", "is not UTF-8 text at byte 0" }, // overlong
        { "\x80", "is not UTF-8 text at byte 0" },     // a lone continuation byte
    };
    for (const Case& c : cases) {
        // Without this the warnings of earlier cases would add up and the check for exactly one
        // line would fail.
        t.log().Clear();
        EXPECT_EQ(Shared::StringToByteArray(c.text), std::nullopt) << c.text;
        ASSERT_EQ(t.log().Lines().size(), 1u);
        EXPECT_TRUE(t.log().Contains(c.warning)) << t.log().Joined();
        EXPECT_TRUE(t.log().Contains("\nDEVELOPER WARNING: Line '"));
    }
}

TEST(SharedBytesTest, HexText)
{
    EXPECT_EQ(Shared::BytesToString(Bytes { 10, 255 }), "0AFF");
    EXPECT_EQ(Shared::BytesToString(Bytes {}), "");
    // Each byte takes two digits, so a zero byte or a small value keeps its leading zero.
    EXPECT_EQ(Shared::BytesToString(Bytes { 0, 0x9c }), "009C");
}

TEST(SharedPlatformTest, ChecksFollowTheAppProfile)
{
    TestEngine t;
    struct Case {
        platform::PlatformProfile profile;
        bool editor;
        bool ios;
        bool android;
        const char* name;
    };
    // The editor flag outranks the profile: with it set, both platform checks are false and the
    // name is "LinuxEditor", for iOS and Android alike.
    const Case cases[] = {
        { platform::PlatformProfile::Android, false, false, true, "Android" },
        { platform::PlatformProfile::Ios, false, true, false, "IPhonePlayer" },
        { platform::PlatformProfile::Linux, false, false, false, "LinuxPlayer" },
        { platform::PlatformProfile::Ios, true, false, false, "LinuxEditor" },
        { platform::PlatformProfile::Android, true, false, false, "LinuxEditor" },
    };
    for (const Case& c : cases) {
        t.app().platform = c.profile;
        t.app().editor = c.editor;
        EXPECT_EQ(Shared::RunningiOS(), c.ios) << c.name;
        EXPECT_EQ(Shared::RunningAndroid(), c.android) << c.name;
        EXPECT_EQ(Shared::RuntimePlatformName(), c.name);
    }
}

TEST(SharedPlatformTest, GlassModels)
{
    TestEngine t;
    // The match is case-sensitive, so "glass" alone is not taken for the device.
    const std::pair<const char*, bool> models[] = {
        { "Glass Enterprise Edition 2", true },
        { "QUALCOMM msm8998", true },
        { "glass", false },
        { "Pixel 7", false },
        { "Velquin Desktop", false },
    };
    for (const auto& [model, glass] : models) {
        t.app().deviceModel = model;
        EXPECT_EQ(Shared::RunningOnGlass(), glass) << model;
    }
}

TEST(SharedPlatformTest, DeviceIdentifiersOnTheirOwnPlatformOnly)
{
    TestEngine t;
    t.app().deviceUniqueId = "ABC-123";
    t.app().androidSerial = "SER42";

    t.app().platform = platform::PlatformProfile::Ios;
    EXPECT_EQ(Shared::GetIosId(), "ios_ABC-123");
    EXPECT_EQ(Shared::GetAndroidId(), "NO_ANDROID_ID");
    t.app().platform = platform::PlatformProfile::Android;
    EXPECT_EQ(Shared::GetAndroidId(), "SER42");
    EXPECT_EQ(Shared::GetIosId(), "NO_IOS_ID");
    // The profile is still Android here; the editor flag alone turns the serial into the
    // placeholder.
    t.app().editor = true;
    EXPECT_EQ(Shared::GetAndroidId(), "NO_ANDROID_ID");
    // The placeholder comes with a warning at each call: GetIosId() was called once off its
    // platform, GetAndroidId() twice, under iOS and in the editor.
    EXPECT_EQ(t.log().Count("\nDEVELOPER WARNING: GetIosId() was called while not running on an iOS device"), 1u);
    EXPECT_EQ(t.log().Count("\nDEVELOPER WARNING: GetAndroidId() was called while not running on an Android device"), 2u);
}

TEST(SharedPlatformTest, ActiveSceneName)
{
    TestEngine t;
    if (!platform::Engine::HasScreen("SharedTestScreen"))
        platform::Engine::RegisterScreen("SharedTestScreen", [] {});
    EXPECT_EQ(Shared::GetActiveSceneName(), "");
    t.LoadScreen("SharedTestScreen");
    EXPECT_EQ(Shared::GetActiveSceneName(), "SharedTestScreen");
}

// Plays for as long as the test says, on the engine's clock.
class TimedPlayer final : public platform::AudioPlayer {
public:
    explicit TimedPlayer(double seconds) : m_seconds(seconds) { }
    std::string Name() const override { return "chime"; }
    void Play() override
    {
        ++plays;
        // Measured on engine time, so the sound only gets nearer its end when the test runs
        // frames.
        m_end = platform::Engine::Get().Time() + m_seconds;
    }
    bool IsPlaying() const override { return plays > 0 && platform::Engine::Get().Time() < m_end; }
    int plays { 0 };

private:
    double m_seconds;
    double m_end { 0 };
};

// Has no behaviour of its own; it is there because routines are started on a component.
class RoutineHost final : public platform::Component { };

TEST(SharedAudioTest, TheRoutineLastsWhileTheSoundPlays)
{
    TestEngine t;
    // Turns on the "PlayAudioSource(chime)" line expected below, and has to be set before the
    // routine starts.
    Shared::m_bTracePlayAudio = true;
    auto& host = t.engine().CreateObject("host").AddComponent<RoutineHost>();
    auto player = std::make_shared<TimedPlayer>(0.25);
    host.StartRoutine("audio", Shared::PlayAudioSource(player));
    // No frame has run yet, so StartRoutine() itself must carry the routine as far as Play().
    EXPECT_EQ(player->plays, 1);
    EXPECT_EQ(t.log().Lines(), std::vector<std::string> { "\nPlayAudioSource(chime) " });
    // At 0.125 s the 0.25 s sound is still playing; the next run brings the clock to about 0.375
    // s, past its end.
    t.Run(0.125);
    EXPECT_TRUE(host.IsRoutineRunning("audio"));
    t.Run(0.25);
    EXPECT_FALSE(host.IsRoutineRunning("audio"));
}

TEST(SharedAudioTest, AMissingPlayerWarnsAndEnds)
{
    TestEngine t;
    auto& host = t.engine().CreateObject("host").AddComponent<RoutineHost>();
    host.StartRoutine("audio", Shared::PlayAudioSource(nullptr));
    // A null player must not leave the routine waiting: after one frame it is over, with the
    // warning as the whole log.
    t.Frame();
    EXPECT_FALSE(host.IsRoutineRunning("audio"));
    EXPECT_EQ(t.log().Lines(), std::vector<std::string> { "\nDEVELOPER WARNING: PlayAudioSource() has null audio." });
}

TEST(SharedCultureInt32Test, OptionalBlanksSignAndDigitsInRange)
{
    // Blanks may surround the number but not split it or follow the sign. Range goes by value, not
    // by length, so a long run of leading zeros still gives 1. The smallest value is written as a
    // subtraction because 2147483648 does not fit a 32-bit int.
    const std::pair<const char*, std::optional<std::int32_t>> cases[] = {
        { "42", 42 }, { " 42 ", 42 }, { "\t5\r\n", 5 }, { "+7", 7 }, { "-3", -3 }, { "0", 0 }, { "-0", 0 }, { "00000000000000000001", 1 }, { "2147483647", 2147483647 }, { "-2147483648", -2147483647 - 1 }, { "2147483648", std::nullopt }, { "-2147483649", std::nullopt }, { "99999999999999999999", std::nullopt }, { "", std::nullopt }, { " ", std::nullopt }, { "+", std::nullopt }, { "-", std::nullopt }, { "4 2", std::nullopt }, { "0x10", std::nullopt }, { "1.0", std::nullopt }, { "1,000", std::nullopt }, { "--1", std::nullopt }, { "+-1", std::nullopt }, { "- 1", std::nullopt }, { "abc", std::nullopt }, { "\xD9\xA1", std::nullopt }, // an Arabic-Indic digit
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(Culture::ParseInt32(text), value) << "'" << text << "'";
}

} // namespace
} // namespace velquin::testing
