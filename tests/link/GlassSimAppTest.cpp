// The whole classic link end to end: `velquin --headless` on the pairing screen and
// `glass-sim --script` on loopback. The adult presses connect, the glass connects, the app opens
// the game screen and tells the glass "MobileConnected" about a second later, and lines cross
// both ways unchanged.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "foundation/Utils.h"
#include "platform/engine/Engine.h"
#include "support/AppProcessTest.h"
#include "support/TestEngine.h"

namespace velquin {
namespace {

using testing::ChildProcess;

/// Why the end-to-end run cannot happen in this build, or empty.
std::string MissingPiece(const std::filesystem::path& folder)
{
    if (!platform::Engine::HasScreen(Utils::ParentPairingScene) || !platform::Engine::HasScreen(Utils::KvGameScene))
        return "the pairing and game screens are not both built in";
    ChildProcess help(VELQUIN_BINARY, { "--help" }, folder / "help.out");
    help.Wait(10);
    if (help.Output().find("--headless") == std::string::npos)
        return "the host does not run headless yet";
    return {};
}

TEST(GlassSimAppTest, TheGlassConnectsTheGameOpensAndLinesCrossUnchanged)
{
    testing::TestEngine t; // a fresh data folder
    const auto folder = t.dataFolder();
    if (const std::string missing = MissingPiece(folder); !missing.empty())
        GTEST_SKIP() << "end-to-end link test pending: " << missing;

    const std::string address = testing::FreeLoopbackAddress();
    std::ofstream(folder / "app.ui") << "wait-for connectButton 20\n"
                                        "wait 0.5\n"
                                        "click connectButton\n"
                                        "wait-log \"GID: IT-GLASS\" 30\n"
                                        "wait-log \"HandleBluetoothMessage(Target emotion confirmed\" 10\n"
                                        "wait-log \"Serial: glass 1\" 10\n"
                                        "wait-log \"Serial: glass connected from\" 15\n"
                                        "wait 2\n"
                                        "quit\n";
    std::ofstream(folder / "glass.script") << "connect 30\n"
                                              "send KvConnected\n"
                                              "expect 10 ver:VQ,2\n"
                                              "expect 10 MobileConnected\n"
                                              "send ver:KV,2\n"
                                              "send glass:IT-GLASS\n"
                                              "send  Face detected \n"
                                              "raw Target emotion confirmed\\r\\n\n"
                                              "expect 10 bld:*\n"
                                              // Gone in the middle of the game, and back.
                                              "disconnect\n"
                                              "wait 0.5\n"
                                              "connect 10\n"
                                              "send KvConnected\n"
                                              "expect 10 ver:VQ,2\n"
                                              "wait 0.5\n"
                                              "quit\n";
    const testing::HeadlessApp app { "android", "--serial-listen", address, folder, Utils::ParentPairingScene };
    const testing::AppAndGlassRun run = testing::RunAppWithGlass(app, "--connect");
    ASSERT_TRUE(run.started);
    const std::string& glassOut = run.glassOut;
    const std::string& log = run.log;
    EXPECT_EQ(run.glassExit, 0) << glassOut;
    EXPECT_EQ(run.appExit, 0) << run.LogTail();

    // The glass heard the phone's lines exactly.
    EXPECT_NE(glassOut.find("<- ver:VQ,2\n"), std::string::npos) << glassOut;
    EXPECT_NE(glassOut.find("<- MobileConnected\n"), std::string::npos) << glassOut;
    EXPECT_NE(glassOut.find("<- bld:"), std::string::npos) << glassOut;
    // About a second passed between the connection and "MobileConnected".
    const double connected = ChildProcess::StampOf(glassOut, "## connected to");
    const double told = ChildProcess::StampOf(glassOut, "<- MobileConnected");
    EXPECT_GE(told - connected, 0.9) << glassOut;
    EXPECT_LE(told - connected, 2.0) << glassOut;

    // The phone got the glass's lines exactly (traced with control characters escaped), the
    // identity ones on the game screen.
    EXPECT_NE(log.find("HandleBluetoothMessage(KvConnected)"), std::string::npos);
    EXPECT_NE(log.find("HandleBluetoothMessage( Face detected )"), std::string::npos);
    EXPECT_NE(log.find("HandleBluetoothMessage(Target emotion confirmed\\r)"), std::string::npos);
    EXPECT_NE(log.find("GID: IT-GLASS"), std::string::npos) << "glass: is recorded only on the game screen";
    // The drop was seen, and the glass that came back was answered.
    EXPECT_NE(log.find("Serial: glass 127.0.0.1:"), std::string::npos);
    EXPECT_EQ(ChildProcess::Count(glassOut, "<- ver:VQ,2"), 2u) << glassOut;
}

} // namespace
} // namespace velquin
