/*
 * Helpers for tests that run the app and the glass simulator as separate processes. They build the
 * command lines, the loopback address and the files a run starts from, and read folder contents
 * back in a fixed order. The fixture skips its tests unless both programs exist, then describes an
 * Android app from its own address and folder and runs it with the glass.
 */
#include "support/AppProcessTest.h"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "foundation/Utils.h"

namespace velquin::testing {

namespace fs = std::filesystem;

bool AppAndGlassBuilt() { return fs::exists(VELQUIN_BINARY) && fs::exists(VELQUIN_GLASS_SIM_BINARY); }

std::string FreeLoopbackAddress() { return "127.0.0.1:" + std::to_string(ChildProcess::FreePort()); }

// A folder that is missing or cannot be read gives an empty list instead of an exception. The
// names are sorted because directory iteration has no defined order.
std::vector<std::string> FileNames(const fs::path& dir)
{
    std::vector<std::string> names;
    std::error_code noThrow;
    for (fs::directory_iterator it(dir, noThrow), end; !noThrow && it != end; it.increment(noThrow))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Report 1 is 638700000000000001.Feedback, with e1 as its email and its own full path inside. A
// count of 0 only creates the folder.
void StoreFeedbackReports(const fs::path& dir, int count)
{
    fs::create_directories(dir);
    for (int i = 1; i <= count; ++i) {
        const fs::path file = dir / (std::to_string(638700000000000000LL + i) + ".Feedback");
        std::ofstream(file) << "email$~#!@e" << i << "$~#!@path$~#!@" << file.string()
                            << "$~#!@reportType$~#!@Feedback$~#!@originalTimestamp$~#!@01/02/2024 03:04:05$~#!@\n";
    }
}

std::vector<std::string> ServiceAppArgs(const fs::path& folder, const std::string& name, const std::string& serverRoot,
                                        const std::string& startScreen)
{
    return { "--headless", "--data-dir", (folder / "data").string(), "--config-dir", (folder / "config").string(),
             "--start-screen", startScreen, "--ui-script", (folder / (name + ".ui")).string(), "--log",
             (folder / (name + ".log")).string(), "--seconds", "40", "--server-root", serverRoot,
             "--resource-base", "http://127.0.0.1:9/" };
}

// Replaces the value after the flag in the other overload's list; without that flag the list is
// returned unchanged. Testing i + 1 keeps the write inside the list.
std::vector<std::string> HeadlessAppArgs(const HeadlessApp& app, const std::string& serverRoot)
{
    std::vector<std::string> args = HeadlessAppArgs(app);
    for (std::size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == "--server-root")
            args[i + 1] = serverRoot;
    return args;
}

std::string ScreenshotPath(const std::string& name)
{
    const fs::path shots = fs::path(VELQUIN_BINARY).parent_path() / "screenshots";
    fs::create_directories(shots);
    return (shots / name).string();
}

void AppProcessTest::SetUp()
{
    // A skip in SetUp also keeps the test's body from running.
    if (!AppAndGlassBuilt())
        GTEST_SKIP() << "velquin and glass-sim are not both built";
}

HeadlessApp AppProcessTest::AndroidApp() const
{
    return { "android", "--serial-listen", address, folder, Utils::V2CorvaneIntroScene };
}

AppAndGlassRun AppProcessTest::RunWithTheGlass(const HeadlessApp& app) const
{
    AppAndGlassRun run = RunAppWithGlass(app, "--connect");
    // Exit codes are checked only for a run that started, so callers must look at started
    // themselves.
    if (run.started) {
        EXPECT_EQ(run.glassExit, 0) << run.glassOut;
        EXPECT_EQ(run.appExit, 0) << run.LogTail();
    }
    return run;
}

} // namespace velquin::testing
