// One engine frame of a screen of 1,000 objects, each with an Update, and 100 pending timed
// calls; and the number of allocations in such a frame when nothing changes (counted by the
// global operator new of this program).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "platform/app/Log.h"
#include "platform/engine/Engine.h"
#include "platform/engine/StaticReset.h"

namespace {
std::atomic<std::size_t> g_allocations { 0 };
}

// GCC pairs the replaced new and delete by name and warns on malloc/free inside them.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

using namespace velquin::platform;

class Ticker : public Component {
public:
    void Update() override { ++ticks; }
    std::uint64_t ticks { 0 };
};

void BuildScreen()
{
    StaticReset::ResetAll();
    Engine::Reset();
    SetLog(std::make_unique<MemoryLog>());
    auto& engine = Engine::Get();
    GameObject& root = engine.CreateObject("Root");
    Ticker* first = nullptr;
    for (int i = 0; i < 1000; ++i) {
        auto& ticker = root.CreateChild("Object" + std::to_string(i)).AddComponent<Ticker>();
        if (!first)
            first = &ticker;
    }
    engine.Frame(0); // Start of every component
    for (int i = 0; i < 100; ++i)
        first->Invoke("Pending" + std::to_string(i), 1e9, [] {});
    for (int i = 0; i < 10; ++i)
        engine.Frame(1.0 / 60.0);
}

// Every frame here is idle (nothing is shown, hidden, scheduled or due), so the allocations of
// the timed frames are the allocations of idle frames.
void BM_EngineFrame(benchmark::State& state)
{
    BuildScreen();
    auto& engine = Engine::Get();
    const std::size_t before = g_allocations.load();
    for (auto _ : state)
        engine.Frame(1.0 / 60.0);
    const std::size_t allocations = g_allocations.load() - before;
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations() ? state.iterations() : 1);
}
BENCHMARK(BM_EngineFrame)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
