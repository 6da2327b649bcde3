// Lines per second through Messaging::HandleBluetoothMessage on the game screen: the always-on
// trace of every line included, the machine's own clock for the time stamps. Each mix runs twice:
// with the log captured in memory (cleared every few thousand lines so that memory stays flat),
// and with the app's real log (standard error, a --log file and the copy a UI script waits on),
// flushed as the host flushes it. Run it with standard error sent to /dev/null, as scripts/bench
// does, or the terminal becomes the bottleneck.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Utils.h"
#include "host/TeeLog.h"
#include "link/Messaging.h"
#include "link/VersionManager.h"
#include "platform/app/App.h"
#include "platform/app/Log.h"
#include "platform/engine/Engine.h"
#include "platform/engine/StaticReset.h"
#include "platform/link/SerialComponent.h"
#include "screens/RegisterScreens.h"

#include <unistd.h>

namespace {

using namespace velquin;

std::string LogFilePath()
{
    return (std::filesystem::temp_directory_path() / ("velquin-bench-log-" + std::to_string(::getpid()) + ".txt"))
        .string();
}

// A glass connected on the classic link, so that traces read as in a game.
class ConnectedSerial final : public platform::InertSerialComponent {
public:
    bool IsConnected() override { return true; }
};

enum class LogKind { Memory,
                     File };

void OnGameScreen(LogKind kind)
{
    platform::StaticReset::ResetAll();
    platform::Engine::Reset();
    if (kind == LogKind::Memory)
        platform::SetLog(std::make_unique<platform::MemoryLog>());
    else
        platform::SetLog(std::make_unique<host::TeeLog>(LogFilePath()));
    platform::SerialComponent::SetCurrent(std::make_shared<ConnectedSerial>());
    RegisterScreens();
    if (!platform::Engine::HasScreen(Utils::KvGameScene))
        platform::Engine::RegisterScreen(Utils::KvGameScene, [] {});
    platform::Engine::Get().LoadScreen(Utils::KvGameScene);
    platform::Engine::Get().Frame(0);
    VersionManager::Initialize(Utils::ThisApp, Utils::ThisAppVersion);
    VersionManager::HandleVersionMessage("KV", "2");
    platform::GetLog().Flush();
}

void RunLines(benchmark::State& state, const std::vector<std::string>& lines)
{
    const auto kind = static_cast<LogKind>(state.range(0));
    OnGameScreen(kind);
    auto* memory = dynamic_cast<platform::MemoryLog*>(&platform::GetLog());
    std::size_t i = 0;
    for (auto _ : state) {
        Messaging::HandleBluetoothMessage(lines[i % lines.size()]);
        if (++i % 4096 == 0) {
            if (memory)
                memory->Clear();
            else
                platform::GetLog().Flush(); // what the host does at the end of each frame
        }
    }
    platform::GetLog().Flush();
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
    state.SetLabel(kind == LogKind::Memory ? "lines, log in memory" : "lines, log to a file");
    platform::SetLog(std::make_unique<platform::MemoryLog>());
    std::filesystem::remove(LogFilePath());
}

#define DISPATCH_BENCHMARK(name) BENCHMARK(name)->Arg(static_cast<int>(LogKind::Memory))->Arg(static_cast<int>(LogKind::File))

// What a round sends most: events for the mailbox, counters and heart rate.
void BM_GameLineMix(benchmark::State& state)
{
    RunLines(state, { "Face detected", "Target emotion confirmed", "HR:72", "Correct answer", "cor:15", "sta:12,3,1",
                      "Face lost", "HR:74", "Incorrect answer", "+gem:5", "usr:42", "bld:2.3.4" });
}
DISPATCH_BENCHMARK(BM_GameLineMix);

void BM_MailboxEvent(benchmark::State& state) { RunLines(state, { "Target emotion confirmed" }); }
DISPATCH_BENCHMARK(BM_MailboxEvent);

void BM_HeartRate(benchmark::State& state) { RunLines(state, { "HR:72" }); }
DISPATCH_BENCHMARK(BM_HeartRate);

void BM_Stats(benchmark::State& state) { RunLines(state, { "sta:12,3,1" }); }
DISPATCH_BENCHMARK(BM_Stats);

} // namespace

BENCHMARK_MAIN();
