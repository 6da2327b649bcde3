// What the process tests share in their set-up: a headless velquin, often with glass-sim playing
// the glass beside it. The fixture gives each test a fresh folder (TestEngine's) and a loopback
// address for the link that was free a moment ago, runs the app beside the glass's script, and
// skips the test when velquin or glass-sim is not built. Beside it, the pieces tests that make
// several runs use on their own: the stored feedback reports an earlier run leaves, a folder's
// listing, the flags of a run that talks to a service, and the pictures' folder.
//
// Not a harness of its own: the runs themselves are ChildProcess and RunAppWithGlass.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/Utils.h"
#include "support/ChildProcess.h"
#include "support/TestEngine.h"

namespace velquin::testing {

/// True when velquin and glass-sim are both built.
bool AppAndGlassBuilt();
/// "127.0.0.1:PORT" with a port that was free a moment ago.
std::string FreeLoopbackAddress();
/// The names in `dir`, sorted; none when it cannot be read.
std::vector<std::string> FileNames(const std::filesystem::path& dir);
/// `count` feedback reports in `dir` as an earlier run stores them, named after the ticks
/// 638700000000000001 onwards, each with the e-mail address "e<i>".
void StoreFeedbackReports(const std::filesystem::path& dir, int count);
/// The flags of a headless run on the default profile without a glass, its files in `folder`:
/// data in "data", the UI script "NAME.ui", the log "NAME.log", the service at `serverRoot`, the
/// file store refused at once, at most 40 seconds, starting at `startScreen`.
std::vector<std::string> ServiceAppArgs(const std::filesystem::path& folder, const std::string& name,
                                        const std::string& serverRoot,
                                        const std::string& startScreen = Utils::V2CorvaneIntroScene);
/// HeadlessAppArgs(app) with the service at `serverRoot` instead of refused.
std::vector<std::string> HeadlessAppArgs(const HeadlessApp& app, const std::string& serverRoot);
/// Where a process test keeps its picture `name` ("game-welcome.png"): the build folder's
/// "screenshots", made when missing.
std::string ScreenshotPath(const std::string& name);

/// The adult's steps from the chooser to a phone that waits for the glass (a UI script).
constexpr const char* kFromTheChooserToPairing = "wait-for HandleKelvo 20\n"
                                                 "click HandleKelvo\n"
                                                 "wait-text readyText READY\n"
                                                 "click connectButton\n";

class AppProcessTest : public ::testing::Test {
protected:
    void SetUp() override;

    /// The app on the classic link at `address`, starting at the chooser.
    HeadlessApp AndroidApp() const;
    /// Runs `app` beside FOLDER/glass.script connecting over the classic link (RunAppWithGlass)
    /// and expects both to end with 0, once they started.
    AppAndGlassRun RunWithTheGlass(const HeadlessApp& app) const;

    TestEngine t; ///< a fresh data folder
    const std::filesystem::path folder { t.dataFolder() };
    const std::string address { FreeLoopbackAddress() };
};

} // namespace velquin::testing
