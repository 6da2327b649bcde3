#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "reporting/DurableFile.h"
#include "reporting/ReportProperties.h"
#include "support/TestEngine.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

Properties CrashReport()
{
    Properties set;
    set.AddProperty("message", std::string(16 * 1024, 'm')); // long enough for kills to land mid-write
    set.AddProperty("reportType", std::string("Feedback"));
    set.AddProperty("originalTimestamp", std::string("01/02/2024 03:04:05"));
    return set;
}

// A child saves reports in a loop (each file twice: created, then its second line appended) and
// is killed at a random moment, a few hundred times. Every file left must hold whole lines only.
TEST(ReportCrashTest, KilledWhileSavingLeavesOnlyWholeFiles)
{
    testing::TestEngine t;
    const std::string dir = ReportProperties::GetReportFailuresDir();
    const Properties report = CrashReport();
    const std::string line = report.ToMultilineString(true) + "\n";
    std::mt19937 random(7);
    std::uniform_int_distribution<int> delayMicros(0, 4000);

    constexpr int kKills = 300;
    for (int kill = 0; kill < kKills; ++kill) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int n = 0; n < 100000; ++n) {
                const std::string path = dir + "/" + std::to_string(kill * 100000 + n / 2) + ".Feedback";
                report.SavePropertiesToFile(path);
            }
            ::_exit(0);
        }
        // Each child first saves one whole report (waited for, so a slow machine still tests
        // something), then dies at a random moment of the saves that follow.
        const fs::path first = dir + "/" + std::to_string(kill * 100000) + ".Feedback";
        for (int waited = 0; waited < 50000 && !fs::exists(first); ++waited)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicros(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
    }

    std::size_t files = 0;
    for (const auto& file : ReportProperties::ListStoredReports()) {
        const std::string text = Slurp(file);
        EXPECT_TRUE(text == line || text == line + line) << file << " holds " << text.size() << " bytes";
        Properties loaded;
        loaded.LoadPropertiesFromFile(file.string());
        EXPECT_EQ(loaded.GetPropertyValue("message"), std::string(16 * 1024, 'm')) << file;
        EXPECT_EQ(loaded.GetPropertyValue("reportType"), "Feedback") << file;
        ++files;
    }
    EXPECT_GT(files, 50u) << "the children made too little progress to test anything";
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (DurableFile::IsTemporary(entry.path())) {
            EXPECT_LT(Slurp(entry.path()).size(), 2 * line.size() + 1);
        }
    }
}

} // namespace
} // namespace velquin
