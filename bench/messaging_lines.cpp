// Lines per second through Messaging::HandleBluetoothMessage on the game screen: the always-on
// trace of every line included, the log captured in memory (cleared every few thousand lines so
// that memory stays flat), the machine's own clock for the time stamps.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/Utils.h"
#include "link/Messaging.h"
#include "link/VersionManager.h"
#include "platform/App.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/SerialComponent.h"
#include "platform/StaticReset.h"

namespace {

using namespace velquin;

// A glass connected on the classic link, so that traces read as in a game.
class ConnectedSerial final : public platform::InertSerialComponent {
public:
    bool IsConnected() override { return true; }
};

platform::MemoryLog& OnGameScreen()
{
    platform::StaticReset::ResetAll();
    platform::Engine::Reset();
    auto log = std::make_unique<platform::MemoryLog>();
    auto& captured = *log;
    platform::SetLog(std::move(log));
    platform::SerialComponent::SetCurrent(std::make_shared<ConnectedSerial>());
    if (!platform::Engine::HasScreen(Utils::KvGameScene))
        platform::Engine::RegisterScreen(Utils::KvGameScene, [] { });
    platform::Engine::Get().LoadScreen(Utils::KvGameScene);
    platform::Engine::Get().Frame(0);
    VersionManager::Initialize(Utils::ThisApp, Utils::ThisAppVersion);
    VersionManager::HandleVersionMessage("KV", "2");
    captured.Clear();
    return captured;
}

void RunLines(benchmark::State& state, const std::vector<std::string>& lines)
{
    platform::MemoryLog& log = OnGameScreen();
    std::size_t i = 0;
    for (auto _ : state) {
        Messaging::HandleBluetoothMessage(lines[i % lines.size()]);
        if (++i % 4096 == 0)
            log.Clear();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
    state.SetLabel("lines");
}

// What a round sends most: events for the mailbox, counters and heart rate.
void BM_GameLineMix(benchmark::State& state)
{
    RunLines(state, { "Face detected", "Target emotion confirmed", "HR:72", "Correct answer", "cor:15", "sta:12,3,1",
                      "Face lost", "HR:74", "Incorrect answer", "+gem:5", "usr:42", "bld:2.3.4" });
}
BENCHMARK(BM_GameLineMix);

void BM_MailboxEvent(benchmark::State& state) { RunLines(state, { "Target emotion confirmed" }); }
BENCHMARK(BM_MailboxEvent);

void BM_HeartRate(benchmark::State& state) { RunLines(state, { "HR:72" }); }
BENCHMARK(BM_HeartRate);

void BM_Stats(benchmark::State& state) { RunLines(state, { "sta:12,3,1" }); }
BENCHMARK(BM_Stats);

} // namespace

BENCHMARK_MAIN();
