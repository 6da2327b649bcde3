/*
 * Checks the session values that live outside any screen, in the static members of Utils and
 * GlobalVariables. The tests create a TestEngine before touching them, because it supplies the app
 * profile and the log and gives them a fresh start. Loading another screen must leave the values
 * as they are.
 */
#include <gtest/gtest.h>

#include "foundation/GlobalVariables.h"
#include "foundation/Utils.h"
#include "platform/engine/Engine.h"
#include "support/TestEngine.h"

namespace velquin::testing {
namespace {

TEST(SessionStateTest, SessionIdReadsThePlaceholderWhileEmpty)
{
    TestEngine t;
    EXPECT_EQ(Utils::SessionId(), "unknown_sessionId");
    Utils::SetSessionId("abc");
    EXPECT_EQ(Utils::SessionId(), "abc");
    // The empty string means "not set", so storing it brings the placeholder back.
    Utils::SetSessionId("");
    EXPECT_EQ(Utils::SessionId(), "unknown_sessionId");
}

TEST(SessionStateTest, DeviceIdFollowsThePlatform)
{
    TestEngine t;
    t.app().androidSerial = "SER42";
    t.app().deviceUniqueId = "U1";
    EXPECT_EQ(Utils::DeviceId(), "SER42"); // the Android profile is the default
    t.app().platform = platform::PlatformProfile::Ios;
    EXPECT_EQ(Utils::DeviceId(), "ios_U1");
    t.app().platform = platform::PlatformProfile::Linux;
    EXPECT_EQ(Utils::DeviceId(), "unknown");
    // GetIosId() and GetAndroidId() warn when called off their own platform, so a DeviceId() that
    // tried either on Linux would show up here.
    EXPECT_FALSE(t.log().Contains("DEVELOPER WARNING")) << t.log().Joined();
}

TEST(SessionStateTest, StartsEmptyAndSurvivesScreenChanges)
{
    {
        TestEngine t;
        EXPECT_EQ(Utils::CurrentUserId, 0);
        EXPECT_EQ(GlobalVariables::totalGems, 0);
        EXPECT_EQ(GlobalVariables::numberCorrect, 0);
        EXPECT_EQ(GlobalVariables::numberIncorrect, 0);
        EXPECT_EQ(GlobalVariables::roundNumber, 0);
        EXPECT_EQ(GlobalVariables::time, 0.0f);
        EXPECT_FALSE(Utils::TraceReportTransmission);
        // The one flag here that starts out true.
        EXPECT_TRUE(Utils::OverallReportSent);

        // Registers a name only if the engine lacks it, so repeating the test in one process adds
        // no second registration.
        for (const char* name : { "SessionStateA", "SessionStateB" })
            if (!platform::Engine::HasScreen(name))
                platform::Engine::RegisterScreen(name, [] {});
        t.LoadScreen("SessionStateA");
        GlobalVariables::totalGems = 9;
        GlobalVariables::roundNumber = 3;
        Utils::CurrentUserId = 5;
        GlobalVariables::emoticonMap["happy"] = "Images/happy";
        t.LoadScreen("SessionStateB");
        t.LoadScreen("SessionStateA");
        EXPECT_EQ(GlobalVariables::totalGems, 9);
        EXPECT_EQ(GlobalVariables::roundNumber, 3);
        EXPECT_EQ(Utils::CurrentUserId, 5);
    }
    // A new test starts as a fresh process would.
    TestEngine t;
    // The 9 and the 5 written in the block above must be gone. Its closing brace destroyed the
    // first TestEngine, so the two never exist together.
    EXPECT_EQ(GlobalVariables::totalGems, 0);
    EXPECT_EQ(Utils::CurrentUserId, 0);
    EXPECT_TRUE(GlobalVariables::emoticonMap.empty());
}

} // namespace
} // namespace velquin::testing
