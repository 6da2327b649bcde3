/*
 * Feeds argument lists to the command line parser and checks the global options it fills, the
 * messages it refuses bad values with, and the help text. The options are shared by the whole
 * process, so each of these tests first makes a TestEngine, which gives it fresh ones. The last
 * test covers the log that lets a waiting reader find lines one after another.
 */
#include <gtest/gtest.h>

#include <vector>

#include "host/HostOptions.h"
#include "host/TeeLog.h"
#include "support/TestEngine.h"

namespace velquin {
namespace {

// Puts a program name in front, since the parser expects argv with the name at index 0. The result
// is the error message, so an empty optional means success, and tests use ASSERT_FALSE for
// arguments that must be accepted. The list is taken by value, so the insertion does not touch the
// caller's.
std::optional<std::string> Parse(std::vector<const char*> args)
{
    args.insert(args.begin(), "velquin");
    return host::ParseCommandLine(static_cast<int>(args.size()), args.data());
}

TEST(CommandLineTest, EveryOptionIsStoredForItsSubsystem)
{
    testing::TestEngine t; // fresh options
    EXPECT_EQ(host::Options().startScreen, "V2-Login");
    // Every value differs from its default, so an option that is parsed but not stored shows up
    // below.
    ASSERT_FALSE(Parse({ "--platform", "ios", "--data-dir", "/d", "--resources", "/r", "--serial-listen", "127.0.0.1:1",
                         "--ble-listen", "127.0.0.1:2", "--server-root", "https://s/", "--resource-base", "https://b/",
                         "--language", "ChineseSimplified", "--debug-build", "--editor", "--start-screen", "Login",
                         "--log", "l.txt", "--headless", "--size", "720x1280", "--seconds", "2.5", "--fixed-dt",
                         "0.016", "--ui-script", "s.ui", "--screenshot", "p.png" }));
    const auto& o = host::Options();
    EXPECT_EQ(o.platform, platform::PlatformProfile::Ios);
    EXPECT_EQ(o.dataDir, "/d");
    EXPECT_EQ(o.resourcesDir, "/r");
    EXPECT_EQ(o.serialListen, "127.0.0.1:1");
    EXPECT_EQ(o.bleListen, "127.0.0.1:2");
    EXPECT_EQ(o.serverRoot, "https://s/");
    EXPECT_EQ(o.resourceBase, "https://b/");
    EXPECT_EQ(o.language, "ChineseSimplified");
    EXPECT_TRUE(o.debugBuild && o.editor && o.headless);
    EXPECT_EQ(o.startScreen, "Login");
    EXPECT_EQ(o.logFile, "l.txt");
    EXPECT_EQ(o.width, 720);
    EXPECT_EQ(o.height, 1280);
    EXPECT_DOUBLE_EQ(o.seconds, 2.5);
    EXPECT_DOUBLE_EQ(o.fixedDt, 0.016);
    EXPECT_EQ(o.uiScript, "s.ui");
    EXPECT_EQ(o.screenshot, "p.png");
}

TEST(CommandLineTest, BadArgumentsAreRefusedAndChangeNothing)
{
    testing::TestEngine t;
    // Besides values out of range, the list has a size with one side missing, a size with a zero
    // side, an option without its value, and an option that does not exist.
    const std::vector<std::vector<const char*>> bad = {
        { "--platform", "windows" },
        { "--size", "1080" },
        { "--size", "1080x" },
        { "--size", "0x100" },
        { "--seconds", "soon" },
        { "--seconds", "-1" },
        { "--fixed-dt", "0" },
        { "--fixed-dt", "2" },
        { "--log" },
        { "--colour", "red" },
    };
    for (const auto& args : bad) {
        SCOPED_TRACE(args[0]);
        EXPECT_TRUE(Parse(args));
    }
    // No arguments at all is a valid command line. The checks after it show that none of the
    // refused lists left anything behind: the width is still 1080 and the seconds are still below
    // zero, their value when not given.
    EXPECT_FALSE(Parse({}));
    EXPECT_EQ(host::Options().width, 1080);
    EXPECT_LT(host::Options().seconds, 0);
}

TEST(CommandLineTest, NumbersThatMeanNothingAreRefusedWithWhatIsAllowed)
{
    testing::TestEngine t;
    // Arguments that must be refused, and a piece of the message they must be refused with. Every
    // row has an option and a value, as the trace below reads both.
    struct Case {
        std::vector<const char*> args;
        const char* says;
    };
    // 1e-300 is above zero but below the smallest step of 0.0001, so a check for positive numbers
    // alone would let it through. The width of 99999999999 does not fit in a 32-bit int and must
    // be refused, not wrapped round to some other size.
    const std::vector<Case> cases = {
        { { "--fixed-dt", "1e-300" }, "--fixed-dt: 1e-300 is too small (a frame's length in seconds, 0.0001 to 1)" },
        { { "--fixed-dt", "nan" }, "'nan' is not a finite number" },
        { { "--fixed-dt", "-inf" }, "'-inf' is not a finite number" },
        { { "--fixed-dt", "0" }, "0 is too small" },
        { { "--fixed-dt", "0.016s" }, "'0.016s' is not a number" },
        { { "--seconds", "inf" }, "'inf' is not a finite number" },
        { { "--seconds", "1e308" }, "is too large" },
        { { "--heart-rate", "nan" }, "--heart-rate: 'nan' is not a finite number (beats per minute, 1 to 400)" },
        { { "--heart-rate", "0" }, "0 is too small" },
        { { "--heart-rate", "401" }, "401 is too large" },
        { { "--size", "99999999999x100" }, "'99999999999x100' is not WxH" },
        { { "--platform", "windows" }, "'windows' is not one of android, ios, linux" },
        { { "--device-model", "" }, "needs a model name" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.args[0]) + " " + c.args[1]);
        const auto error = Parse(c.args);
        // The message is dereferenced on the next line, so a missing one has to end the test here.
        ASSERT_TRUE(error);
        EXPECT_NE(error->find(c.says), std::string::npos) << *error;
    }
    EXPECT_DOUBLE_EQ(host::Options().fixedDt, 0);
    EXPECT_LT(host::Options().heartRate, 0);
}

TEST(CommandLineTest, TheLastOfARepeatedOptionCountsAndTheHelpListsEveryOption)
{
    testing::TestEngine t;
    // The seconds go from 5 to 90 to 0, and the last one stays, which also shows that the form
    // with an equals sign is understood. 0.0001 is the smallest step allowed, so the limit itself
    // is accepted.
    ASSERT_FALSE(Parse({ "--seconds", "5", "--seconds", "90", "--seconds=0", "--fixed-dt", "0.0001" }));
    EXPECT_DOUBLE_EQ(host::Options().seconds, 0);
    EXPECT_DOUBLE_EQ(host::Options().fixedDt, 0.0001);
    const std::string usage = host::Usage();
    // A new option has to be added to this list by hand; the test cannot notice one that is
    // missing from both the list and the help.
    for (const char* option : { "--platform android|ios|linux", "--data-dir DIR", "--config-dir DIR", "--resources DIR",
                                "--serial-listen HOST:PORT", "--ble-listen HOST:PORT", "--server-root URL",
                                "--resource-base URL", "--language NAME", "--debug-build", "--editor",
                                "--start-screen NAME", "--website-url URL", "--log FILE", "--headless", "--size WxH",
                                "--seconds S", "--fixed-dt DT", "--ui-script FILE", "--screenshot FILE",
                                "--measure-startup", "--debug-overlay", "--device-model MODEL", "--heart-rate BPM" })
        EXPECT_NE(usage.find(option), std::string::npos) << option << " missing from\n"
                                                         << usage;
    EXPECT_NE(usage.find("frames as fast as possible, each DT seconds long"), std::string::npos);
}

TEST(CommandLineTeeLogTest, WaitsFindEachLineOnceInOrder)
{
    host::TeeLog log("");
    // FindFrom moves the cursor past what it found, so two ready lines satisfy two searches and
    // the third finds nothing. The failed search must not lose its place: a line written
    // afterwards is still found from the same cursor.
    std::size_t cursor = 0;
    log.Write("\n***** first ready");
    log.Write("\n***** second ready");
    EXPECT_TRUE(log.FindFrom("ready", cursor));
    EXPECT_TRUE(log.FindFrom("ready", cursor));
    EXPECT_FALSE(log.FindFrom("ready", cursor)); // both were consumed
    log.Write("\n***** third ready");
    EXPECT_TRUE(log.FindFrom("third", cursor));
}

} // namespace
} // namespace velquin
