// The cost on the main thread of storing one failed report: the first attempt fails at once (a
// client that answers 500 without a network), and the routine writes the error report and the
// backup, each flushed to disk, over its frames. One repetition is one report; the statistics
// give the median and the worst.
//
//   build/default/bench_report_store
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <unistd.h>

#include "platform/App.h"
#include "platform/Component.h"
#include "platform/Engine.h"
#include "platform/Http.h"
#include "platform/Log.h"
#include "platform/StaticReset.h"
#include "reporting/ReportProperties.h"
#include "reporting/Reporting.h"

namespace {

namespace fs = std::filesystem;
using namespace velquin;
using Clock = std::chrono::steady_clock;

class NullLog final : public platform::Log {
public:
    void Write(std::string_view) override { }
};

/// Answers every request at once with a 500, so only the storing is measured.
class FailingHttp final : public platform::Http {
public:
    platform::HttpRequest Get(const std::string&, const platform::HttpOptions&) override { return Fail(); }
    platform::HttpRequest PostForm(const std::string&, const platform::HttpFields&, const platform::HttpOptions&) override
    {
        return Fail();
    }
    platform::HttpRequest Put(const std::string&, const std::string&, const std::string&, const platform::HttpOptions&) override
    {
        return Fail();
    }
    platform::HttpRequest Delete(const std::string&, const platform::HttpOptions&) override { return Fail(); }

private:
    static platform::HttpRequest Fail()
    {
        platform::HttpOutcome outcome;
        outcome.status = 500;
        outcome.httpError = true;
        outcome.error = "HTTP/1.1 500 Internal Server Error";
        outcome.text = "<html><body>Internal Server Error</body></html>";
        outcome.bytesReceived = outcome.text.size();
        return platform::FinishedRequest(outcome);
    }
};

struct Fixture {
    Fixture()
    {
        platform::StaticReset::ResetAll();
        platform::Engine::Reset();
        platform::SetLog(std::make_unique<NullLog>());
        folder = fs::temp_directory_path() / ("velquin-bench-store-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        platform::App().dataFolder = folder;
        platform::Http::SetCurrent(std::make_shared<FailingHttp>());
        auto& object = platform::Engine::Get().CreateObject("BenchHost");
        platform::Engine::Get().MarkPersistent(object);
        host = &object.AddComponent<platform::Component>();
    }
    ~Fixture()
    {
        platform::Engine::Reset();
        platform::Http::SetCurrent(nullptr);
        fs::remove_all(folder);
    }
    fs::path folder;
    platform::Component* host { nullptr };
};

/// Runs one failed first attempt to its end; returns the whole time and the longest frame.
std::pair<double, double> StoreOne(Fixture& fixture, bool& stored)
{
    static std::int64_t s_nTicks = 638700000000000000LL;
    const std::int64_t ticks = ++s_nTicks;
    auto report = Reporting::GetBaseProperties(ReportType::GemAwardEvent, ticks);
    report->AddProperty("timestamp", ReportProperties::TimestampText(ticks));
    report->AddProperty("sessionId", std::string("S-1234"));
    report->AddProperty("gemAmount", 10);
    report->AddProperty("gemType", std::string("2"));
    report->AddProperty("round", 3);
    bool done = false;
    stored = false;
    const auto start = Clock::now();
    fixture.host->StartRoutine(report->TransmitReport(ticks, [&](bool ok) { stored = ok; done = true; }, true));
    double longest = std::chrono::duration<double>(Clock::now() - start).count();
    auto& engine = platform::Engine::Get();
    while (!done) {
        const auto frameStart = Clock::now();
        engine.Frame(1.0 / 64.0);
        longest = std::max(longest, std::chrono::duration<double>(Clock::now() - frameStart).count());
    }
    return { std::chrono::duration<double>(Clock::now() - start).count(), longest };
}

Fixture& TheFixture()
{
    static Fixture fixture;
    return fixture;
}

// All the main thread spends on one failed report, over its frames.
void BM_StoreOneFailedReport(benchmark::State& state)
{
    for (auto _ : state) {
        bool stored = false;
        state.SetIterationTime(StoreOne(TheFixture(), stored).first);
        if (!stored)
            state.SkipWithError("the failed report was not stored");
    }
}

// The longest single frame of it: the stall a frame sees.
void BM_StoreOneFailedReport_LongestFrame(benchmark::State& state)
{
    for (auto _ : state) {
        bool stored = false;
        state.SetIterationTime(StoreOne(TheFixture(), stored).second);
        if (!stored)
            state.SkipWithError("the failed report was not stored");
    }
}

double Max(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }
double Min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

BENCHMARK(BM_StoreOneFailedReport)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(300)
    ->ReportAggregatesOnly(true)
    ->ComputeStatistics("max", Max)
    ->ComputeStatistics("min", Min);
BENCHMARK(BM_StoreOneFailedReport_LongestFrame)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(300)
    ->ReportAggregatesOnly(true)
    ->ComputeStatistics("max", Max)
    ->ComputeStatistics("min", Min);

} // namespace

BENCHMARK_MAIN();
