// Pairing end to end on both phone profiles: `velquin --headless` from the app chooser to the game
// screen, and `glass-sim` on the matching transport (the classic link on Android, the Bluetooth LE
// central on iOS). Screenshots of each pairing state land in the build folder's "screenshots".
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/Utils.h"
#include "platform/engine/Engine.h"
#include "support/AppProcessTest.h"
#include "support/TestEngine.h"

namespace velquin {
namespace {

using testing::ChildProcess;

struct Profile {
    const char* name;
    const char* listenFlag; ///< the app's listener for this transport
    const char* glassFlag;  ///< how glass-sim reaches it
};

void PrintTo(const Profile& profile, std::ostream* os) { *os << profile.name; }

class PairingAppTest : public ::testing::TestWithParam<Profile> { };

TEST_P(PairingAppTest, FromTheChooserThroughPairingToTheGame)
{
    const Profile profile = GetParam();
    testing::TestEngine t; // a fresh data folder
    const auto folder = t.dataFolder();
    if (!std::filesystem::exists(VELQUIN_BINARY) || !std::filesystem::exists(VELQUIN_GLASS_SIM_BINARY))
        GTEST_SKIP() << "velquin and glass-sim are not both built";
    if (!platform::Engine::HasScreen(Utils::KvGameScene))
        GTEST_SKIP() << "no game screen in this build";
    const std::string prefix = testing::ScreenshotPath("pairing-" + std::string(profile.name) + "-");
    for (const char* state : { "ready", "searching", "game" })
        std::filesystem::remove(prefix + state + ".png");

    const std::string address = testing::FreeLoopbackAddress();
    const std::vector<std::string> appLines {
        "wait-for HandleKelvo 20",
        "click HandleKelvo",
        "wait-text readyText READY",
        "expect-active busyImage false",
        "expect-interactable quitButton true",
        "wait 0.2",
        "screenshot " + prefix + "ready.png",
        "wait 0.2",
        "click connectButton",
        "wait-text readyText SEARCHING...",
        "expect-active connectButton false",
        "wait 0.1",
        "screenshot " + prefix + "searching.png",
        "wait-log \"SendBluetoothMessage(MobileConnected)\" 30",
        "wait-log \"HandleBluetoothMessage(ver:KV,2)\" 30",
        "wait 0.3",
        "screenshot " + prefix + "game.png",
        "wait 0.5",
        "quit",
    };
    std::ofstream appScript(folder / "app.ui");
    for (const auto& line : appLines)
        appScript << line << "\n";
    appScript.close();
    // The glass announces itself a moment after it connects, as a real one does once its game
    // has found the phone; the searching state stays on screen meanwhile. On the classic link the
    // phone's version line and its MobileConnected come in either order, so the glass waits for
    // MobileConnected alone, answers with its own version (which the phone handles after
    // KvConnected: the app waits for that) and stays until the app has gone.
    std::ofstream(folder / "glass.script") << "connect 30\n"
                                              "wait 1\n"
                                              "send KvConnected\n"
                                              "expect 30 MobileConnected\n"
                                              "send ver:KV,2\n"
                                              "expect-closed 60\n"
                                              "quit\n";
    const testing::HeadlessApp app { profile.name, profile.listenFlag, address, folder, Utils::V2CorvaneIntroScene };
    const testing::AppAndGlassRun run = testing::RunAppWithGlass(app, profile.glassFlag);
    ASSERT_TRUE(run.started);
    const std::string& glassOut = run.glassOut;
    const std::string& log = run.log;
    const std::string logTail = run.LogTail();
    EXPECT_EQ(run.glassExit, 0) << glassOut;
    EXPECT_EQ(run.appExit, 0) << logTail;

    EXPECT_NE(glassOut.find("<- ver:VQ,2\n"), std::string::npos) << glassOut;
    EXPECT_NE(glassOut.find("<- MobileConnected\n"), std::string::npos) << glassOut;
    EXPECT_NE(log.find("HandleBluetoothMessage(KvConnected)"), std::string::npos) << logTail;
    EXPECT_NE(log.find("UpdateUI() CS: TurnOnKv, PS: Uninitialized"), std::string::npos) << logTail;
    EXPECT_NE(log.find("UpdateUI() CS: WaitForKv, PS: TurnOnKv"), std::string::npos) << logTail;
    const bool ble = std::string(profile.name) == "ios";
    if (ble) { // KvConnected marks a Bluetooth LE glass connected: the version line comes first there
        EXPECT_LT(glassOut.find("<- ver:VQ,2\n"), glassOut.find("<- MobileConnected\n")) << glassOut;
    }
    EXPECT_EQ(log.find("] BLE (") != std::string::npos, ble) << "the transport of the profile carried the lines";
    for (const char* state : { "ready", "searching", "game" })
        EXPECT_GT(std::filesystem::exists(prefix + state + ".png") ? std::filesystem::file_size(prefix + state + ".png")
                                                                   : 0u,
                  1000u)
            << state;
}

INSTANTIATE_TEST_SUITE_P(BothProfiles, PairingAppTest,
                         ::testing::Values(Profile { "android", "--serial-listen", "--connect" },
                                           Profile { "ios", "--ble-listen", "--ble" }),
                         [](const ::testing::TestParamInfo<Profile>& info) { return std::string(info.param.name); });

} // namespace
} // namespace velquin
