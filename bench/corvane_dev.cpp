// corvane-dev under load, started in-process on a free loopback port with its database in a
// temporary folder: 1,000 prompt-event posts over one kept-alive connection (httplib's client),
// and the app's resend of 1,000 stored reports to it (the figure of bench_report_resend, against
// the real routes and store instead of a counting server).
//
//   build/default/bench_corvane_dev
#include <benchmark/benchmark.h>

#include <httplib.h>

#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "CorvaneService.h"
#include "foundation/Shared.h"
#include "platform/app/App.h"
#include "platform/app/Log.h"
#include "platform/engine/Engine.h"
#include "platform/engine/StaticReset.h"
#include "reporting/ReportProperties.h"
#include "reporting/ReportResender.h"

namespace {

namespace fs = std::filesystem;
using namespace velquin;

constexpr int kReports = 1000;
const std::string kBody = "timestamp=12%2F24%2F2026%2012%3A00%3A00&sessionId=bench-1&promptIdentifier=17&promptLang=en"
                          "&promptText=Look%2C%20a%20happy%20face%21&promptClass=GENERAL&promptDifficulty=SKILLED&round=3";

class NullLog final : public platform::Log {
public:
    void Write(std::string_view) override { }
};

/// The service on 127.0.0.1, no accounts (reports without a token are kept without an adult).
struct LocalService {
    LocalService()
    {
        folder = fs::temp_directory_path() / ("corvane-dev-bench-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        corvane::ServiceOptions options;
        options.dbPath = (folder / "corvane.sqlite").string();
        options.logRequests = false;
        service = std::make_unique<corvane::CorvaneService>(options);
        port = service->Start("127.0.0.1", 0);
    }
    ~LocalService()
    {
        service.reset();
        fs::remove_all(folder);
    }
    std::size_t Stored() { return service->Store().ReportsSince(0).size(); }

    fs::path folder;
    std::unique_ptr<corvane::CorvaneService> service;
    int port { -1 };
};

void BM_CorvaneDevPosts1000(benchmark::State& state)
{
    LocalService local;
    if (local.port <= 0) {
        state.SkipWithError("corvane-dev cannot listen");
        return;
    }
    httplib::Client client("127.0.0.1", local.port);
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    for (auto _ : state)
        for (int i = 0; i < kReports; ++i) {
            auto res = client.Post("/api/gameplay/emotiongame/prompts", kBody, "application/x-www-form-urlencoded");
            if (!res || res->status != 200) {
                state.SkipWithError("a post failed");
                return;
            }
        }
    if (local.Stored() != static_cast<std::size_t>(kReports * state.iterations()))
        state.SkipWithError("not every post was stored");
    state.counters["requests_per_s"] =
        benchmark::Counter(static_cast<double>(kReports * state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CorvaneDevPosts1000)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_AppResend1000_CorvaneDev(benchmark::State& state)
{
    LocalService local;
    platform::StaticReset::ResetAll();
    platform::Engine::Reset();
    platform::SetLog(std::make_unique<NullLog>());
    const fs::path data = local.folder / "app";
    fs::create_directories(data);
    platform::App().dataFolder = data;
    Shared::SetCorvaneServerRoot("http://127.0.0.1:" + std::to_string(local.port) + "/");
    for (auto _ : state) {
        state.PauseTiming();
        const std::string dir = ReportProperties::GetReportFailuresDir();
        for (int i = 0; i < kReports; ++i) {
            const std::string path = dir + "/" + std::to_string(638700000000000000LL + i) + ".Feedback";
            Properties report;
            report.AddProperty("email", std::string("parent@example.org"));
            report.AddProperty("subject", std::string("Hello"));
            report.AddProperty("message", std::string("The game was fun"));
            report.AddProperty("path", path);
            report.AddProperty("reportType", std::string("Feedback"));
            report.AddProperty("originalTimestamp", std::string("12/17/2024 02:40:00"));
            report.SavePropertiesToFile(path);
        }
        state.ResumeTiming();
        ReportResender::RequestResend();
        auto& engine = platform::Engine::Get();
        while (ReportResender::IsResending())
            engine.Frame(1.0 / 64.0);
    }
    if (!ReportProperties::ListStoredReports().empty() ||
        local.Stored() != static_cast<std::size_t>(kReports * state.iterations()))
        state.SkipWithError("not every stored report was sent, kept and removed");
    state.counters["reports_per_s"] =
        benchmark::Counter(static_cast<double>(kReports * state.iterations()), benchmark::Counter::kIsRate);
    platform::Engine::Reset();
}
BENCHMARK(BM_AppResend1000_CorvaneDev)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
