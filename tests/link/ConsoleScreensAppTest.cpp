// The development screens end to end, as a developer reaches them (--start-screen): the
// classic-link console with two devices from a scan, and the heart-rate screen with the android
// profile's simulated tracker and without it. Screenshots land in the build folder's
// "screenshots".
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "screens/BluetoothGUIScreen.h"
#include "screens/CardellExampleScreen.h"
#include "support/AppProcessTest.h"
#include "support/TestEngine.h"

namespace velquin {
namespace {

using testing::ChildProcess;

// What one app run leaves behind for the checks. The exit code stays -1 until the result of the
// wait replaces it, so a default value can't pass for a clean exit of 0.
struct AppRun {
    int exit { -1 };
    std::string log;
};

// Blocks until the wait returns, so callers get a finished result and can check files the script
// wrote. A second call with the same folder replaces the previous app.ui.
AppRun RunApp(const std::filesystem::path& folder, const std::string& platform, const std::string& screen,
              const std::string& script, const std::vector<std::string>& extra = {})
{
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // whole script is on disk before the process starts.
    std::ofstream(folder / "app.ui") << script;
    const std::string address = testing::FreeLoopbackAddress();
    const testing::HeadlessApp app { platform, "--serial-listen", address, folder, screen };
    auto args = testing::HeadlessAppArgs(app);
    args.insert(args.end(), { "--fixed-dt", "0.02" });
    // Extra options go last; with { "--heart-rate", "76" } the list ends in --fixed-dt 0.02
    // --heart-rate 76.
    args.insert(args.end(), extra.begin(), extra.end());
    ChildProcess phone(VELQUIN_BINARY, args, folder / "app.out");
    AppRun run;
    run.exit = phone.Wait(60);
    // Read only after the wait. The log file comes first and the captured output after it, so one
    // search covers both.
    run.log = testing::ReadFile(folder / "app.log") + phone.Output();
    return run;
}

std::string Shot(const char* name)
{
    // Removing an earlier picture makes a later Written check prove that this run made it. A file
    // that isn't there is no error for remove.
    const std::string file = testing::ScreenshotPath(name);
    std::filesystem::remove(file);
    return file;
}

bool Written(const std::string& file)
{
    // The existence test must come first, since file_size throws for a missing file. The size
    // limit is strict: 1000 bytes fail, 1001 pass.
    return std::filesystem::exists(file) && std::filesystem::file_size(file) > 1000;
}

TEST(ConsoleScreensAppTest, TheClassicLinkConsoleShowsTwoScannedDevicesAndTheWrappersAnswers)
{
    testing::TestEngine t;
    if (!std::filesystem::exists(VELQUIN_BINARY))
        GTEST_SKIP() << "velquin is not built";
    const std::string shot = Shot("bluetooth-gui-expanded.png");
    // The peers a desktop scan reports (nothing listens there: the console only lists them).
    ::setenv("VELQUIN_SERIAL_PEERS", "Kelvo Glass=127.0.0.1:47911,Spare Glass=127.0.0.1:47912", 1);
    // The peer list must be set before this call, which starts the app. The button label clicked
    // below is a peer's name, a space and its address, so both strings must change together.
    const AppRun run = RunApp(t.dataFolder(), "android", kBluetoothGUIScreen,
                              "click-gui \"Show Menu\"\n"
                              "click SearchDevice\n"
                              "click-gui \"Spare Glass 127.0.0.1:47912\" 5\n"
                              "click-gui \"Get Device Name\"\n"
                              "wait 0.1\n"
                              "screenshot " +
                                  shot + "\n"
                                         "quit\n");
    ::unsetenv("VELQUIN_SERIAL_PEERS");
    EXPECT_EQ(run.exit, 0) << run.log; // the script clicked a scanned device's button
    EXPECT_NE(run.log.find("DEVELOPER WARNING: BluetoothGUI started"), std::string::npos);
    EXPECT_TRUE(Written(shot));
}

TEST(ConsoleScreensAppTest, TheHeartRateScreenShowsTheSimulatedRateOnAndroidOnly)
{
    testing::TestEngine t;
    if (!std::filesystem::exists(VELQUIN_BINARY))
        GTEST_SKIP() << "velquin is not built";
    const std::string android = Shot("heart-rate.png");
    // The text awaited here must match the number given to --heart-rate at the end of the call.
    const AppRun onAndroid = RunApp(t.dataFolder(), "android", kCardellExampleScreen,
                                    "wait-text RateCard/HRtext \"76\" 3\n"
                                    "click-gui \"Show Menu\"\n"
                                    "click-gui \"Button 1\"\n"
                                    "wait 0.1\n"
                                    "screenshot " +
                                        android + "\n"
                                                  "quit\n",
                                    { "--heart-rate", "76" });
    EXPECT_EQ(onAndroid.exit, 0) << onAndroid.log;
    EXPECT_TRUE(Written(android));

    // A second file name keeps the first run's picture.
    const std::string other = Shot("heart-rate-linux.png");
    const AppRun elsewhere = RunApp(t.dataFolder(), "linux", kCardellExampleScreen,
                                    "wait-text RateCard/HRtext \"Not on Android\" 3\n"
                                    "screenshot " +
                                        other + "\n"
                                                "quit\n");
    EXPECT_EQ(elsewhere.exit, 0) << elsewhere.log;
    EXPECT_TRUE(Written(other));
}

} // namespace
} // namespace velquin
