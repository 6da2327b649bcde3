// The app's resident memory over a whole game, as a parent plays it: velquin headless, signed in
// to a local corvane-dev, paired with glass-sim --auto, plays eleven rounds through a UI script,
// leaves the game and stays a minute on the app chooser. VmRSS is read every 10 s from start to
// end; the peak is the figure, the highest reading of the last minute (on the chooser, after the
// game) and the last reading beside it. The three programs sit beside this one; corvane-dev
// serves the packed texts as its resources.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kRounds = 11;

// The game as the adult plays it: sign in, pick a child, pair, eleven rounds (each waits out the
// next round's count-down), the end of the game, a minute on the chooser.
std::string GameScript()
{
    std::string s = "wait-for loginButton 60\nwait 0.5\ntype user dev-parent\ntype pass dev-only-parent\n"
                    "click loginButton\nwait-for search 60\nwait 0.8\nclick \"container/Bo Fenwick\"\n"
                    "wait-for HandleKelvo 10\nwait 0.5\nclick HandleKelvo\nwait-for connectButton 10\n"
                    "click connectButton\nwait-for continueButton 30\nwait 0.8\nclick continueButton\n";
    for (int round = 1; round <= kRounds; ++round) {
        s += "wait-for makeAFace 15\nwait-for checkmarkObject 40\n";
        if (round < kRounds)
            s += "wait 21\nclick nextRoundButtonObject\n";
    }
    s += "wait 3\nclick quitButton\nwait 0.8\nclick EndGame\nwait-for LeaveGame 5\nwait 1\nclick LeaveGame\n"
         "wait-for toFeedback 10\nwait 60\nquit\n";
    return s;
}

pid_t Spawn(const std::vector<std::string>& args, const fs::path& output)
{
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

// VmRSS of `pid` in MB; negative once it is gone.
double ResidentMb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    return -1;
}

void Stop(pid_t pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
}

void BM_GameMemory(benchmark::State& state)
{
    const fs::path here = fs::read_symlink("/proc/self/exe").parent_path();
    const fs::path folder = fs::temp_directory_path() / ("velquin-bench-game-" + std::to_string(getpid()));
    const fs::path remote = folder / "remote";
    std::error_code ec;
    fs::create_directories(remote, ec);
    for (const fs::path& texts : { fs::path(VELQUIN_PACKED_RESOURCES) / "LocalizedText",
                                   fs::path(VELQUIN_PACKED_RESOURCES) / "LocalizedText" / "Prompts" })
        for (const auto& entry : fs::directory_iterator(texts, ec))
            if (entry.path().extension() == ".json")
                fs::copy_file(entry.path(), remote / entry.path().filename(), fs::copy_options::overwrite_existing, ec);
    const fs::path script = folder / "game.ui";
    std::ofstream(script) << GameScript();
    std::mt19937 random(static_cast<unsigned>(getpid()));
    const int servicePort = 40000 + static_cast<int>(random() % 19000);
    const std::string service = "127.0.0.1:" + std::to_string(servicePort);
    const std::string glass = "127.0.0.1:" + std::to_string(servicePort + 1);
    const std::string root = "http://" + service + "/";

    double peak = 0, first = 0, last = 0, afterPeak = 0;
    int samples = 0;
    std::vector<std::pair<double, double>> readings; ///< seconds from the start, MB
    for (auto _ : state) {
        const pid_t corvane = Spawn({ (here / "corvane-dev").string(), "--listen", service, "--db",
                                      (folder / "corvane.sqlite").string(), "--resources", remote.string() },
                                    folder / "corvane-dev.log");
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const pid_t glassSim = Spawn({ (here / "glass-sim").string(), "--auto", "--user", "2002", "--correct", "1",
                                       "--connect", glass },
                                     folder / "glass-sim.log");
        const pid_t app = Spawn({ (here / "velquin").string(), "--headless", "--seconds", "900", "--ui-script",
                                  script.string(), "--serial-listen", glass, "--server-root", root, "--resource-base",
                                  root + "mobile-app/public/resources/", "--data-dir", (folder / "data").string(),
                                  "--config-dir", (folder / "config").string(), "--log",
                                  (folder / "velquin.log").string() },
                                folder / "velquin.out");
        if (corvane < 0 || glassSim < 0 || app < 0) {
            Stop(app);
            Stop(glassSim);
            Stop(corvane);
            state.SkipWithError("cannot start velquin, glass-sim and corvane-dev");
            return;
        }
        const auto started = std::chrono::steady_clock::now();
        for (int tick = 1;; ++tick) {
            int status = 0;
            if (waitpid(app, &status, WNOHANG) == app) {
                if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                    Stop(glassSim);
                    Stop(corvane);
                    state.SkipWithError("the game's script failed (see velquin.out in the temporary folder)");
                    return;
                }
                break;
            }
            const double mb = ResidentMb(app);
            if (mb > 0) {
                first = samples == 0 ? mb : first;
                last = mb;
                peak = std::max(peak, mb);
                ++samples;
                readings.emplace_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(), mb);
            }
            std::this_thread::sleep_until(started + std::chrono::seconds(10 * tick));
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        state.SetIterationTime(seconds);
        // The script's last minute is on the chooser, after the game.
        for (const auto& [at, mb] : readings)
            if (at >= seconds - 60)
                afterPeak = std::max(afterPeak, mb);
        Stop(glassSim);
        Stop(corvane);
    }
    fs::remove_all(folder, ec);
    state.counters["first_rss_mb"] = first;
    state.counters["peak_rss_mb"] = peak;
    state.counters["end_rss_mb"] = last;
    state.counters["after_game_peak_rss_mb"] = afterPeak;
    state.counters["samples"] = samples;
    state.SetLabel(std::to_string(kRounds) + " rounds with glass-sim, then a minute on the chooser");
}
BENCHMARK(BM_GameMemory)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
