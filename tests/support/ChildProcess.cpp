/*
 * Starts programs with posix_spawn, follows them by polling waitpid, and reads back what they
 * wrote to a file. A pid above 0 means a child that is not yet reaped; Wait, Stop and Kill set it
 * to -1 once the child is gone, and the signalling code depends on that. RunAppWithGlass builds on
 * this to run the app and the glass side by side and collect their exit codes and output. The free
 * functions and static helpers choose ports, search printed lines and run engine frames while
 * another process works.
 */
#include "support/ChildProcess.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/link/SocketListener.h"
#include "support/TestEngine.h"

extern char** environ;

namespace velquin::testing {

// `program` must be a path, as posix_spawn does not search PATH; it is also passed as the first
// argument. The child inherits the current environment, so a bus address set by a BluezMockBus
// reaches it.
ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           const std::filesystem::path& output, const std::filesystem::path& input)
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
    // Truncates, so a second run with the same file does not show the first one's lines.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Has to follow the opening of standard output, which it copies. Sharing one open file means
    // one write position, so the two streams do not overwrite each other.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    if (posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
        m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
}

// Looks at the child at least once, even with 0 seconds, which is what Ended() uses. After the
// child is reaped the loop is skipped and the stored code returned: a child that ended with 3
// gives 3 on each later call.
int ChildProcess::Wait(double seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (m_pid > 0) {
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            // Death by a signal has no exit code and leaves -1, the same as "still running"; m_pid
            // tells the two apart.
            m_exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            break;
        }
        if (std::chrono::steady_clock::now() > deadline)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return m_exit;
}

void ChildProcess::Stop()
{
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGTERM);
    // Wait also returns -1 when SIGTERM killed the child, and m_pid is then -1. Without the second
    // test, kill(-1, SIGKILL) would hit every process this user may signal.
    if (Wait(3) == -1 && m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
}

void ChildProcess::Signal(int signal)
{
    // Guards against a pid of -1, which kill would take to mean all processes, and against a
    // reaped child's number that the system may have given to another.
    if (m_pid > 0)
        ::kill(m_pid, signal);
}

// The wait can block without a bound because SIGKILL cannot be caught. m_exit stays -1, so a later
// Wait returns -1.
void ChildProcess::Kill()
{
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, nullptr, 0);
    m_pid = -1;
}

std::string ChildProcess::Output() const { return ReadFile(m_output); }

namespace {
// Claims `port` for this test run across processes: ctest runs tests in parallel, and two of them
// must never hand the same port to their children. A claim older than ten minutes is stale.
bool ClaimPort(std::uint16_t port)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "velquin-test-ports";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::filesystem::path claim = folder / std::to_string(port);
    // For a port not claimed yet this sets `ec` and the age means nothing, which is why the age is
    // used only when there was no error.
    const auto age = std::filesystem::file_time_type::clock::now() - std::filesystem::last_write_time(claim, ec);
    if (!ec && age > std::chrono::minutes(10))
        std::filesystem::remove(claim, ec);
    // O_EXCL makes the claim atomic: of two processes that try the same port, one creates the file
    // and the other fails. The file stays behind as the claim.
    const int fd = ::open(claim.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0644);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}
} // namespace

std::uint16_t ChildProcess::FreePort()
{
    // Below the kernel's ephemeral range (32768 and up by default), so that no outgoing
    // connection of a test running beside this one is handed the port before the child binds it.
    static std::mt19937 s_pick(static_cast<std::uint32_t>(::getpid()) * 2654435761u ^
                               static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::uniform_int_distribution<int> range(20000, 32000);
    for (int attempt = 0; attempt < 200; ++attempt) {
        const auto port = static_cast<std::uint16_t>(range(s_pick));
        platform::SocketListener probe;
        // Claims first, then probes, because a claim says nothing about programs outside the
        // tests. A port that is claimed but cannot be listened on keeps its claim, so other tests
        // pass over it too.
        if (ClaimPort(port) && probe.Listen({ "127.0.0.1", port }, nullptr))
            return port;
    }
    // After 200 misses, port 0 lets the kernel choose. This port is not claimed and may lie in the
    // ephemeral range.
    platform::SocketListener probe;
    probe.Listen({ "127.0.0.1", 0 }, nullptr);
    return probe.Port();
}

// A matching line must begin with its number, as std::stod throws otherwise: "12.5 connected"
// searched for "connected" gives 12.5.
double ChildProcess::StampOf(const std::string& output, const std::string& part)
{
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line))
        if (line.find(part) != std::string::npos)
            return std::stod(line);
    return -1;
}

// Counts lines, not occurrences: "ping ping\nping\n" contains "ping" in 2 lines.
std::size_t ChildProcess::Count(const std::string& output, const std::string& part)
{
    std::istringstream lines(output);
    std::string line;
    std::size_t n = 0;
    while (std::getline(lines, line))
        n += line.find(part) != std::string::npos;
    return n;
}

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> HeadlessAppArgs(const HeadlessApp& app)
{
    // The 90 seconds equal the longest that RunAppWithGlass waits in all, 60 for the glass and
    // then 30 for the app.
    std::vector<std::string> args { "--headless", "--platform", app.platform, app.listenFlag, app.address, "--data-dir",
                                    (app.folder / "data").string(), "--config-dir", (app.folder / "config").string(), "--start-screen", app.startScreen, "--ui-script",
                                    (app.folder / "app.ui").string(), "--log", (app.folder / "app.log").string(), "--seconds", "90",
                                    // Nothing leaves the machine: the service and the file store are refused at once.
                                    "--server-root", "http://127.0.0.1:9/", "--resource-base", "http://127.0.0.1:9/" };
    args.insert(args.end(), app.extraArgs.begin(), app.extraArgs.end());
    return args;
}

AppAndGlassRun RunAppWithGlass(const HeadlessApp& app, const std::string& glassFlag)
{
    AppAndGlassRun run;
    ChildProcess phone(VELQUIN_BINARY, HeadlessAppArgs(app), app.folder / "app.out");
    ChildProcess glass(VELQUIN_GLASS_SIM_BINARY,
                       { "--script", (app.folder / "glass.script").string(), glassFlag, app.address },
                       app.folder / "glass.out");
    run.started = phone.Started() && glass.Started();
    if (!run.started)
        return run; // the destructors stop whichever did start
    // The glass is waited for first, since its script sets the course of the run. A process still
    // running after its time leaves -1 here and is stopped by its destructor on return.
    run.glassExit = glass.Wait(60);
    run.appExit = phone.Wait(30);
    run.glassOut = glass.Output();
    // Read after both waits so that the log is as complete as it gets. The app's own output comes
    // last, so it is what LogTail shows first of all when it is long.
    run.log = ReadFile(app.folder / "app.log") + phone.Output();
    return run;
}

bool FramesUntil(TestEngine& t, const std::function<bool()>& done, double seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The condition is tested before the deadline, so one that already holds runs no frame, and
    // one met by the last frame still counts when time is up.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        t.Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace velquin::testing
