// A child process for the integration tests (glass-sim, velquin): started without a shell, its
// standard output and error captured in a file, waited for with a bound, and stopped by its own
// process id if it outlives the test.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/SocketListener.h"

extern char** environ;

namespace velquin::testing {

class GlassSimProcess {
public:
    /// Starts `program`; its standard input reads `input` (nothing when empty).
    GlassSimProcess(const std::string& program, const std::vector<std::string>& args,
                    const std::filesystem::path& output, const std::filesystem::path& input = {})
        : m_output(output)
    {
        std::vector<std::string> all { program };
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input.empty() ? "/dev/null" : input.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        if (posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~GlassSimProcess() { Stop(); }
    GlassSimProcess(const GlassSimProcess&) = delete;
    GlassSimProcess& operator=(const GlassSimProcess&) = delete;

    bool Started() const { return m_pid > 0; }

    /// The exit code once it ended within `seconds`; -1 when it is still running (or was killed).
    int Wait(double seconds)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (m_pid > 0) {
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                m_exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                break;
            }
            if (std::chrono::steady_clock::now() > deadline)
                return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return m_exit;
    }
    /// True once it has ended (without waiting).
    bool Ended() { return Wait(0) != -1 || m_pid <= 0; }

    /// Asks it to end, then ends it.
    void Stop()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGTERM);
        if (Wait(3) == -1 && m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }

    /// Everything it printed so far.
    std::string Output() const
    {
        std::ifstream in(m_output, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    /// A loopback port that was free a moment ago.
    static std::uint16_t FreePort()
    {
        platform::SocketListener probe;
        probe.Listen({ "127.0.0.1", 0 }, nullptr);
        return probe.Port();
    }

    /// The seconds stamp of the first printed line containing `part`, or -1.
    static double StampOf(const std::string& output, const std::string& part)
    {
        std::istringstream lines(output);
        std::string line;
        while (std::getline(lines, line))
            if (line.find(part) != std::string::npos)
                return std::stod(line);
        return -1;
    }

    /// How many printed lines contain `part`.
    static std::size_t Count(const std::string& output, const std::string& part)
    {
        std::istringstream lines(output);
        std::string line;
        std::size_t n = 0;
        while (std::getline(lines, line))
            n += line.find(part) != std::string::npos;
        return n;
    }

private:
    pid_t m_pid { -1 };
    int m_exit { -1 };
    std::filesystem::path m_output;
};

} // namespace velquin::testing
