// The Bluetooth LE link over loopback, through the real socket plugin, BtAdvertise and the
// dispatcher: how long a value written by the glass takes to be in the glass-result mailbox (in
// frames run back to back and in microseconds; the goal is one frame: dispatched in the frame in
// which it arrives), and how many messages a second pass each way.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "LatencyStats.h"

#include "link/BtAdvertise.h"
#include "link/Messaging.h"
#include "link/ParentAppMessageHandler.h"
#include "platform/engine/Engine.h"
#include "platform/link/BleStream.h"
#include "platform/link/SocketBlePlugin.h"

namespace {

using namespace velquin;
using bench::kFrame;

/// The phone (engine, socket plugin advertising the Kelvo service, on the game screen) and a
/// connected central.
struct Link {
    Link()
    {
        bench::FreshPhone(platform::PlatformProfile::Ios);
        plugin = std::make_shared<platform::SocketBlePlugin>("127.0.0.1:0");
        platform::BlePlugin::SetCurrent(plugin);
        bench::OpenGameScreen();
        auto& engine = platform::Engine::Get();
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
        bench::EndPhone();
    }
    bool Ready() const { return plugin->HasCentral() && glass.IsOpen(); }

    std::shared_ptr<platform::SocketBlePlugin> plugin;
    platform::BleStream glass;
};

void BM_GlassWriteToMailbox(benchmark::State& state)
{
    Link link;
    if (!link.Ready()) {
        state.SkipWithError("the central did not connect");
        return;
    }
    bench::MeasureToMailbox(state, [&](const std::string& line) { link.glass.Send('W', "2222", line); });
}
BENCHMARK(BM_GlassWriteToMailbox)->Iterations(20000);

void BM_WritesPerSecondGlassToPhone(benchmark::State& state)
{
    Link link;
    bench::CountGlassToPhone(
        state, "writes_per_s",
        [&](int batch) {
            for (int i = 0; i < batch; ++i)
                link.glass.Send('W', "2222", "Face detected");
        },
        [&] { link.glass.Flush(); });
}
BENCHMARK(BM_WritesPerSecondGlassToPhone)->Arg(1000)->UseRealTime();

void BM_UpdatesPerSecondPhoneToGlass(benchmark::State& state)
{
    Link link;
    bench::CountPhoneToGlass(
        state, "updates_per_s", [&] { link.plugin->Pump(); },
        [&] { return static_cast<int>(link.glass.Read([](platform::BleFraming::Frame) {}, {}).frames); });
}
BENCHMARK(BM_UpdatesPerSecondPhoneToGlass)->Arg(1000)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
