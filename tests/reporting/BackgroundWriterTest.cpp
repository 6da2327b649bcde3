#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "reporting/BackgroundWriter.h"
#include "support/TestEngine.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;

// Appends to one file land in the order given, while removals run on threads of their own;
// Drain waits for both, and each job tells whether it did its work.
TEST(BackgroundWriterTest, AppendsKeepTheirOrderAndDrainWaitsForEveryRemoval)
{
    testing::TestEngine t;
    const fs::path folder = t.dataFolder() / "jobs";
    fs::create_directories(folder);
    std::vector<BackgroundWriter::Job> appends;
    std::string expected;
    for (int i = 0; i < 100; ++i) {
        appends.push_back(BackgroundWriter::Append(folder / "log", std::to_string(i) + "\n"));
        expected += std::to_string(i) + "\n";
    }
    BackgroundWriter::Drain();
    std::vector<BackgroundWriter::Job> removals;
    for (int i = 0; i < 200; ++i) {
        const fs::path file = folder / (std::to_string(i) + ".Feedback");
        std::ofstream(file) << i;
        removals.push_back(BackgroundWriter::Remove(file));
    }
    // A folder in a file's place cannot be removed: the job says so.
    fs::create_directories(folder / "busy" / "inside");
    const BackgroundWriter::Job refused = BackgroundWriter::Remove(folder / "busy");

    BackgroundWriter::Drain();
    for (const auto& job : removals)
        EXPECT_TRUE(job.Ok());
    for (const auto& job : appends)
        EXPECT_TRUE(job.Ok());
    EXPECT_TRUE(refused.Done());
    EXPECT_FALSE(refused.Ok());
    EXPECT_TRUE(fs::is_directory(folder / "busy"));
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string> { "busy", "log" }));
    std::ifstream in(folder / "log");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), expected);
}

} // namespace
} // namespace velquin
