// Starts the real velquin binary headless with a UI script on the app chooser.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/ChildProcess.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;

class HostProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("velquin-host-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs velquin with `script` (no shell between); returns its exit status and keeps what it
    // printed.
    int RunWithScript(const std::string& script, const std::vector<std::string>& extra = {})
    {
        std::ofstream(dir / "script.ui") << script;
        std::vector<std::string> args { "--headless", "--fixed-dt", "0.016", "--seconds", "5", "--data-dir",
                                        (dir / "data").string(), "--ui-script", (dir / "script.ui").string() };
        args.insert(args.end(), extra.begin(), extra.end());
        testing::ChildProcess app(VELQUIN_BINARY, args, dir / "stderr.txt");
        const int status = app.Started() ? app.Wait(60) : -1;
        stderrText = app.Output();
        return status;
    }

    static bool IsPng(const fs::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        char magic[8] {};
        in.read(magic, 8);
        return in && std::string(magic, 8) == "\x89PNG\r\n\x1a\n" && fs::file_size(file) > 1000;
    }

    fs::path dir;
    std::string stderrText;
};

TEST_F(HostProcessTest, ScriptOnTheChooserPassesAndWritesScreenshots)
{
    const auto shot = (dir / "in-script.png").string();
    const int status = RunWithScript("wait-for HandleKelvo\n"
                                     "expect-text HandleKelvo/Title Kelvo\n"
                                     "expect-text SignedInAsText \"Signed in as \"\n"
                                     "click HandleOrvid\n"
                                     "wait-log \"HandleOrvid pressed\" 1\n"
                                     "screenshot " + shot + "\n"
                                     "wait 0.1\n"
                                     "quit\n",
                                     { "--screenshot", (dir / "at-exit.png").string() });
    EXPECT_EQ(status, 0) << stderrText;
    EXPECT_TRUE(IsPng(shot));
    EXPECT_TRUE(IsPng(dir / "at-exit.png"));
}

TEST_F(HostProcessTest, FailingExpectationExitsWithThree)
{
    const int status = RunWithScript("wait 0.05\nexpect-text HandleKelvo/Title Kelvin\nquit\n");
    EXPECT_EQ(status, 3);
    EXPECT_NE(stderrText.find("expected \"Kelvin\", found \"Kelvo\""), std::string::npos) << stderrText;
}

} // namespace
} // namespace velquin
