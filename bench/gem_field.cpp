// The gem field's frame (the physics step with its contacts, the field controller and every
// gem's motion) with 9, 100, 500 and 2,000 gems on the chooser, one fixed step per frame (an
// engine frame of 0.02 s, so the chooser's own components are in it too); and
// drawing the chooser with its drifting gems at 1080x1920 in software, beside the figure of the
// chooser alone (bench_draw_chooser), for a minute of frames, with the pictures rasterised in it.
// Both report the mean, the median and the 99th percentile, on the wall clock and on this
// thread's processor time (cpu_); a whole drawing is also timed drawn a second time unchanged
// (same_frame_), whose spread is the machine's alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numeric>
#include <string>
#include <time.h>
#include <vector>

#include "account/PersistentVariables.h"
#include "foundation/Utils.h"
#include "host/Renderer.h"
#include "platform/app/App.h"
#include "platform/app/Log.h"
#include "platform/app/Random.h"
#include "platform/engine/Engine.h"
#include "platform/engine/StaticReset.h"
#include "playground/Gems.h"
#include "playground/Move.h"
#include "screens/RegisterScreens.h"
#include "support/OfflineHttp.h"

namespace {

using namespace velquin;
using Clock = std::chrono::steady_clock;

void OpenChooser()
{
    platform::StaticReset::ResetAll();
    platform::SetLog(std::make_unique<platform::MemoryLog>());
    testing::OfflineHttp::Install();
    platform::Engine::Reset();
    RegisterScreens();
    platform::Random::Seed(2024);
    auto& engine = platform::Engine::Get();
    engine.LoadScreen(Utils::V2CorvaneIntroScene);
    engine.Frame(0);
    engine.Frame(0.02);
}

Gems& Field() { return *PersistentVariables::instance->Object().GetComponent<Gems>(); }

// This thread's processor time in milliseconds: on a busy machine the wall clock also counts
// the time other programs had the core.
double CpuMs()
{
    timespec ts {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

void Report(benchmark::State& state, std::vector<double>& ms, const char* prefix)
{
    if (ms.empty())
        return;
    std::sort(ms.begin(), ms.end());
    const std::string p(prefix);
    state.counters[p + "mean_ms"] = std::accumulate(ms.begin(), ms.end(), 0.0) / static_cast<double>(ms.size());
    state.counters[p + "p50_ms"] = ms[ms.size() / 2];
    state.counters[p + "p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
}

// Times one call of `work` on both clocks.
template <class Fn>
void Time(std::vector<double>& wall, std::vector<double>& cpu, Fn&& work)
{
    const auto start = Clock::now();
    const double cpuStart = CpuMs();
    work();
    cpu.push_back(CpuMs() - cpuStart);
    wall.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
}

void BM_GemFieldFrame(benchmark::State& state)
{
    OpenChooser();
    auto& engine = platform::Engine::Get();
    const int count = static_cast<int>(state.range(0));
    Gems::maxGemsAutoCreated = count;
    Gems& field = Field();
    // The count stays: no gem ends its life or leaves, and they start apart on a grid 2 m
    // apart around the screen's centre, drifting into each other from there.
    field.xScaleToDelete = field.yScaleToDelete = 1000;
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
    for (int i = 0; i < count; ++i) {
        auto ref = field.InstantiatePrefab();
        Gems::RandomSize(*ref);
        Gems::RandomLocation(*ref);
        ref->GetLayout().position = { (static_cast<float>(i % side) - side / 2.0f) * 200.0f,
                                      (static_cast<float>(i / side) - side / 2.0f) * 200.0f };
        ref->GetComponent<Move>()->halfLife = 1e9f;
        Gems::gemList.push_back(ref);
        ++Gems::numGems;
    }
    for (int i = 0; i < 50; ++i) // one second: every motion has started
        engine.Frame(0.02);

    std::vector<double> ms, cpu;
    ms.reserve(4096);
    cpu.reserve(4096);
    double gems = 0;
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        Time(ms, cpu, [&] { engine.Frame(0.02); });
        gems += Gems::numGems;
    }
    Report(state, ms, "");
    Report(state, cpu, "cpu_");
    state.counters["gems"] = gems / static_cast<double>(std::max(1, frame));
    platform::Engine::Reset();
}
BENCHMARK(BM_GemFieldFrame)->Arg(9)->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(1000);

// Argument 0: each frame drawn whole, as before the host drew only what changed (its p99 over
// its p50 shows the frames that rasterise); 1: drawn as the host draws it, only where gems moved.
void BM_DrawChooserWithGems(benchmark::State& state)
{
    OpenChooser();
    auto& engine = platform::Engine::Get();
    // The field does not rest in this benchmark: it measures the gems that move.
    Gems::restAfter = 1e9f;
    for (int i = 0; i < 60 * 8; ++i) // eight seconds: the nine gems are out
        engine.Frame(1.0 / 60);

    host::Renderer renderer;
    host::Renderer::Config config;
    config.headless = true;
    config.imagesFolder = platform::App().resourceFolder / "Images";
    if (!renderer.Open(config)) {
        state.SkipWithError(renderer.Error().c_str());
        return;
    }
    const bool whole = state.range(0) == 0;
    // A minute on the screen before measuring: new gems of every size have come by then.
    for (int i = 0; i < 60 * 60; ++i) {
        engine.Frame(1.0 / 60);
        renderer.Draw(engine, whole);
        renderer.Present();
    }
    state.counters["rasterisations_first_min"] = static_cast<double>(renderer.SpriteRasterisations());

    std::vector<double> ms, cpu, again;
    ms.reserve(4096);
    cpu.reserve(4096);
    const std::uint64_t rasterisedBefore = renderer.SpriteRasterisations();
    double drawn = 0;
    for (auto _ : state) {
        engine.Frame(1.0 / 60);
        Time(ms, cpu, [&] {
            renderer.Draw(engine, whole);
            renderer.Present();
        });
        drawn += static_cast<double>(renderer.LastDrawnArea());
        if (whole) {
            // The same picture once more: the same work, nothing new to rasterise or scale, so
            // its spread is the machine's (other programs on the core and its caches).
            const double start = CpuMs();
            renderer.Draw(engine, whole);
            renderer.Present();
            again.push_back(CpuMs() - start);
        }
    }
    const double minutes = static_cast<double>(state.iterations()) / 60.0 / 60.0;
    state.counters["rasterisations_per_min"] =
        static_cast<double>(renderer.SpriteRasterisations() - rasterisedBefore) / minutes;
    Report(state, ms, "");
    Report(state, cpu, "cpu_");
    state.counters["p99_over_p50"] = state.counters["cpu_p99_ms"] / state.counters["cpu_p50_ms"];
    if (!again.empty()) {
        Report(state, again, "same_frame_cpu_");
        state.counters["same_frame_p99_over_p50"] =
            state.counters["same_frame_cpu_p99_ms"] / state.counters["same_frame_cpu_p50_ms"];
    }
    state.counters["drawn_share"] = drawn / static_cast<double>(state.iterations()) / (1080.0 * 1920.0);
    state.counters["gems"] = Gems::numGems;
    platform::Engine::Reset();
}
BENCHMARK(BM_DrawChooserWithGems)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3600);

} // namespace

BENCHMARK_MAIN();
