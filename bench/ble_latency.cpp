// The Bluetooth LE link over loopback, through the real socket plugin, BtAdvertise and the
// dispatcher: how long a value written by the glass takes to be in the glass-result mailbox (in
// frames run back to back and in microseconds; the goal is one frame: dispatched in the frame in
// which it arrives), and how many messages a second pass each way.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Utils.h"
#include "link/BtAdvertise.h"
#include "link/Messaging.h"
#include "link/ParentAppMessageHandler.h"
#include "platform/App.h"
#include "platform/BleStream.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/SocketBlePlugin.h"
#include "platform/StaticReset.h"

namespace {

using namespace velquin;
using Clock = std::chrono::steady_clock;
constexpr double kFrame = 1.0 / 60.0;

class NullLog final : public platform::Log {
public:
    void Write(std::string_view) override { }
};

/// The phone (engine, socket plugin advertising the Kelvo service, on the game screen) and a
/// connected central.
struct Link {
    Link()
    {
        platform::StaticReset::ResetAll();
        platform::Engine::Reset();
        platform::SetLog(std::make_unique<NullLog>());
        platform::App().platform = platform::PlatformProfile::Ios;
        plugin = std::make_shared<platform::SocketBlePlugin>("127.0.0.1:0");
        platform::BlePlugin::SetCurrent(plugin);
        if (!platform::Engine::HasScreen(Utils::KvGameScene))
            platform::Engine::RegisterScreen(Utils::KvGameScene,
                                             [] { platform::Engine::Get().CreateObject("GameRoot"); });
        auto& engine = platform::Engine::Get();
        engine.LoadScreen(Utils::KvGameScene);
        engine.Frame(0);
        BtAdvertise::Initialize();
        for (int i = 0; i < 100 && !BtAdvertise::IsAdvertising(); ++i)
            engine.Frame(kFrame);
        glass = platform::BleStream::ConnectTo({ "127.0.0.1", plugin->ListenPort() }, nullptr);
        for (int i = 0; i < 100000 && glass.IsConnecting(); ++i)
            glass.PollConnect(nullptr);
        for (int i = 0; i < 100000 && !plugin->HasCentral(); ++i)
            engine.Frame(kFrame);
        Messaging::ServerBleConnected = true;
    }
    ~Link()
    {
        glass.Close();
        platform::Engine::Reset();
        platform::StaticReset::ResetAll();
    }
    bool Ready() const { return plugin->HasCentral() && glass.IsOpen(); }

    std::shared_ptr<platform::SocketBlePlugin> plugin;
    platform::BleStream glass;
};

double Percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t index =
        std::min(values.size() - 1, static_cast<std::size_t>(p * static_cast<double>(values.size())));
    return values[index];
}

void BM_GlassWriteToMailbox(benchmark::State& state)
{
    Link link;
    if (!link.Ready()) {
        state.SkipWithError("the central did not connect");
        return;
    }
    std::vector<double> micros;
    std::vector<double> frames;
    std::size_t n = 0;
    for (auto _ : state) {
        const std::string line = "lat:" + std::to_string(n++);
        const auto written = Clock::now();
        link.glass.Send('W', "2222", line);
        int ran = 0;
        while (ParentAppMessageHandler::ParentAppResult != line && ran < 100000) {
            platform::Engine::Get().Frame(kFrame);
            ++ran;
        }
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - written).count());
        frames.push_back(ran);
    }
    state.counters["median_us"] = Percentile(micros, 0.5);
    state.counters["p99_us"] = Percentile(micros, 0.99);
    state.counters["median_frames"] = Percentile(frames, 0.5);
    state.counters["p99_frames"] = Percentile(frames, 0.99);
    state.counters["max_frames"] = Percentile(frames, 1.0);
}
BENCHMARK(BM_GlassWriteToMailbox)->Iterations(20000);

void BM_WritesPerSecondGlassToPhone(benchmark::State& state)
{
    Link link;
    const int batch = static_cast<int>(state.range(0));
    std::int64_t writes = 0;
    for (auto _ : state) {
        const std::int64_t start = Messaging::CallCount();
        for (int i = 0; i < batch; ++i)
            link.glass.Send('W', "2222", "Face detected");
        while (Messaging::CallCount() - start < batch) {
            link.glass.Flush();
            platform::Engine::Get().Frame(kFrame);
        }
        writes += batch;
    }
    state.counters["writes_per_s"] = benchmark::Counter(static_cast<double>(writes), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WritesPerSecondGlassToPhone)->Arg(1000)->UseRealTime();

void BM_UpdatesPerSecondPhoneToGlass(benchmark::State& state)
{
    Link link;
    const int batch = static_cast<int>(state.range(0));
    std::int64_t updates = 0;
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i)
            Messaging::SendBluetoothMessage("emo:happy,sad");
        int received = 0;
        while (received < batch) {
            link.plugin->Pump(); // flushes what the kernel did not take at once
            link.glass.Read([&](platform::BleFraming::Frame) { ++received; }, {});
        }
        updates += batch;
    }
    state.counters["updates_per_s"] = benchmark::Counter(static_cast<double>(updates), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_UpdatesPerSecondPhoneToGlass)->Arg(1000)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
