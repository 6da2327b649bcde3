// The processor time the real app spends on a screen nobody touches: the velquin process is started
// headless on a screen, left alone for a few seconds to settle, and its user and system time over
// the next ten seconds of wall time is read from /proc, as a percentage of one core. The screens
// with the drifting gems (sign-in, the chooser, the child picker) beside the pairing screen, the
// pairing search (Connect pressed by a UI script, its busy sign turning) and the game screen;
// and the chooser again after a minute and a half untouched, when the gems have come to rest. With DISPLAY set (an X server, Xvfb for instance) the same is
// measured in a 1080x1920 window. The binary sits beside this program.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// User and system time of `pid` so far, in seconds; negative when it is gone.
double ProcessCpuSeconds(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(in, stat))
        return -1;
    // The name in parentheses may hold spaces: count fields after its closing one.
    const auto close = stat.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    double utime = 0, stime = 0;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14)
            utime = std::strtod(field.c_str(), nullptr);
        if (i == 15) {
            stime = std::strtod(field.c_str(), nullptr);
            break;
        }
    }
    return (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Percent of a core the app uses on `screen` between `settle` and `settle + 10` seconds after it
// started; negative when it could not run.
double MeasureScreen(const char* screen, double settleSeconds, bool window, const char* script = nullptr)
{
    const fs::path binary = fs::read_symlink("/proc/self/exe").parent_path() / "velquin";
    const fs::path dataDir = fs::temp_directory_path() /
                             ("velquin-bench-idle-" + std::to_string(getpid()) + "-" + screen + (window ? "-w" : "") +
                              (script ? "-s" : ""));
    const std::string bin = binary.string(), data = dataDir.string(), config = (dataDir / "config").string();
    constexpr double kMeasured = 10;
    const std::string seconds = std::to_string(settleSeconds + kMeasured + 5);
    // The glass's listener on a free port: a pairing screen that searches opens it.
    std::vector<const char*> argv = { bin.c_str(), "--start-screen", screen, "--seconds",
                                      seconds.c_str(), "--data-dir", data.c_str(), "--config-dir",
                                      config.c_str(), "--serial-listen", "127.0.0.1:0" };
    const std::string scriptFile = (dataDir / "screen.ui").string();
    if (script) {
        std::error_code made;
        fs::create_directories(dataDir, made);
        std::ofstream(scriptFile) << script;
        argv.push_back("--ui-script");
        argv.push_back(scriptFile.c_str());
    }
    if (window) {
        argv.push_back("--size");
        argv.push_back("1080x1920");
    } else {
        argv.push_back("--headless");
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, bin.c_str(), &actions, nullptr, const_cast<char* const*>(argv.data()), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    using Clock = std::chrono::steady_clock;
    const auto started = Clock::now();
    std::this_thread::sleep_until(started + std::chrono::duration<double>(settleSeconds));
    const double cpuStart = ProcessCpuSeconds(pid);
    const auto wallStart = Clock::now();
    std::this_thread::sleep_until(wallStart + std::chrono::duration<double>(kMeasured));
    const double cpuEnd = ProcessCpuSeconds(pid);
    const double wall = std::chrono::duration<double>(Clock::now() - wallStart).count();
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    std::error_code ec;
    fs::remove_all(dataDir, ec);
    if (cpuStart < 0 || cpuEnd < 0)
        return -1;
    return 100.0 * (cpuEnd - cpuStart) / wall;
}

struct Screen {
    const char* name;
    const char* script; ///< what a UI script does first, or nullptr
    const char* label;
};
const Screen kScreens[] = {
    { "V2-Login", nullptr, "V2-Login" },
    { "V2-CorvaneIntro", nullptr, "V2-CorvaneIntro" },
    { "MultiUser", nullptr, "MultiUser" },
    { "PairMobileWithGlass", nullptr, "PairMobileWithGlass" },
    { "KelvoGame", nullptr, "KelvoGame" },
    // Connect pressed: the search for a glass, its busy sign turning.
    { "PairMobileWithGlass", "wait-for connectButton 10\nclick connectButton\n", "PairMobileWithGlass searching" },
};

// Arguments: the screen (an index into kScreens), whether in a window, and the seconds left alone
// before measuring.
void BM_IdleCpu(benchmark::State& state)
{
    const Screen& screen = kScreens[state.range(0)];
    const bool window = state.range(1) != 0;
    const double settle = static_cast<double>(state.range(2));
    if (window && !std::getenv("DISPLAY")) {
        state.SkipWithError("no DISPLAY for the window");
        return;
    }
    double percent = 0;
    for (auto _ : state) {
        percent = MeasureScreen(screen.name, settle, window, screen.script);
        if (percent < 0) {
            state.SkipWithError("cannot run velquin");
            return;
        }
        state.SetIterationTime(10);
    }
    state.counters["cpu_percent"] = percent;
    state.SetLabel(std::string(screen.label) + (window ? " in a window" : " headless") + (settle > 60 ? " at rest" : ""));
}
BENCHMARK(BM_IdleCpu)
    ->ArgsProduct({ { 0, 1, 2, 3, 4, 5 }, { 0 }, { 3 } })
    ->Args({ 1, 0, 95 })
    ->ArgsProduct({ { 0, 1, 3, 4, 5 }, { 1 }, { 3 } })
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

} // namespace

BENCHMARK_MAIN();
