// The classic link over loopback, through the real socket component and the real dispatcher:
// how long a line written by the glass takes to be in the glass-result mailbox (in frames run
// back to back and in microseconds; the goal is one frame: dispatched in the frame in which it
// arrives), and how many lines a second pass each way.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "LatencyStats.h"

#include "link/Bluetooth.h"
#include "link/Messaging.h"
#include "link/ParentAppMessageHandler.h"
#include "platform/engine/Engine.h"
#include "platform/link/LineSocket.h"
#include "platform/link/LinkSettings.h"
#include "platform/link/SocketSerialComponent.h"

namespace {

using namespace velquin;
using bench::kFrame;

/// The phone (engine, socket component, link object on the game screen) and a glass socket.
struct Link {
    Link()
    {
        bench::FreshPhone(platform::PlatformProfile::Android);
        platform::GetLinkSettings().serialListen = "127.0.0.1:0";
        serial = std::make_shared<platform::SocketSerialComponent>();
        platform::SerialComponent::SetCurrent(serial);
        bench::OpenGameScreen();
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
        bench::EndPhone();
    }
    bool Ready() const { return serial->IsConnected(); }

    std::shared_ptr<platform::SocketSerialComponent> serial;
    platform::LineSocket glass;
};

void BM_GlassLineToMailbox(benchmark::State& state)
{
    Link link;
    if (!link.Ready()) {
        state.SkipWithError("the glass did not connect");
        return;
    }
    bench::MeasureToMailbox(state, [&](const std::string& line) { link.glass.Write(line + "\n"); });
}
BENCHMARK(BM_GlassLineToMailbox)->Iterations(20000);

void BM_LinesPerSecondGlassToPhone(benchmark::State& state)
{
    Link link;
    bench::CountGlassToPhone(
        state, "lines_per_s",
        [&](int batch) {
            std::string bytes;
            for (int i = 0; i < batch; ++i)
                bytes += "Face detected\n";
            link.glass.Write(bytes);
        },
        [&] { link.glass.Flush(); });
}
BENCHMARK(BM_LinesPerSecondGlassToPhone)->Arg(1000)->UseRealTime();

void BM_LinesPerSecondPhoneToGlass(benchmark::State& state)
{
    Link link;
    bench::CountPhoneToGlass(
        state, "lines_per_s", [&] { link.serial->Pump(); },
        [&] { return static_cast<int>(link.glass.Read([](std::string) {}, {}).lines); });
}
BENCHMARK(BM_LinesPerSecondPhoneToGlass)->Arg(1000)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
