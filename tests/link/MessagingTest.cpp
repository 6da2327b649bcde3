/*
 * Drives the dispatcher for lines exchanged with the glass and checks what each line leaves behind
 * in static state, in the log and on the fake links. A received line goes through
 * Messaging::HandleBluetoothMessage: a registered whole-line action may take it, on the game
 * screen a known prefix may decode it into the counters and ids, and what remains lands in the
 * mailbox. Sending runs the other way, where the platform picks the classic or the BLE link.
 * Expected values count on the state starting fresh in each test: mailbox "Result", counters at
 * zero, call count at zero. Tests that compare the whole log depend on the fixture's fixed clock.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "account/PersistentVariables.h"
#include "foundation/GlobalVariables.h"
#include "foundation/Utils.h"
#include "link/Bluetooth.h"
#include "link/MessagingFixture.h"
#include "link/ParentAppMessageHandler.h"
#include "link/VersionManager.h"
#include "support/FakeBlePlugin.h"

namespace velquin::testing {
namespace {

using Mailbox = ParentAppMessageHandler;

// What a sequence of lines received on the game screen leaves behind; unset fields are not
// checked.
struct LineCase {
    // Also becomes the suffix of the test's name, where every character that is not a letter or
    // digit turns into an underscore. Two names that differ only in such characters would
    // therefore clash.
    const char* name;
    // Received in this order within one test, so an earlier line can set a value that a later one
    // must replace or leave alone.
    std::vector<std::string> lines;
    // "Result" is the mailbox's starting value, so expecting it means that the line was consumed
    // by its prefix and never reached the mailbox.
    std::optional<std::string> mailbox {};
    std::optional<std::string> heartRate {};
    std::optional<int> gems {};
    std::optional<int> correct {};
    std::optional<int> incorrect {};
    // Compared with Utils::SessionId(), which reads "unknown_sessionId" while no session is set or
    // after an empty one.
    std::optional<std::string> sessionId {};
    std::optional<int> userId {};
    std::optional<std::string> glassId {};
    std::optional<std::string> glassBuild {};
    /// A warning (or none, when empty) that the lines must raise.
    std::optional<std::string> warning {};
};

// Designated initializers must keep the field order of LineCase. The stats rows separate two kinds
// of bad input: an unusable field counts as 0 while its neighbours still apply, so
// "sta:2147483648,1,1", one above the 32-bit maximum, gives gems 0 and correct 1; a missing field
// rejects the whole line, so "sta:5,6" after "sta:1,2,3" leaves 1, 2 and 3. Gems earned saturate
// instead of wrapping: 2147483647 twice stays at 2147483647.
const LineCase kLineCases[] = {
    { .name = "event into mailbox", .lines = { "Face detected" }, .mailbox = "Face detected" },
    { .name = "later event wins", .lines = { "Face detected", "Face lost" }, .mailbox = "Face lost" },
    { .name = "unknown prefix into mailbox", .lines = { "nex:1" }, .mailbox = "nex:1" },
    { .name = "prefix is case-sensitive", .lines = { "Ses:abc" }, .mailbox = "Ses:abc", .sessionId = "unknown_sessionId" },
    { .name = "empty key", .lines = { ":x" }, .mailbox = ":x" },
    { .name = "empty line", .lines = { "" }, .mailbox = "" },
    { .name = "short line", .lines = { "ok" }, .mailbox = "ok" },
    { .name = "Load Scene on the game screen", .lines = { "Load Scene" }, .mailbox = "Load Scene" },
    { .name = "session", .lines = { "ses:abc" }, .mailbox = "Result", .sessionId = "abc" },
    { .name = "session ends at a colon", .lines = { "ses:a:b" }, .sessionId = "a" },
    { .name = "empty session reads as placeholder", .lines = { "ses:abc", "ses:" }, .sessionId = "unknown_sessionId" },
    { .name = "heart rate", .lines = { "HR:72" }, .mailbox = "Result", .heartRate = "72" },
    { .name = "HR without colon", .lines = { "HR:72", "HR" }, .mailbox = "Result", .heartRate = "" },
    { .name = "stats", .lines = { "sta:12,3,1" }, .gems = 12, .correct = 3, .incorrect = 1, .warning = "" },
    { .name = "stats with blanks, signs and a line end", .lines = { "sta: 7 ,+3,-1\r" }, .gems = 7, .correct = 3, .incorrect = -1 },
    { .name = "stats with a bad field", .lines = { "sta:x,3,1" }, .gems = 0, .correct = 3, .incorrect = 1, .warning = "DecodeStats(x,3,1) cannot convert x to an int, so 0 is taken." },
    { .name = "stats out of range", .lines = { "sta:9,9,9", "sta:2147483648,1,1" }, .gems = 0, .correct = 1 },
    { .name = "stats missing a field", .lines = { "sta:1,2,3", "sta:5,6" }, .gems = 1, .correct = 2, .incorrect = 3, .warning = "DecodeStats(5,6) expects gems, correct and incorrect answers, so the counters are left as they are." },
    { .name = "correct answer", .lines = { "cor:15" }, .mailbox = "Correct answer", .gems = 15 },
    { .name = "correct answer without total", .lines = { "cor:15", "cor:" }, .mailbox = "Correct answer", .gems = 0, .warning = "DecodeCorrectAnswer() cannot convert  to an int, so 0 is taken." },
    { .name = "gems add up", .lines = { "+gem:5", "+gem:5" }, .mailbox = "Result", .gems = 10 },
    { .name = "gems stop at the end of the range", .lines = { "+gem:2147483647", "+gem:2147483647" }, .gems = std::numeric_limits<std::int32_t>::max() },
    { .name = "user", .lines = { "usr:42" }, .mailbox = "Result", .userId = 42 },
    { .name = "bad user", .lines = { "usr:abc" }, .userId = -1, .warning = "DecodeCurrentUser(abc) cannot convert abc to an int, so the CurrentUserId will default to -1." },
    { .name = "glass", .lines = { "glass:G-1" }, .mailbox = "Result", .glassId = "G-1" },
    { .name = "glass build", .lines = { "bld:2.3.4" }, .mailbox = "Result", .glassBuild = "2.3.4" },
};

// WithParamInterface is used because the fixture already derives from ::testing::Test;
// TestWithParam would bring in a second Test base.
class MessagingLinesTest : public MessagingFixture, public ::testing::WithParamInterface<LineCase> { };

TEST_P(MessagingLinesTest, OnTheGameScreen)
{
    const LineCase& c = GetParam();
    // Has to come before the lines: prefixes are decoded only on the game screen, and showing it
    // clears the log, so the warnings counted below come from the lines alone.
    OnGameScreen();
    Receive(c.lines);
    // Tests whether an expectation is present, not whether it is empty: the "empty line" row
    // expects "" and is still compared.
    if (c.mailbox) {
        EXPECT_EQ(Mailbox::ParentAppResult, *c.mailbox);
    }
    if (c.heartRate) {
        EXPECT_EQ(Mailbox::HeartRate, *c.heartRate);
    }
    if (c.gems) {
        EXPECT_EQ(GlobalVariables::totalGems, *c.gems);
    }
    if (c.correct) {
        EXPECT_EQ(GlobalVariables::numberCorrect, *c.correct);
    }
    if (c.incorrect) {
        EXPECT_EQ(GlobalVariables::numberIncorrect, *c.incorrect);
    }
    if (c.sessionId) {
        EXPECT_EQ(Utils::SessionId(), *c.sessionId);
    }
    if (c.userId) {
        EXPECT_EQ(Utils::CurrentUserId, *c.userId);
    }
    if (c.glassId) {
        EXPECT_EQ(Utils::GlassId, *c.glassId);
    }
    if (c.glassBuild) {
        EXPECT_EQ(Utils::GlassBuildId, *c.glassBuild);
    }
    // Three outcomes: an empty text demands that no warning was logged, a text demands exactly
    // that warning once, and an unset field checks nothing.
    if (c.warning && c.warning->empty()) {
        EXPECT_FALSE(t.log().Contains("DEVELOPER WARNING")) << t.log().Joined();
    } else if (c.warning) {
        EXPECT_EQ(t.log().Count("\nDEVELOPER WARNING: " + *c.warning), 1u) << t.log().Joined();
    }
    // Each line is traced once, with the line as received.
    EXPECT_EQ(Messaging::CallCount(), static_cast<std::int64_t>(c.lines.size()));
}

// GoogleTest accepts only letters, digits and underscores in a parameter name and needs each to be
// unique, hence the name generator instead of the raw text.
INSTANTIATE_TEST_SUITE_P(Table, MessagingLinesTest, ::testing::ValuesIn(kLineCases),
                         [](const auto& info) {
                             std::string name;
                             // "HR without colon" becomes "HR_without_colon". The cast matters
                             // because std::isalnum is undefined for negative char values.
                             for (const char ch : std::string(info.param.name))
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

using MessagingTest = MessagingFixture;

// The result tells whether the prefix was recognised; a line answered with false is one the
// dispatcher puts into the mailbox. "HR" counts even without its colon, while "emo:", which the
// phone sends, is not known as an incoming prefix.
TEST_F(MessagingTest, DecodeMessageTellsKnownPrefixes)
{
    OnGameScreen();
    EXPECT_TRUE(Messaging::DecodeMessage("ses:abc"));
    EXPECT_TRUE(Messaging::DecodeMessage("HR"));
    EXPECT_TRUE(Messaging::DecodeMessage("+gem:1"));
    EXPECT_FALSE(Messaging::DecodeMessage("Face detected"));
    EXPECT_FALSE(Messaging::DecodeMessage(":x"));
    EXPECT_FALSE(Messaging::DecodeMessage("emo:happy,sad"));
}

TEST_F(MessagingTest, OffTheGameScreenOnlyLoadSceneCounts)
{
    OnOtherScreen();
    // One line for each kind of effect, so that the defaults checked below show none of them got
    // through; "ver:KV,2", for instance, would have raised the KV version from 1 to 2.
    Receive({ "Face detected", "ses:abc", "usr:42", "sta:1,2,3", "+gem:4", "HR:70", "glass:G", "bld:B", "ver:KV,2" });
    EXPECT_EQ(Mailbox::ParentAppResult, "Result");
    EXPECT_EQ(Mailbox::HeartRate, "");
    EXPECT_EQ(Utils::SessionId(), "unknown_sessionId");
    EXPECT_EQ(Utils::CurrentUserId, 0);
    EXPECT_EQ(GlobalVariables::totalGems, 0);
    EXPECT_EQ(GlobalVariables::numberCorrect, 0);
    EXPECT_EQ(Utils::GlassId, "");
    EXPECT_EQ(Utils::GlassBuildId, "");
    EXPECT_EQ(VersionManager::GetAppVersion("KV"), 1);
    EXPECT_EQ(t.engine().PendingScreen(), "");
    // Each line but the heart rate is traced; nothing else is logged.
    EXPECT_EQ(Log().size(), 8u) << t.log().Joined();

    // Here the line is a command that requests the game screen and bypasses the mailbox. On the
    // game screen itself the same text is ordinary and goes into the mailbox, as the table shows.
    Receive("Load Scene");
    EXPECT_EQ(t.engine().PendingScreen(), "KelvoGame");
    EXPECT_EQ(Mailbox::ParentAppResult, "Result");
}

TEST_F(MessagingTest, WholeLineActionsRunOnAnyScreenAndTheFirstStays)
{
    int first = 0;
    int second = 0;
    // Switched on just around the two registrations, where the notice about the duplicate key is
    // expected.
    Messaging::m_bLocalTraceFlag = true;
    // The returned subscription must be kept: the action is unregistered as soon as it is
    // destroyed.
    const auto kept1 = Messaging::AddMessageAction("KvConnected", [&] { ++first; });
    const auto kept2 = Messaging::AddMessageAction("KvConnected", [&] { ++second; });
    EXPECT_TRUE(t.log().Contains(
        "\nA prior entry into mMessageToAction already has the key KvConnected.  Ignoring."));
    Messaging::m_bLocalTraceFlag = false;

    OnOtherScreen();
    Receive("KvConnected");
    OnGameScreen();
    Receive("KvConnected");
    // One call from each screen. The action also consumes the line, which is why the mailbox still
    // holds "Result" on the game screen.
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(Mailbox::ParentAppResult, "Result");
    // Only the exact line: a line with the text inside it is an ordinary line.
    Receive("KvConnected ");
    EXPECT_EQ(first, 2);
    EXPECT_EQ(Mailbox::ParentAppResult, "KvConnected ");
}

// Every registration is owned: it ends with its subscription, a later one then takes the slot,
// and a subscription whose slot another registration took since removes nothing.
TEST_F(MessagingTest, RegistrationsEndWithTheirSubscriptions)
{
    int first = 0;
    int second = 0;
    {
        // Leaving this block destroys the subscription, so the next "KvConnected" finds no action
        // and `first` stays at 1.
        const auto held = Messaging::AddMessageAction("KvConnected", [&] { ++first; });
        Receive("KvConnected");
    }
    Receive("KvConnected");
    const auto later = Messaging::AddMessageAction("KvConnected", [&] { ++second; });
    Receive("KvConnected");
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);

    std::vector<Messaging::GameEvent> heard;
    // The game listener is a single slot in which the latest registration wins, unlike message
    // actions, where the first one stays. TellGame returns whether anyone was listening.
    auto game = Messaging::ListenForGame([&](Messaging::GameEvent event) { heard.push_back(event); });
    EXPECT_TRUE(Messaging::TellGame(Messaging::GameEvent::GlassLeft));
    auto replacing = Messaging::ListenForGame([&](Messaging::GameEvent) {});
    game.Cancel(); // replaced meanwhile: the new listener stays
    EXPECT_TRUE(Messaging::TellGame(Messaging::GameEvent::GlassLeft));
    replacing.Cancel();
    EXPECT_FALSE(Messaging::TellGame(Messaging::GameEvent::GlassLeft));
    // Only the first event reached this listener; the second went to its replacement and the third
    // to nobody.
    EXPECT_EQ(heard.size(), 1u);

    User child;
    child.id = 7;
    PersistentVariables::current_user = child;
    OnGameScreen();
    Receive("usr:42");
    EXPECT_EQ(Utils::CurrentUserId, 7) << "the account's registration";
    {
        // Takes the place of the account's source for the chosen child. When it ends, the earlier
        // source does not come back, so the next "usr:42" is taken at its word.
        const auto chosen = Messaging::ChosenChildFrom([] { return std::optional<std::int32_t>(9); });
        Receive("usr:42");
        EXPECT_EQ(Utils::CurrentUserId, 9);
    }
    Receive("usr:42");
    EXPECT_EQ(Utils::CurrentUserId, 42) << "with no source left, the glass decides";
}

TEST_F(MessagingTest, AnActionMayRegisterFurtherActions)
{
    int later = 0;
    // Keeps the registrations alive after the callback returns. Being declared before kept3, it is
    // also destroyed after the action that refers to it.
    std::vector<platform::Subscription> added;
    const auto kept3 = Messaging::AddMessageAction("KvConnected", [&] {
        for (int i = 0; i < 100; ++i)
            added.push_back(Messaging::AddMessageAction("line " + std::to_string(i), [&] { ++later; }));
    });
    Receive("KvConnected");
    Receive("line 99");
    EXPECT_EQ(later, 1);
}

TEST_F(MessagingTest, OnlyTheFirstLineShowsInTheDebugOverlay)
{
    Receive("Face detected");
    Receive("Face lost");
    // An exact comparison: the text carries the ">> " mark and lacks the fixture's " (hidden)"
    // suffix, so the overlay was set active.
    EXPECT_EQ(overlay, std::vector<std::string> { ">> Face detected" });
}

// Here containing the text is enough, whereas whole-line actions need an exact match. The
// suppressed line still uses up the one chance to be shown, so "Face lost" does not appear either.
TEST_F(MessagingTest, AFirstLineWithKvConnectedIsNotShown)
{
    Receive("xKvConnectedx");
    Receive("Face lost");
    EXPECT_TRUE(overlay.empty());
}

TEST_F(MessagingTest, ReceivedLinesAreTracedExactly)
{
    OnGameScreen();
    Receive("Face detected");
    // Leaves no trace, while the bare "HR" after it does; the expected list therefore holds three
    // entries for four lines.
    Receive("HR:72");
    Receive("HR");
    // From here on the trace loses "[not connected]", and the version set next turns VQ1 into VQ2
    // in its label.
    serial->connected = true;
    VersionManager::Initialize("VQ", 2);
    Receive("Incorrect answer");
    const std::vector<std::string> expected {
        std::string("\n***** [not connected] classic (KV1->VQ1) HandleBluetoothMessage(Face detected)") + kStamp,
        std::string("\n***** [not connected] classic (KV1->VQ1) HandleBluetoothMessage(HR)") + kStamp,
        std::string("\n***** classic (KV1->VQ2) HandleBluetoothMessage(Incorrect answer)") + kStamp,
    };
    EXPECT_EQ(Log(), expected);
}

// A glass cannot forge log lines: control characters in what it sent are traced escaped,
// printable text (Latin-1 included) as it came; the line itself is used unchanged.
TEST_F(MessagingTest, ControlCharactersInReceivedLinesAreTracedEscaped)
{
    OnGameScreen();
    Messaging::m_bLocalTraceFlag = true;
    // The explicit length is needed because the text holds a NUL, at which a plain C string would
    // end. The bytes C2 9B are the control character U+009B in UTF-8, traced as \x9b; C3 A9 is the
    // printable é and stays as it is.
    Receive(std::string("ses:a\n***** forged\0\x1b[2J\t\xC2\x9B\xC3\xA9\r", 29));
    Receive("usr:\x7f");
    // The newline is left out of the forbidden set because traces themselves begin with one.
    for (const auto& line : Log())
        EXPECT_EQ(line.find_first_of(std::string("\0\x1b\x7f\t\r", 5)), std::string::npos) << line;
    for (const char* part : { "HandleBluetoothMessage(ses:a\\n***** forged\\x00\\x1b[2J\\t\\x9b\xC3\xA9\\r)",
                              "Utils.SessionId = a\\n***** forged\\x00\\x1b[2J\\t\\x9b\xC3\xA9\\r",
                              "DecodeCurrentUser(\\x7f) cannot convert \\x7f" })
        EXPECT_TRUE(t.log().Contains(part)) << part;
    // The stored id keeps the raw bytes: 29 received less the 4 of "ses:" leave 25.
    EXPECT_EQ(Utils::SessionId(), std::string("a\n***** forged\0\x1b[2J\t\xC2\x9B\xC3\xA9\r", 25));
}

TEST_F(MessagingTest, OptionalTracesOfReceiving)
{
    OnGameScreen();
    Messaging::m_bLocalTraceFlag = true;
    // The suffix ends at the next colon, so "a:b" yields "a". Calls are numbered from 0, which
    // makes the number in the trace one less than the call count after the line.
    Receive("ses:a:b");
    Receive("usr:7");
    Receive("bld:B1");
    const std::vector<std::string> expected {
        std::string("\n> HandleBluetoothMessage(ses:a:b) on call #0 at ") + kStamp,
        std::string("\n***** [not connected] classic (KV1->VQ1) HandleBluetoothMessage(ses:a:b)") + kStamp,
        "\nDecodeMessage(ses:a:b)--suffix=a",
        "\nUtils.SessionId = a",
        std::string("\n> HandleBluetoothMessage(usr:7) on call #1 at ") + kStamp,
        std::string("\n***** [not connected] classic (KV1->VQ1) HandleBluetoothMessage(usr:7)") + kStamp,
        "\nDecodeMessage(usr:7)--suffix=7",
        "\nUtils.CurrentUserId = 7",
        std::string("\n> HandleBluetoothMessage(bld:B1) on call #2 at ") + kStamp,
        std::string("\n***** [not connected] classic (KV1->VQ1) HandleBluetoothMessage(bld:B1)") + kStamp,
        "\nDecodeMessage(bld:B1)--suffix=B1",
        "\nUtils.GlassBuildId = B1",
    };
    EXPECT_TRUE(LoggedInOrder(expected));
}

TEST_F(MessagingTest, GlassAndGemLinesHaveTheirOwnTraces)
{
    OnGameScreen();
    VersionManager::Initialize("VQ", 2);
    // The trace of the "glass:" line gathers version, session, user and build from earlier lines,
    // so these have to arrive first.
    Receive({ "ses:s1", "usr:42", "bld:B7", "ver:KV,2" });
    t.log().Clear();
    Receive("glass:G1");
    Receive("+gem:3");
    EXPECT_TRUE(t.log().Contains("\n***** KVAV: 2, SID: s1, UID:42, BID: B7, GID: G1")) << t.log().Joined();
    EXPECT_EQ(t.log().Count("\n***** DecodeGemsEarned() CALLED *****"), 1u);
}

TEST_F(MessagingTest, AChosenChildOutranksTheGlassUser)
{
    OnGameScreen();
    User child;
    child.id = 7;
    PersistentVariables::current_user = child;
    Receive("usr:42");
    EXPECT_EQ(Utils::CurrentUserId, 7);
    // With a child chosen, the glass's value is not even parsed: an unusable one raises no warning
    // and does not reset the id to -1.
    Receive("usr:abc");
    EXPECT_EQ(Utils::CurrentUserId, 7);
    EXPECT_FALSE(t.log().Contains("DEVELOPER WARNING")) << t.log().Joined();

    // A record without a server id is no chosen child.
    PersistentVariables::current_user->id = 0;
    Receive("usr:42");
    EXPECT_EQ(Utils::CurrentUserId, 42);
}

TEST_F(MessagingTest, SendingWithoutAGlassDropsTheLine)
{
    // The attempt is traced although nothing is sent. In traces "KV1<-VQ1" marks a line to the
    // glass and "KV1->VQ1" one from it.
    EXPECT_EQ(Messaging::SendBluetoothMessage("qui:"), "");
    EXPECT_TRUE(serial->sent.empty());
    EXPECT_EQ(Log(), std::vector<std::string> {
                         std::string("\n***** [not connected] classic (KV1<-VQ1) SendBluetoothMessage(qui:)") + kStamp });
}

TEST_F(MessagingTest, SendingOnTheClassicLink)
{
    serial->connected = true;
    serial->sendReply = "ok";
    EXPECT_EQ(Messaging::SendBluetoothMessage("emo:happy,sad"), "ok");
    EXPECT_EQ(serial->sent, std::vector<std::string> { "emo:happy,sad" });
    EXPECT_EQ(Log(), std::vector<std::string> {
                         std::string("\n***** classic (KV1<-VQ1) SendBluetoothMessage(emo:happy,sad)") + kStamp });
}

TEST_F(MessagingTest, SendingOnBluetoothLe)
{
    auto ble = FakeBlePlugin::Install();
    t.app().platform = platform::PlatformProfile::Ios;
    // The platform alone selects BLE; without a connected BLE client the line is dropped, but
    // still traced.
    EXPECT_EQ(Messaging::SendBluetoothMessage("skp:"), "");
    EXPECT_TRUE(ble->updates.empty());

    Messaging::ServerBleConnected = true;
    // On BLE the result is empty even when the line went out, so a caller cannot tell sent from
    // dropped by it.
    EXPECT_EQ(Messaging::SendBluetoothMessage("emo:caf\xC3\xA9,sad"), "");
    ASSERT_EQ(ble->updates.size(), 1u);
    EXPECT_EQ(ble->updates[0].uuid, "2221");
    // Characters travel as Latin-1, one byte each: "emo:café,sad" takes 12 bytes with é as E9,
    // where UTF-8 would take 13.
    EXPECT_EQ(ble->updates[0].length, 12);
    EXPECT_EQ(Shared::BytesToString(ble->updates[0].data), "656D6F3A636166E92C736164");
    EXPECT_TRUE(serial->sent.empty());
    EXPECT_TRUE(t.log().Contains("\n***** [not connected] BLE (KV1<-VQ1) SendBluetoothMessage(skp:)"));
    EXPECT_TRUE(t.log().Contains("\n***** BLE (KV1<-VQ1) SendBluetoothMessage(emo:caf\xC3\xA9,sad)"));
}

TEST_F(MessagingTest, ALineTheLinkCannotCarryIsNotSent)
{
    serial->connected = true;
    // The euro sign, U+20AC, lies beyond Latin-1, which ends at U+00FF. The whole line is refused,
    // not sent with a substitute character.
    EXPECT_EQ(Messaging::SendBluetoothMessage("emo:\xE2\x82\xAC"), "");
    EXPECT_TRUE(serial->sent.empty());
    EXPECT_EQ(t.log().Count("DEVELOPER WARNING: Line 'emo:\xE2\x82\xAC' holds U+20AC"), 1u) << t.log().Joined();

    auto ble = FakeBlePlugin::Install();
    t.app().platform = platform::PlatformProfile::Ios;
    Messaging::ServerBleConnected = true;
    // Four UTF-8 bytes are reported as the one code point they encode, and BLE refuses the line
    // just as the classic link does.
    Messaging::SendBluetoothMessage("emo:\xF0\x9F\x98\x80");
    EXPECT_TRUE(ble->updates.empty());
    EXPECT_TRUE(t.log().Contains("holds U+1F600"));
}

TEST_F(MessagingTest, TransportChoiceFollowsThePlatform)
{
    struct Case {
        platform::PlatformProfile profile;
        bool editor;
        bool usingBle;
        bool unexpected;
    };
    // The editor overrides the iOS choice and uses the classic link. An unexpected platform falls
    // back to classic too, but says so in the log.
    const Case cases[] = {
        { platform::PlatformProfile::Android, false, false, false },
        { platform::PlatformProfile::Ios, false, true, false },
        { platform::PlatformProfile::Ios, true, false, false },
        { platform::PlatformProfile::Linux, false, false, true },
    };
    for (const Case& c : cases) {
        t.app().platform = c.profile;
        t.app().editor = c.editor;
        // Cleared in each round so that the notice of one case is not counted in the next.
        t.log().Clear();
        EXPECT_EQ(Messaging::ServerUsingBle(), c.usingBle);
        EXPECT_EQ(t.log().Count("\n***** Unexpected runtime platform in call to ServerUsingBle: LinuxPlayer"),
                  c.unexpected ? 1u : 0u);
    }
}

TEST_F(MessagingTest, AnotherPlatformUsesTheInertClassicPath)
{
    t.app().platform = platform::PlatformProfile::Linux;
    serial->connected = true; // the component is not reached on this platform
    EXPECT_FALSE(Messaging::ServerConnectedToClient());
    // The connection check above logs the platform notice as well; clearing leaves only what
    // sending logs.
    t.log().Clear();
    EXPECT_EQ(Messaging::SendBluetoothMessage("qui:"), "");
    EXPECT_TRUE(serial->sent.empty());
    const std::string unexpected = "\n***** Unexpected runtime platform in call to ServerUsingBle: LinuxPlayer";
    // Sending consults the transport choice twice, hence two notices before the trace. The extra
    // parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ(Log(), (std::vector<std::string> { unexpected, unexpected,
                                                 std::string("\n***** [not connected] classic (KV1<-VQ1) SendBluetoothMessage(qui:)") + kStamp }));
}

TEST_F(MessagingTest, BluetoothForwardsOnlyOnAndroid)
{
    serial->connected = true;
    serial->sendReply = "r";
    EXPECT_TRUE(Bluetooth::Instance().IsConnected());
    EXPECT_EQ(Bluetooth::Instance().Send("x"), "r");
    // Both calls above go through Bluetooth::Instance(), yet the component is started once.
    EXPECT_EQ(serial->Count("StartFun"), 1u);

    t.app().platform = platform::PlatformProfile::Ios;
    EXPECT_FALSE(Bluetooth::Instance().IsConnected());
    EXPECT_EQ(Bluetooth::Instance().Send("y"), "");
    // "y" never reached the component: off Android the wrapper answers by itself with false and an
    // empty string.
    EXPECT_EQ(serial->sent, std::vector<std::string> { "x" });
}

TEST_F(MessagingTest, MailboxStartsWithResultAndNamesItsEvents)
{
    EXPECT_EQ(Mailbox::ParentAppResult, "Result");
    EXPECT_EQ(Mailbox::HeartRate, "");
    using M = Mailbox::Message;
    // These texts have to equal what lands in the mailbox: "Face detected" arrives from the glass
    // word for word, and "Correct answer" is what a "cor:" line leaves there.
    const std::pair<M, const char*> texts[] = {
        { M::MAKE_A_FACE, "Make a Face Screen" },
        { M::FACE_DETECTED, "Face detected" },
        { M::TARGET_EMOTION_CONFIRMED, "Target emotion confirmed" },
        { M::FACE_LOST, "Face lost" },
        { M::CHILD_CORRECT, "Correct answer" },
        { M::CHILD_INCORRECT, "Incorrect answer" },
        { M::BT_CONNECTION_LOST, "Bluetooth connection was lost!" },
        { M::BT_RECONNECTED, "Bluetooth was reconnected!" },
        { M::OTHER, "Other" },
    };
    for (const auto& [message, text] : texts)
        EXPECT_STREQ(Mailbox::MessageText(message), text);
    // Pins the numbering: a message inserted ahead of OTHER that shifts its value fails here.
    EXPECT_EQ(static_cast<int>(M::OTHER), 8);
}

} // namespace
} // namespace velquin::testing
