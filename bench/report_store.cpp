// The cost of storing one failed report with 100, 1,000, 5,000 and 20,000 reports already stored
// in the failures folder (on the data folder's own file system, every store flushed to disk):
// the first attempt fails at once (a client that answers 500 without a network), and the routine
// writes the error report and the backup over its frames. Frames are paced by a short sleep, as a
// host's are, so the main thread's time is told from the disk's. Per store: "time" and
// main_thread_median_us are the main thread's time over the store's frames, longest_frame_ms the
// longest of its frames, stored_median_ms the time until the report was safe; growth is the
// main thread's median at this count over the one at 100.
//
//   build/default/bench_report_store
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/app/App.h"
#include "platform/app/Log.h"
#include "platform/engine/Component.h"
#include "platform/engine/Engine.h"
#include "platform/engine/StaticReset.h"
#include "platform/net/Http.h"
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

/// A folder on disk: /var/tmp stays on disk where /tmp may be memory.
fs::path DiskFolder() { return fs::is_directory("/var/tmp") ? fs::path("/var/tmp") : fs::temp_directory_path(); }

struct Fixture {
    Fixture()
    {
        platform::StaticReset::ResetAll();
        platform::Engine::Reset();
        platform::SetLog(std::make_unique<NullLog>());
        folder = DiskFolder() / ("velquin-bench-store-" + std::to_string(::getpid()));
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

struct StoreCost {
    double mainThread { 0 }; ///< seconds spent in frames (and starting the attempt)
    double longestFrame { 0 };
    double untilStored { 0 }; ///< seconds until the callback said the report is safe
};

/// Runs one failed first attempt to its end, with a 1 ms sleep between frames.
StoreCost StoreOne(Fixture& fixture, bool& stored)
{
    static std::int64_t s_nTicks = 638800000000000000LL;
    const std::int64_t ticks = ++s_nTicks;
    auto report = Reporting::GetBaseProperties(ReportType::GemAwardEvent, ticks);
    report->AddProperty("timestamp", ReportProperties::TimestampText(ticks));
    report->AddProperty("sessionId", std::string("S-1234"));
    report->AddProperty("gemAmount", 10);
    report->AddProperty("gemType", std::string("2"));
    report->AddProperty("round", 3);
    bool done = false;
    stored = false;
    StoreCost cost;
    const auto start = Clock::now();
    fixture.host->StartRoutine(report->TransmitReport(
        ticks, [&](bool ok) { stored = ok; done = true; }, true));
    cost.mainThread = cost.longestFrame = std::chrono::duration<double>(Clock::now() - start).count();
    auto& engine = platform::Engine::Get();
    while (!done) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const auto frameStart = Clock::now();
        engine.Frame(1.0 / 64.0);
        const double frame = std::chrono::duration<double>(Clock::now() - frameStart).count();
        cost.mainThread += frame;
        cost.longestFrame = std::max(cost.longestFrame, frame);
    }
    cost.untilStored = std::chrono::duration<double>(Clock::now() - start).count();
    return cost;
}

/// `count` stored reports as a resend would find them, written plainly and then synced once.
void FillFolder(int count)
{
    const std::string dir = ReportProperties::GetReportFailuresDir();
    for (int i = 0; i < count; ++i) {
        const std::string path = dir + "/" + std::to_string(638700000000000000LL + i) + ".GemAwardEvent";
        std::ofstream(path) << "gemAmount$~#!@10$~#!@gemType$~#!@2$~#!@round$~#!@3$~#!@path$~#!@" << path
                            << "$~#!@reportType$~#!@GemAwardEvent$~#!@originalTimestamp$~#!@12/17/2024 02:40:00$~#!@\n";
    }
    ::sync();
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

std::map<int, double>& MediansByCount()
{
    static std::map<int, double> s_medians;
    return s_medians;
}

void BM_StoreOneFailedReport(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    Fixture fixture;
    FillFolder(count);
    std::vector<double> mainThread;
    std::vector<double> untilStored;
    double longest = 0;
    for (auto _ : state) {
        bool stored = false;
        const StoreCost cost = StoreOne(fixture, stored);
        if (!stored) {
            state.SkipWithError("the failed report was not stored");
            return;
        }
        state.SetIterationTime(cost.mainThread);
        mainThread.push_back(cost.mainThread);
        untilStored.push_back(cost.untilStored);
        longest = std::max(longest, cost.longestFrame);
    }
    const double median = Median(mainThread);
    MediansByCount()[count] = median;
    state.counters["main_thread_median_us"] = median * 1e6;
    state.counters["longest_frame_ms"] = longest * 1e3;
    state.counters["stored_median_ms"] = Median(untilStored) * 1e3;
    if (const auto first = MediansByCount().find(100); first != MediansByCount().end() && first->second > 0)
        state.counters["growth"] = median / first->second;
}

BENCHMARK(BM_StoreOneFailedReport)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(20000)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Iterations(40);

} // namespace

BENCHMARK_MAIN();
