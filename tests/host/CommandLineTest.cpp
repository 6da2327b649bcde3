#include <gtest/gtest.h>

#include <vector>

#include "host/HostOptions.h"
#include "host/TeeLog.h"
#include "support/TestEngine.h"

namespace velquin {
namespace {

std::optional<std::string> Parse(std::vector<const char*> args)
{
    args.insert(args.begin(), "velquin");
    return host::ParseCommandLine(static_cast<int>(args.size()), args.data());
}

TEST(CommandLineTest, EveryOptionIsStoredForItsSubsystem)
{
    testing::TestEngine t; // fresh options
    EXPECT_EQ(host::Options().startScreen, "V2-Login");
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
    EXPECT_FALSE(Parse({}));
    EXPECT_EQ(host::Options().width, 1080);
    EXPECT_LT(host::Options().seconds, 0);
}

TEST(CommandLineTeeLogTest, WaitsFindEachLineOnceInOrder)
{
    host::TeeLog log("");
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
