// One frame of the game screen in the middle of a round, as the adult's phone runs it 60 times a
// second: the round controller's frame steps, the clock, the welcome panel and the prompt panel,
// with the next-round countdown pending. Two cases: the mailbox holds a consumed event
// ("Other"), and it holds "Face detected", whose step repeats in every frame.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "foundation/Shared.h"
#include "foundation/Utils.h"
#include "link/Messaging.h"
#include "link/ParentAppMessageHandler.h"
#include "platform/App.h"
#include "platform/Engine.h"
#include "platform/Http.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/SerialComponent.h"
#include "platform/StaticReset.h"
#include "support/OfflineHttp.h"
#include "screens/RegisterScreens.h"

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

void BM_GameFrameIdle(benchmark::State& state)
{
    OpenAnsweredRound();
    auto& engine = platform::Engine::Get();
    for (auto _ : state)
        engine.Frame(kStep);
    state.SetLabel(engine.Find("makeAFace") ? "round open" : "answered");
}
BENCHMARK(BM_GameFrameIdle);

void BM_GameFrameFaceDetectedHeld(benchmark::State& state)
{
    OpenAnsweredRound();
    ParentAppMessageHandler::ParentAppResult = Shared::FaceDetected;
    auto& engine = platform::Engine::Get();
    for (auto _ : state)
        engine.Frame(kStep);
}
BENCHMARK(BM_GameFrameFaceDetectedHeld);

} // namespace

BENCHMARK_MAIN();
