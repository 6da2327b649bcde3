// Drawing the app chooser at 1080x1920 with SDL's software renderer on an offscreen window, as
// the headless host does; reports the median and the 99th percentile of a frame's drawing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "host/Renderer.h"
#include "platform/app/App.h"
#include "platform/app/Log.h"
#include "platform/engine/Engine.h"
#include "screens/RegisterScreens.h"

namespace {

using namespace velquin;

void BM_DrawChooser(benchmark::State& state)
{
    platform::SetLog(std::make_unique<platform::MemoryLog>());
    platform::Engine::Reset();
    RegisterScreens();
    auto& engine = platform::Engine::Get();
    engine.LoadScreen("V2-CorvaneIntro");
    engine.Frame(0);

    host::Renderer renderer;
    host::Renderer::Config config;
    config.headless = true;
    config.imagesFolder = platform::App().resourceFolder / "Images";
    if (!renderer.Open(config)) {
        state.SkipWithError(renderer.Error().c_str());
        return;
    }
    renderer.Draw(engine); // the first frame rasterises text, sprites and shapes
    renderer.Present();

    std::vector<double> ms;
    ms.reserve(4096);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        renderer.Draw(engine);
        renderer.Present();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    if (!ms.empty()) {
        state.counters["p50_ms"] = ms[ms.size() / 2];
        state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    }
    platform::Engine::Reset();
}
BENCHMARK(BM_DrawChooser)->Unit(benchmark::kMillisecond)->Iterations(500);

} // namespace

BENCHMARK_MAIN();
