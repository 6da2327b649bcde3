// Drawing every screen state the screenshot tests produce (each game and pairing state, the
// account and translated screens, in every language) at 1080x1920 with the software renderer:
// the tests run with VELQUIN_DRAW_TIMES, which draws each state 200 times with an engine frame
// before each draw (timed in the drawing thread's CPU time). Reports the worst state's 99th percentile and which state it is.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

void BM_DrawScreens(benchmark::State& state)
{
    const fs::path tests = fs::read_symlink("/proc/self/exe").parent_path() / "velquin_tests";
    const fs::path times = fs::temp_directory_path() / ("velquin-draw-times-" + std::to_string(getpid()));
    for (auto _ : state) {
        fs::remove(times);
        const std::string command = "VELQUIN_DRAW_TIMES='" + times.string() + "' '" + tests.string() +
                                    "' --gtest_filter='*ScreenshotTest.*:*ScreenshotFourFacesTest.*:TextContrastTest.*' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("the screenshot tests failed");
        std::ifstream in(times);
        std::string line, worstName;
        double worstP99 = 0, worstP50 = 0;
        int states = 0;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string name;
            double p50 = 0, p99 = 0;
            if (!(fields >> name >> p50 >> p99))
                continue;
            ++states;
            worstP50 = std::max(worstP50, p50);
            if (p99 > worstP99) {
                worstP99 = p99;
                worstName = name;
            }
        }
        if (states == 0) {
            state.SkipWithError("no screen state was drawn");
            break;
        }
        state.SetIterationTime(worstP99 / 1000.0);
        state.counters["states"] = states;
        state.counters["worst_p50_ms"] = worstP50;
        state.counters["worst_p99_ms"] = worstP99;
        state.SetLabel(worstName);
    }
    fs::remove(times);
}
BENCHMARK(BM_DrawScreens)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
