/*
 * Checks how the version registry is filled, by Initialize and by "ver:" lines from the glass, and
 * how the stored numbers decide what the phone sends back. A received line travels through the
 * messaging layer into the registry, and a "bld:" line answers it once both sides stand at version
 * 2. Initialize has to come first, because versions of apps it has not registered are ignored. One
 * fixture starts connected and initialized; the other starts with an empty registry, so that first
 * use and its traces can be compared exactly.
 */
#include <gtest/gtest.h>

#include "foundation/Utils.h"
#include "link/MessagingFixture.h"
#include "link/VersionManager.h"

namespace velquin {

// Reaches the registry's private diagnostics.
struct VersionManagerProbe {
    // Plain forwarding is enough to reach private members. The struct stays outside the unnamed
    // namespaces because access is granted to one exact qualified name.
    static void TraceAppVersions() { VersionManager::TraceAppVersions(); }
    static std::int32_t GetAppMaxKnownVersion(const std::string& app) { return VersionManager::GetAppMaxKnownVersion(app); }
};

namespace testing {
namespace {

// A glass connected on the classic link, the registry initialized as the pairing screen does,
// and the game screen shown.
class VersionManagerHandshakeTest : public MessagingFixture {
protected:
    VersionManagerHandshakeTest()
    {
        // The connection and the registry are ready before any line can arrive, and the game
        // screen must be showing because version lines are dropped on others.
        serial->connected = true;
        VersionManager::Initialize(Utils::ThisApp, Utils::ThisAppVersion);
        OnGameScreen();
    }
    // 1.0.0 is the version the test app reports unless a test changes it.
    bool BuildLineSent() const
    {
        return std::find(serial->sent.begin(), serial->sent.end(), "bld:1.0.0") != serial->sent.end();
    }
};

// One received line and the state it must leave behind, starting from a glass at version 1.
struct VersionCase {
    const char* line;
    int kelvo;      ///< the glass's recorded version afterwards
    bool reporting; ///< UseMessagingVersion(VqReporting) afterwards, and so "bld:" sent
    // The text after the warning prefix, or null when the line must log no warning.
    const char* warning;
};

// Versions above the known maximum are capped, so 7 is stored as 2, but there is no lower bound
// and -3 stays. Spaces and a plus sign are accepted, and anything after a second comma or a colon
// is ignored. 2147483648 is one more than a 32-bit integer holds, so it fails like plain text
// does. App codes are case-sensitive. Every rejected line leaves the glass at 1.
const VersionCase kVersionCases[] = {
    { "ver:KV,2", 2, true, nullptr },
    { "ver:KV,7", 2, true, nullptr },
    { "ver:KV,1", 1, false, nullptr },
    { "ver:KV, 2 ", 2, true, nullptr },
    { "ver:KV,+2", 2, true, nullptr },
    { "ver:KV,0", 0, false, nullptr },
    { "ver:KV,-3", -3, false, nullptr },
    { "ver:KV,abc", 1, false, "Presumed version: abc cannot be converted to an integer in VersionManager.SetAppVersion()." },
    { "ver:KV,2147483648", 1, false, "Presumed version: 2147483648 cannot be converted to an integer in VersionManager.SetAppVersion()." },
    { "ver:KV,", 1, false, "Presumed version:  cannot be converted to an integer in VersionManager.SetAppVersion()." },
    { "ver:KV,2,9", 2, true, nullptr },
    { "ver:KV,2:x", 2, true, nullptr },
    { "ver:XY,2", 1, false, "Presumed App: XY is not a known app in VersionManager." },
    { "ver:kv,2", 1, false, "Presumed App: kv is not a known app in VersionManager." },
    { "ver:KV", 1, false, "DecodeAppVersion(KV) expects an app code and a version, so no version is recorded." },
};

TEST_F(VersionManagerHandshakeTest, ReceivedVersionLines)
{
    for (const VersionCase& c : kVersionCases) {
        SCOPED_TRACE(c.line);
        VersionManager::HandleVersionMessage("KV", "1"); // back to a glass that announced nothing newer
        VersionManager::Initialize(Utils::ThisApp, Utils::ThisAppVersion);
        // Cleared after the reset, so the warnings and sent lines counted below belong to this row
        // alone.
        t.log().Clear();
        serial->sent.clear();
        Receive(c.line);
        EXPECT_EQ(VersionManager::GetAppVersion("KV"), c.kelvo);
        // No row may change this app's own version, including those that name another app.
        EXPECT_EQ(VersionManager::GetAppVersion("VQ"), 2);
        EXPECT_EQ(VersionManager::UseMessagingVersion(VersionId::VqReporting), c.reporting);
        // The build line goes out exactly when reporting is in force, so rejected and low versions
        // send nothing.
        EXPECT_EQ(BuildLineSent(), c.reporting);
        EXPECT_EQ(t.log().Count("DEVELOPER WARNING"), c.warning ? 1u : 0u) << t.log().Joined();
        if (c.warning) {
            // The leading newline ties the match to the start of a log entry.
            EXPECT_TRUE(t.log().Contains(std::string("\nDEVELOPER WARNING: ") + c.warning)) << t.log().Joined();
        }
    }
}

TEST_F(VersionManagerHandshakeTest, NoBuildLineBeforeTheGlassAnnouncesItsVersion)
{
    // A glass that has announced nothing counts as version 1.
    EXPECT_EQ(VersionManager::GetAppVersion("KV"), 1);
    EXPECT_FALSE(VersionManager::UseMessagingVersion(VersionId::VqReporting));
    // Even a direct call sends nothing, since this app is at 2 but the glass still at 1. The
    // stored build id stays empty too.
    Messaging::SendBuildVersion();
    EXPECT_TRUE(serial->sent.empty());
    EXPECT_EQ(Utils::ThisAppBuildId, "");
}

TEST_F(VersionManagerHandshakeTest, TheBuildLineCarriesTheAppVersion)
{
    // Changed after the fixture was set up, so the build line must read the version at the moment
    // of sending.
    t.app().version = "3.1.4";
    Messaging::m_bLocalTraceFlag = true;
    Receive("ver:KV,2");
    EXPECT_EQ(serial->sent, std::vector<std::string> { "bld:3.1.4" });
    EXPECT_EQ(Utils::ThisAppBuildId, "3.1.4");
    EXPECT_TRUE(t.log().Contains("\nSendBuildVersion() -- bld:3.1.4"));
    // The trace already shows the glass at 2: its version is stored before the answer is sent.
    EXPECT_TRUE(t.log().Contains(std::string("\n***** classic (KV2<-VQ2) SendBluetoothMessage(bld:3.1.4)") + kStamp));
}

TEST_F(VersionManagerHandshakeTest, AVersionLineOnAnotherScreenIsDropped)
{
    OnOtherScreen();
    Receive("ver:KV,2");
    // The line is dropped before it reaches the registry, so there is neither a new version nor an
    // answer.
    EXPECT_EQ(VersionManager::GetAppVersion("KV"), 1);
    EXPECT_TRUE(serial->sent.empty());
}

TEST_F(VersionManagerHandshakeTest, TheGlassCanLowerThisAppsVersion)
{
    Receive("ver:KV,2");
    // A version line may name this app as well and overwrites its number. Reporting needs both
    // sides at 2, so it ends although the glass still stands there.
    Receive("ver:VQ,1");
    EXPECT_EQ(VersionManager::GetAppVersion("VQ"), 1);
    EXPECT_FALSE(VersionManager::UseMessagingVersion(VersionId::VqReporting));
    // Removes the build line that the first message caused.
    serial->sent.clear();
    VersionManager::SendVersionMessage();
    // At version 1 this app does not announce itself at all.
    EXPECT_TRUE(serial->sent.empty());
}

TEST_F(VersionManagerHandshakeTest, TheAnnouncementDependsOnThisAppsVersion)
{
    VersionManager::SendVersionMessage();
    EXPECT_EQ(serial->sent, std::vector<std::string> { "ver:VQ,2" });

    serial->sent.clear();
    // A second Initialize replaces this app's own number, here lowering it from 2 to 1.
    VersionManager::Initialize("VQ", 1);
    VersionManager::SendVersionMessage();
    EXPECT_TRUE(serial->sent.empty());
}

TEST_F(VersionManagerHandshakeTest, TheGlassVersionSurvivesAnotherInitialize)
{
    Receive("ver:KV,2");
    VersionManager::Initialize("VQ", 2);
    // Initialize sets only this app's version anew; what the glass announced earlier stays.
    EXPECT_EQ(VersionManager::GetAppVersion("KV"), 2);
    EXPECT_TRUE(VersionManager::IsAppKnown("VQ"));
    EXPECT_TRUE(VersionManager::IsAppKnown("KV"));
    EXPECT_FALSE(VersionManager::IsAppKnown("kv"));
}

using VersionManagerRegistryTest = MessagingFixture;

TEST_F(VersionManagerRegistryTest, StartsEmpty)
{
    EXPECT_FALSE(VersionManager::IsAppKnown("VQ"));
    // An unregistered app also reads as version 1, so IsAppKnown is the only way to tell the two
    // apart.
    EXPECT_EQ(VersionManager::GetAppVersion("VQ"), 1);
    VersionManager::HandleVersionMessage("KV", "2");
    // The announced 2 is discarded with a warning, because nothing has registered that app yet.
    EXPECT_EQ(VersionManager::GetAppVersion("KV"), 1);
    EXPECT_TRUE(t.log().Contains("\nDEVELOPER WARNING: Presumed App: KV is not a known app in VersionManager."));
}

TEST_F(VersionManagerRegistryTest, TracesOfInitializeAndLookups)
{
    VersionManager::m_bLocalTraceFlag = true;
    VersionManager::Initialize("VQ", 2);
    VersionManager::GetAppVersion("KV");
    VersionManager::GetAppVersion("VQ");
    serial->connected = true;
    // Drops the traces of the calls above, so the expected list starts with the announcement.
    t.log().Clear();
    VersionManager::SendVersionMessage();
    VersionManagerProbe::TraceAppVersions();
    // Sending looks up this app's version first to decide whether to announce, then both versions
    // for the stamp of the outgoing line. The glass has no entry, so its lookup traces as none,
    // yet the stamp and the final listing show the default of 1.
    const std::vector<std::string> expected {
        "\n> VM.GetAppVersion(VQ)True, val: 2",
        "\n> VM.SendVersionMessage() -- ver:VQ,2",
        "\n> VM.GetAppVersion(KV)False, val:  none ",
        "\n> VM.GetAppVersion(VQ)True, val: 2",
        std::string("\n***** classic (KV1<-VQ2) SendBluetoothMessage(ver:VQ,2)") + kStamp,
        "\n***************************** TraceAppVersions *****************************",
        "\nApp VQ has version 2 with max known version 2",
        "\nApp KV has version 1 with max known version 2",
    };
    EXPECT_EQ(Log(), expected);
}

TEST_F(VersionManagerRegistryTest, TracesOfInitialize)
{
    VersionManager::m_bLocalTraceFlag = true;
    VersionManager::Initialize("VQ", 7);
    // Both maximums are registered before the version is handled, since that step needs a known
    // app and its limit. The 7 passed in is stored as 2, the maximum.
    const std::vector<std::string> expected {
        "\n> VM.Initialize(VQ,7)",
        "\n> VM.AddAppMaxKnownVersion(VQ,2)",
        "\n< VM.AddAppMaxKnownVersion()",
        "\n> VM.AddAppMaxKnownVersion(KV,2)",
        "\n< VM.AddAppMaxKnownVersion()",
        "\n> VM.HandleVersionMessage(VQ,7)",
        "\n> VM.HandleVersionMessage()--m_mAppToVersion[VQ] = 2; ",
        "\n< VM.Initialize()",
    };
    EXPECT_EQ(Log(), expected);
}

TEST_F(VersionManagerRegistryTest, EachPairingScreenInitializesTheSameRegistry)
{
    VersionManager::Initialize("VQ", 2);
    VersionManager::HandleVersionMessage("KV", "2");
    VersionManager::Initialize("VQ", 2);
    VersionManager::Initialize("VQ", 2);
    VersionManager::m_bLocalTraceFlag = true;
    // Cleared so that only the listing is compared, not the traces of the setup.
    t.log().Clear();
    VersionManagerProbe::TraceAppVersions();
    // One entry per app however often the pairing screen opens; the glass's version stays.
    const std::vector<std::string> expected {
        "\n***************************** TraceAppVersions *****************************",
        "\nApp VQ has version 2 with max known version 2",
        "\nApp KV has version 2 with max known version 2",
    };
    EXPECT_EQ(Log(), expected);
}

TEST_F(VersionManagerRegistryTest, MaximumOfAnUnknownApp)
{
    VersionManager::Initialize("VQ", 2);
    EXPECT_EQ(VersionManagerProbe::GetAppMaxKnownVersion("KV"), 2);
    // An unknown app has a maximum of 0 and logs a warning, unlike the version lookup, which falls
    // back to 1.
    EXPECT_EQ(VersionManagerProbe::GetAppMaxKnownVersion("XY"), 0);
    EXPECT_TRUE(t.log().Contains("\nDEVELOPER WARNING: Unknown app 'XY', passed to Shared.GetAppMaxKnownVersion()"));
}

} // namespace
} // namespace testing
} // namespace velquin
