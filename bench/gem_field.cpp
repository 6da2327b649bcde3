// The gem field's frame (the physics step with its contacts, the field controller and every
// gem's motion) with 9, 100, 500 and 2,000 gems on the chooser, one fixed step per frame; and
// drawing the chooser with its drifting gems at 1080x1920 in software, beside the figure of the
// chooser alone (bench_draw_chooser). Both report the mean, the median and the 99th percentile.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <numeric>
#include <vector>

#include "foundation/Utils.h"
#include "host/Renderer.h"
#include "platform/App.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/StaticReset.h"
#include "playground/Gems.h"
#include "playground/Move.h"
#include "account/PersistentVariables.h"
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

// Puts every gem of the field back somewhere on the screen, so the count stays.
void Scatter()
{
    for (const auto& ref : Gems::gemList)
        if (auto* gem = ref.Get())
            gem->GetLayout().position = { platform::Random::Range(-0.45f, 0.45f) * Gems::xOffScreen,
                                          platform::Random::Range(-0.45f, 0.45f) * Gems::yOffScreen };
}

void Report(benchmark::State& state, std::vector<double>& ms)
{
    if (ms.empty())
        return;
    std::sort(ms.begin(), ms.end());
    state.counters["mean_ms"] = std::accumulate(ms.begin(), ms.end(), 0.0) / static_cast<double>(ms.size());
    state.counters["p50_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
}

void BM_GemFieldFrame(benchmark::State& state)
{
    OpenChooser();
    auto& engine = platform::Engine::Get();
    const int count = static_cast<int>(state.range(0));
    Gems::maxGemsAutoCreated = count;
    Gems& field = Field();
    for (int i = 0; i < count; ++i) {
        auto ref = field.InstantiatePrefab();
        Gems::RandomSize(*ref);
        Gems::RandomLocation(*ref);
        ref->GetComponent<Move>()->halfLife = 1e9f;
        Gems::gemList.push_back(ref);
        ++Gems::numGems;
    }
    Scatter();
    engine.Frame(0.02);

    std::vector<double> ms;
    ms.reserve(4096);
    double gems = 0;
    int frame = 0;
    for (auto _ : state) {
        if (++frame % 100 == 0)
            Scatter();
        const auto start = Clock::now();
        engine.Frame(0.02);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        gems += Gems::numGems;
    }
    Report(state, ms);
    state.counters["gems"] = gems / static_cast<double>(std::max(1, frame));
    platform::Engine::Reset();
}
BENCHMARK(BM_GemFieldFrame)->Arg(9)->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(1000);

void BM_DrawChooserWithGems(benchmark::State& state)
{
    OpenChooser();
    auto& engine = platform::Engine::Get();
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
    renderer.Draw(engine);
    renderer.Present();

    std::vector<double> ms;
    ms.reserve(4096);
    for (auto _ : state) {
        engine.Frame(1.0 / 60);
        const auto start = Clock::now();
        renderer.Draw(engine);
        renderer.Present();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    Report(state, ms);
    state.counters["gems"] = Gems::numGems;
    platform::Engine::Reset();
}
BENCHMARK(BM_DrawChooserWithGems)->Unit(benchmark::kMillisecond)->Iterations(500);

} // namespace

BENCHMARK_MAIN();
