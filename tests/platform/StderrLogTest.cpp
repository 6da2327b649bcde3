// The host's log holds traces back and writes them in batches: nothing may be lost or doubled,
// whatever the sizes, and a crash must still leave every trace written before it in the file.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/app/Log.h"

namespace {

using velquin::platform::StderrLog;

std::string ReadAll(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// The log also writes to standard error: send that to /dev/null while a test runs.
class StderrLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedStderr = ::dup(STDERR_FILENO);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDERR_FILENO);
        ::close(null);
    }
    void TearDown() override
    {
        ::dup2(m_savedStderr, STDERR_FILENO);
        ::close(m_savedStderr);
        std::filesystem::remove(m_file);
    }

    std::filesystem::path m_file { std::filesystem::temp_directory_path() /
                                   ("velquin-log-test-" + std::to_string(::getpid()) + ".txt") };
    int m_savedStderr { -1 };
};

TEST_F(StderrLogTest, EveryTraceReachesTheFileOnceAndInOrder)
{
    // Sizes around the buffer's edge: small, exactly filling it, and larger than all of it.
    const std::vector<std::size_t> sizes { 1, 100, StderrLog::kBufferBytes - 1, StderrLog::kBufferBytes,
                                           StderrLog::kBufferBytes + 7, 3, 3 * StderrLog::kBufferBytes };
    std::string expected;
    {
        StderrLog log(m_file.string());
        char c = 'a';
        for (std::size_t size : sizes) {
            const std::string trace(size, c++);
            log.Write(trace);
            expected += trace + "\n";
        }
        log.Flush();
        log.Flush(); // a second flush writes nothing again
        log.Write("last");
        expected += "last\n";
    } // the rest goes out when the log is destroyed
    EXPECT_EQ(ReadAll(m_file), expected);
}

TEST_F(StderrLogTest, ACrashStillWritesWhatWasHeldBack)
{
    for (int signal : { SIGABRT, SIGTERM }) {
        SCOPED_TRACE(signal);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            StderrLog log(m_file.string());
            log.Write("\nbefore the crash");
            log.Write("\nstill held back");
            std::raise(signal);
            std::_Exit(0); // not reached
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(ReadAll(m_file), "\nbefore the crash\n\nstill held back\n");
    }
}

} // namespace
