// Start-up of the real app: from starting the velquin process (headless) to its first presented
// frame; its resident memory a second into the chooser and the game screen (no video plays); and
// its resident memory sampled every 10 s over two minutes on the sign-in screen, the chooser and
// the game screen, as a phone left on them (the peak counts). The binary sits beside this program.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Run {
    bool ok { false };
    double firstFrameMs { 0 };
    double rssMb { 0 };
};

// With `realSeconds` > 0 the app runs on the wall clock for that long; otherwise 16 frames of
// 16 ms as fast as it can.
Run StartOnce(const fs::path& binary, const fs::path& dataDir, const char* screen = nullptr, double realSeconds = 0)
{
    int out[2];
    if (pipe(out) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const std::string bin = binary.string(), data = dataDir.string();
    const std::string config = (dataDir / "config").string();
    const std::string seconds = std::to_string(realSeconds);
    std::vector<const char*> argv = { bin.c_str(), "--headless", "--measure-startup", "--data-dir", data.c_str(),
                                      "--config-dir", config.c_str() };
    if (realSeconds > 0) {
        argv.push_back("--seconds");
        argv.push_back(seconds.c_str());
    } else {
        for (const char* fixed : { "--fixed-dt", "0.016", "--seconds", "0.25" })
            argv.push_back(fixed);
    }
    if (screen) {
        argv.push_back("--start-screen");
        argv.push_back(screen);
    }
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, bin.c_str(), &actions, nullptr, const_cast<char* const*>(argv.data()), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    Run run;
    if (spawned != 0) {
        close(out[0]);
        return run;
    }
    FILE* in = fdopen(out[0], "r");
    char line[256];
    while (in && std::fgets(line, sizeof line, in)) {
        const std::string text(line);
        if (text.rfind("measure: first-frame-presented", 0) == 0)
            run.firstFrameMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        else if (text.rfind("measure: rss-kb=", 0) == 0)
            run.rssMb = std::strtod(text.c_str() + 16, nullptr) / 1024.0;
    }
    if (in)
        std::fclose(in);
    int status = 0;
    waitpid(pid, &status, 0);
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && run.firstFrameMs > 0;
    return run;
}

void BM_Startup(benchmark::State& state)
{
    const fs::path binary = fs::read_symlink("/proc/self/exe").parent_path() / "velquin";
    const fs::path dataDir = fs::temp_directory_path() / ("velquin-bench-startup-" + std::to_string(getpid()));
    double worstMs = 0, rssMb = 0;
    for (auto _ : state) {
        const Run run = StartOnce(binary, dataDir);
        if (!run.ok) {
            state.SkipWithError(("cannot run " + binary.string()).c_str());
            break;
        }
        state.SetIterationTime(run.firstFrameMs / 1000.0);
        worstMs = std::max(worstMs, run.firstFrameMs);
        rssMb = std::max(rssMb, run.rssMb);
    }
    state.counters["worst_first_frame_ms"] = worstMs;
    state.counters["rss_mb"] = rssMb;
    std::error_code ec;
    fs::remove_all(dataDir, ec);
}
BENCHMARK(BM_Startup)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

/// Resident memory a second into a screen: 0 the chooser, 1 the game screen.
void BM_StartupMemory(benchmark::State& state)
{
    const char* screen = state.range(0) == 0 ? "V2-CorvaneIntro" : "KelvoGame";
    const fs::path binary = fs::read_symlink("/proc/self/exe").parent_path() / "velquin";
    const fs::path dataDir = fs::temp_directory_path() / ("velquin-bench-memory-" + std::to_string(getpid()));
    double rssMb = 0;
    for (auto _ : state) {
        const Run run = StartOnce(binary, dataDir, screen, 1.0);
        if (!run.ok) {
            state.SkipWithError(("cannot run " + binary.string()).c_str());
            break;
        }
        rssMb = std::max(rssMb, run.rssMb);
    }
    state.counters["rss_mb"] = rssMb;
    state.SetLabel(screen);
    std::error_code ec;
    fs::remove_all(dataDir, ec);
}
BENCHMARK(BM_StartupMemory)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// VmRSS of `pid` in megabytes; negative when it is gone.
double ResidentMb(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    return -1;
}

/// Resident memory every 10 s for 120 s on a screen left alone: 0 sign-in, 1 the chooser, 2 the
/// game screen. The peak of the samples, and how much the last is above the first.
void BM_ScreenMemoryOverTime(benchmark::State& state)
{
    const char* const screens[] = { "V2-Login", "V2-CorvaneIntro", "KelvoGame" };
    const char* screen = screens[state.range(0)];
    const fs::path binary = fs::read_symlink("/proc/self/exe").parent_path() / "velquin";
    const fs::path dataDir = fs::temp_directory_path() /
                             ("velquin-bench-memory-time-" + std::to_string(getpid()) + "-" + std::to_string(state.range(0)));
    const std::string bin = binary.string(), data = dataDir.string(), config = (dataDir / "config").string();
    const char* argv[] = { bin.c_str(), "--headless", "--start-screen", screen, "--seconds", "130",
                           "--data-dir", data.c_str(), "--config-dir", config.c_str(), nullptr };
    double peak = 0, first = -1, last = 0;
    for (auto _ : state) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, bin.c_str(), &actions, nullptr, const_cast<char* const*>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            state.SkipWithError(("cannot run " + binary.string()).c_str());
            break;
        }
        const auto start = std::chrono::steady_clock::now();
        for (int sample = 1; sample <= 12; ++sample) {
            std::this_thread::sleep_until(start + std::chrono::seconds(10 * sample));
            const double mb = ResidentMb(pid);
            if (mb < 0)
                break;
            if (first < 0)
                first = mb;
            last = mb;
            peak = std::max(peak, mb);
        }
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        state.SetIterationTime(120);
    }
    state.counters["peak_rss_mb"] = peak;
    state.counters["growth_mb"] = last - first;
    state.SetLabel(screen);
    std::error_code ec;
    fs::remove_all(dataDir, ec);
}
BENCHMARK(BM_ScreenMemoryOverTime)->DenseRange(0, 2)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
