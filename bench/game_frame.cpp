// One frame of the game screen in the middle of a round, as the adult's phone runs it 60 times a
// second: the round controller's frame steps, the clock, the welcome panel and the prompt panel,
// with the next-round countdown pending. Three cases: the mailbox holds a consumed event
// ("Other"); it holds "Face detected", whose step repeats in every frame; and a glass that talks
// (a line of a round's mix every frame) with the app's real log to a file, flushed each frame as
// the host flushes it. Each reports the median and the 99th percentile of a frame.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Shared.h"
#include "foundation/Utils.h"
#include "host/TeeLog.h"
#include "link/Messaging.h"
#include "link/ParentAppMessageHandler.h"
#include "platform/app/App.h"
#include "platform/app/Log.h"
#include "platform/app/Random.h"
#include "platform/engine/Engine.h"
#include "platform/engine/StaticReset.h"
#include "platform/link/SerialComponent.h"
#include "platform/net/Http.h"
#include "screens/RegisterScreens.h"
#include "support/OfflineHttp.h"

namespace {

using namespace velquin;

/// A glass that is always connected and swallows every line.
class ConnectedGlass final : public platform::InertSerialComponent {
public:
    bool IsConnected() override { return true; }
    bool IsEnabled() override { return true; }
};

constexpr double kStep = 1.0 / 64.0;

/// A game screen whose first round was answered correctly: the prompt shows and the countdown runs.
void OpenAnsweredRound()
{
    platform::StaticReset::ResetAll();
    platform::Engine::Reset();
    platform::SetLog(std::make_unique<platform::MemoryLog>());
    platform::Random::Seed(7);
    // Failed reports of the round are stored here, not beside wherever the bench was started.
    platform::App().dataFolder = std::filesystem::temp_directory_path() / "velquin-bench-game-frame";
    platform::SerialComponent::SetCurrent(std::make_shared<ConnectedGlass>());
    testing::OfflineHttp::Install();
    RegisterScreens();
    auto& engine = platform::Engine::Get();
    engine.LoadScreen(Utils::KvGameScene);
    engine.Frame(0);
    engine.Frame(kStep);
    engine.Frame(kStep);
    if (auto* start = engine.Find("continueButton"))
        engine.QueueClick(*start);
    for (int i = 0; i < 64; ++i)
        engine.Frame(kStep);
    for (const char* event : { Shared::FaceDetected, Shared::EmotionConfirmed, Shared::CorrectAnswer }) {
        Messaging::HandleBluetoothMessage(event);
        engine.Frame(kStep);
    }
    for (int i = 0; i < 320; ++i) // past the prompt's pulse
        engine.Frame(kStep);
}

/// Runs `frame` once per iteration and reports the median and the 99th percentile.
template <class Fn>
void TimeFrames(benchmark::State& state, Fn&& frame)
{
    std::vector<double> us;
    us.reserve(1 << 16);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        frame();
        us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(us.begin(), us.end());
    if (!us.empty()) {
        state.counters["p50_us"] = us[us.size() / 2];
        state.counters["frame_p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
    }
}

void BM_GameFrameIdle(benchmark::State& state)
{
    OpenAnsweredRound();
    auto& engine = platform::Engine::Get();
    TimeFrames(state, [&] { engine.Frame(kStep); });
    state.SetLabel(engine.Find("makeAFace") ? "round open" : "answered");
}
BENCHMARK(BM_GameFrameIdle);

void BM_GameFrameFaceDetectedHeld(benchmark::State& state)
{
    OpenAnsweredRound();
    ParentAppMessageHandler::ParentAppResult = Shared::FaceDetected;
    auto& engine = platform::Engine::Get();
    TimeFrames(state, [&] { engine.Frame(kStep); });
}
BENCHMARK(BM_GameFrameFaceDetectedHeld);

void BM_GameFrameTalkingGlass(benchmark::State& state)
{
    OpenAnsweredRound();
    const std::string logFile =
        (std::filesystem::temp_directory_path() / ("velquin-bench-game-log-" + std::to_string(::getpid()))).string();
    platform::SetLog(std::make_unique<host::TeeLog>(logFile));
    const std::vector<std::string> lines = { "HR:72", "Face detected", "sta:12,3,1", "HR:74", "Face lost",
                                             "usr:42" };
    auto& engine = platform::Engine::Get();
    std::size_t i = 0;
    TimeFrames(state, [&] {
        Messaging::HandleBluetoothMessage(lines[i++ % lines.size()]);
        engine.Frame(kStep);
        platform::GetLog().Flush();
    });
    state.SetLabel("a line a frame, log to a file");
    platform::SetLog(std::make_unique<platform::MemoryLog>());
    std::filesystem::remove(logFile);
}
BENCHMARK(BM_GameFrameTalkingGlass);

} // namespace

BENCHMARK_MAIN();
