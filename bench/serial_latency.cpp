// The classic link over loopback, through the real socket component and the real dispatcher:
// how long a line written by the glass takes to be in the glass-result mailbox (in frames run
// back to back and in microseconds; the goal is one frame: dispatched in the frame in which it
// arrives), and how many lines a second pass each way.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Utils.h"
#include "link/Bluetooth.h"
#include "link/Messaging.h"
#include "link/ParentAppMessageHandler.h"
#include "platform/App.h"
#include "platform/Engine.h"
#include "platform/LineSocket.h"
#include "platform/LinkSettings.h"
#include "platform/Log.h"
#include "platform/SocketSerialComponent.h"
#include "platform/StaticReset.h"

namespace {

using namespace velquin;
using Clock = std::chrono::steady_clock;
constexpr double kFrame = 1.0 / 60.0;

class NullLog final : public platform::Log {
public:
    void Write(std::string_view) override { }
};

/// The phone (engine, socket component, link object on the game screen) and a glass socket.
struct Link {
    Link()
    {
        platform::StaticReset::ResetAll();
        platform::Engine::Reset();
        platform::SetLog(std::make_unique<NullLog>());
        platform::App().platform = platform::PlatformProfile::Android;
        platform::GetLinkSettings().serialListen = "127.0.0.1:0";
        serial = std::make_shared<platform::SocketSerialComponent>();
        platform::SerialComponent::SetCurrent(serial);
        if (!platform::Engine::HasScreen(Utils::KvGameScene))
            platform::Engine::RegisterScreen(Utils::KvGameScene, [] { platform::Engine::Get().CreateObject("GameRoot"); });
        platform::Engine::Get().LoadScreen(Utils::KvGameScene);
        platform::Engine::Get().Frame(0);
        ParentAppMessageHandler::CreateLinkObject();
        Bluetooth::Instance().Discoverable();
        glass = platform::LineSocket::ConnectTo({ "127.0.0.1", serial->ListeningPort() }, nullptr);
        while (glass.PollConnect(nullptr) == platform::LineSocket::State::Connecting)
            ;
        for (int i = 0; i < 100000 && !serial->IsConnected(); ++i)
            platform::Engine::Get().Frame(kFrame);
    }
    ~Link()
    {
        glass.Close();
        platform::Engine::Reset();
        platform::StaticReset::ResetAll();
    }
    bool Ready() const { return serial->IsConnected(); }

    std::shared_ptr<platform::SocketSerialComponent> serial;
    platform::LineSocket glass;
};

double Percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t index = std::min(values.size() - 1, static_cast<std::size_t>(p * static_cast<double>(values.size())));
    return values[index];
}

void BM_GlassLineToMailbox(benchmark::State& state)
{
    Link link;
    if (!link.Ready()) {
        state.SkipWithError("the glass did not connect");
        return;
    }
    std::vector<double> micros;
    std::vector<double> frames;
    std::size_t n = 0;
    for (auto _ : state) {
        const std::string line = "lat:" + std::to_string(n++);
        const auto written = Clock::now();
        link.glass.Write(line + "\n");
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
BENCHMARK(BM_GlassLineToMailbox)->Iterations(20000);

void BM_LinesPerSecondGlassToPhone(benchmark::State& state)
{
    Link link;
    const int batch = static_cast<int>(state.range(0));
    std::int64_t lines = 0;
    for (auto _ : state) {
        const std::int64_t start = Messaging::CallCount();
        std::string bytes;
        for (int i = 0; i < batch; ++i)
            bytes += "Face detected\n";
        link.glass.Write(bytes);
        while (Messaging::CallCount() - start < batch) {
            link.glass.Flush();
            platform::Engine::Get().Frame(kFrame);
        }
        lines += batch;
    }
    state.counters["lines_per_s"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LinesPerSecondGlassToPhone)->Arg(1000)->UseRealTime();

void BM_LinesPerSecondPhoneToGlass(benchmark::State& state)
{
    Link link;
    const int batch = static_cast<int>(state.range(0));
    std::int64_t lines = 0;
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i)
            Messaging::SendBluetoothMessage("emo:happy,sad");
        int received = 0;
        while (received < batch) {
            link.serial->Pump(); // flushes what the kernel did not take at once
            link.glass.Read([&](std::string) { ++received; }, {});
        }
        lines += batch;
    }
    state.counters["lines_per_s"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LinesPerSecondPhoneToGlass)->Arg(1000)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
