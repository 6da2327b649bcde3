// A whole round driven by the glass-event simulator, end to end: `velquin --headless` opens the
// game screen with no glass at all, the simulator (--debug-overlay) marks the glass connected,
// the adult starts the game, and the simulator's face, recognition and answer rows move the
// round's panels on to the correct answer and its prompt. Screenshots of the simulator collapsed
// and expanded over the game screen land in the build folder's "screenshots".
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/Utils.h"
#include "support/AppProcessTest.h"
#include "support/TestEngine.h"

namespace velquin {
namespace {

using testing::ChildProcess;

TEST(SimulatorRoundAppTest, TheSimulatorPlaysARoundOnTheGameScreenWithoutAGlass)
{
    testing::TestEngine t; // a fresh data folder
    const auto folder = t.dataFolder();
    if (!std::filesystem::exists(VELQUIN_BINARY))
        GTEST_SKIP() << "velquin is not built";
    const std::string prefix = testing::ScreenshotPath("simulator-");
    const char* states[] = { "collapsed", "expanded", "correct" };
    for (const char* state : states)
        std::filesystem::remove(prefix + state + ".png");

    std::ofstream(folder / "app.ui") << "wait-for continueButton 10\n"
                                        "expect-interactable continueButton false\n"
                                        "click-gui \"Here's more buttons!\" 10\n"
                                        "click-gui \"Bluetooth was reconnected!\"\n"
                                        "wait 0.1\n"
                                        "expect-interactable continueButton true\n"
                                        "click-gui \"Menu hid!\"\n"
                                        "screenshot "
                                     << prefix << "collapsed.png\n"
                                                  "click continueButton\n"
                                                  "wait-for makeAFace 5\n"
                                                  "click-gui \"Here's more buttons!\"\n"
                                                  "click-gui \"Face detected\"\n"
                                                  "wait-for cursor 5\n"
                                                  "click-gui \"Target emotion confirmed\"\n"
                                                  "wait-for awaitingResponseObject 5\n"
                                                  "expect-active makeAFace false\n"
                                                  "screenshot "
                                     << prefix << "expanded.png\n"
                                                  "click-gui \"Correct answer\"\n"
                                                  "wait-text correctCounter \"1\" 5\n"
                                                  "expect-active checkmarkObject true\n"
                                                  "expect-active awaitingResponseObject false\n"
                                                  "click-gui \"Menu hid!\"\n"
                                                  "wait 1\n"
                                                  "screenshot "
                                     << prefix << "correct.png\n"
                                                  "quit\n";
    const std::string address = testing::FreeLoopbackAddress();
    const testing::HeadlessApp app { "android", "--serial-listen", address, folder, Utils::KvGameScene };
    auto args = testing::HeadlessAppArgs(app);
    for (const char* extra : { "--debug-overlay", "--fixed-dt", "0.02" })
        args.emplace_back(extra);
    ChildProcess phone(VELQUIN_BINARY, args, folder / "app.out");
    ASSERT_TRUE(phone.Started());
    const int exit = phone.Wait(60);
    const std::string log = testing::ReadFile(folder / "app.log") + phone.Output();
    EXPECT_EQ(exit, 0) << log.substr(log.size() > 6000 ? log.size() - 6000 : 0);
    // The round ran on the phone alone: it told nobody, and no glass ever connected.
    EXPECT_NE(log.find("[not connected] classic"), std::string::npos);
    EXPECT_EQ(log.find("glass connected from"), std::string::npos);
    for (const char* state : states)
        EXPECT_GT(std::filesystem::exists(prefix + state + ".png") ? std::filesystem::file_size(prefix + state + ".png")
                                                                   : 0u,
                  1000u)
            << state;
}

} // namespace
} // namespace velquin
