// corvane-dev under load, started in-process on a free loopback port with its database in a
// temporary folder: 1,000 prompt-event posts over one kept-alive connection (httplib's client),
// a refused sign-in of a known and of an unknown name, the page at 1,000 to 16,000 reports, and
// the app's resend of 1,000 stored reports to it (the figure of bench_report_resend, against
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
#include "StoredFeedback.h"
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
    explicit LocalService(const std::string& seed = {})
    {
        folder = fs::temp_directory_path() / ("corvane-dev-bench-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        corvane::ServiceOptions options;
        options.dbPath = (folder / "corvane.sqlite").string();
        options.logRequests = false;
        options.seedPath = seed;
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
    std::int64_t firstTicks = 638700000000000000LL;
    for (auto _ : state) {
        state.PauseTiming();
        bench::StoreFeedbackReports(kReports, firstTicks);
        firstTicks += kReports;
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

/// A sign-in with the right name and a wrong password, then with a name nobody has: the two
/// must take about as long, or the time tells which names exist.
void BM_CorvaneDevSignInRefused(benchmark::State& state)
{
    LocalService local(CORVANE_DEV_SEED);
    httplib::Client client("127.0.0.1", local.port);
    client.set_keep_alive(true);
    const std::string body = state.range(0) ? "username=dev-parent&password=wrong" : "username=nobody-at-all&password=wrong";
    for (auto _ : state) {
        auto res = client.Post("/api/auth/token", body, "application/x-www-form-urlencoded");
        if (!res || res->status != 401) {
            state.SkipWithError("the sign-in was not refused");
            return;
        }
    }
    state.SetLabel(state.range(0) ? "known user" : "unknown user");
}
BENCHMARK(BM_CorvaneDevSignInRefused)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

/// The development page with this many reports in 16-report sessions and a glass assignment for
/// each session.
void BM_CorvaneDevPage(benchmark::State& state)
{
    LocalService local;
    const auto reports = static_cast<int>(state.range(0));
    for (int i = 0; i < reports; ++i) {
        corvane::StoredReport r;
        r.method = "POST";
        r.arrivedAt = 1'800'000'000 + i;
        if (i % 16 == 0) {
            r.type = "SetDeviceUser";
            r.route = r.path = "api/device";
            r.fields = { { "deviceId", "glass-" + std::to_string(i % 3) }, { "userId", std::to_string(2001 + i % 3) } };
        } else {
            r.type = "PromptEvent";
            r.route = r.path = "api/gameplay/emotiongame/prompts";
            r.fields = { { "sessionId", "session-" + std::to_string(i / 16) }, { "userId", std::to_string(2001 + (i / 16) % 3) }, { "promptText", "Look, a happy face!" } };
        }
        local.service->Store().AddReport(r);
    }
    httplib::Client client("127.0.0.1", local.port);
    client.set_read_timeout(60);
    for (auto _ : state) {
        auto res = client.Get("/");
        if (!res || res->status != 200) {
            state.SkipWithError("the page did not answer");
            return;
        }
    }
}
BENCHMARK(BM_CorvaneDevPage)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
