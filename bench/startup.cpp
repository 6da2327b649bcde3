// Start-up of the real app: from starting the velquin process (headless) to its first presented
// frame, and its resident memory on the start screen, the chooser and the game screen (no video
// plays). The binary sits beside this program.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Run {
    bool ok { false };
    double firstFrameMs { 0 };
    double rssMb { 0 };
};

Run StartOnce(const fs::path& binary, const fs::path& dataDir, const char* screen = nullptr)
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
    std::vector<const char*> argv = { bin.c_str(), "--headless", "--fixed-dt", "0.016", "--seconds", "0.25",
                                      "--measure-startup", "--data-dir", data.c_str(), "--config-dir", config.c_str() };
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
        const Run run = StartOnce(binary, dataDir, screen);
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

} // namespace

BENCHMARK_MAIN();
