// What the link latency benchmarks (classic serial, Bluetooth LE) measure the same way: a
// message written by the glass until it is in the glass-result mailbox (microseconds and frames,
// with percentiles), and messages per second each way; and a fresh phone on the game screen for
// them. Each benchmark brings its own link and says how its glass writes and reads.
//
// Header-only: every bench/*.cpp is its own program. Not a fixture: it sets nothing up.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <memory>

#include "foundation/Utils.h"
#include "link/Messaging.h"
#include "link/ParentAppMessageHandler.h"
#include "platform/app/App.h"
#include "platform/app/Log.h"
#include "platform/engine/Engine.h"
#include "platform/engine/StaticReset.h"
#include "screens/RegisterScreens.h"

namespace velquin::bench {

using Clock = std::chrono::steady_clock;
inline constexpr double kFrame = 1.0 / 60.0;

class NullLog final : public platform::Log {
public:
    void Write(std::string_view) override { }
};

/// A phone with nothing left of an earlier run, on `profile`, logging nowhere.
inline void FreshPhone(platform::PlatformProfile profile)
{
    platform::StaticReset::ResetAll();
    platform::Engine::Reset();
    platform::SetLog(std::make_unique<NullLog>());
    platform::App().platform = profile;
}

/// Opens the game screen (a bare one when the build has none) and runs its first frame.
inline void OpenGameScreen()
{
    RegisterScreens();
    if (!platform::Engine::HasScreen(Utils::KvGameScene))
        platform::Engine::RegisterScreen(Utils::KvGameScene, [] { platform::Engine::Get().CreateObject("GameRoot"); });
    platform::Engine::Get().LoadScreen(Utils::KvGameScene);
    platform::Engine::Get().Frame(0);
}

/// Leaves nothing of the phone behind for the next benchmark.
inline void EndPhone()
{
    platform::Engine::Reset();
    platform::StaticReset::ResetAll();
}

/// The value at fraction `p` (0..1) of `values` sorted; 0 when there are none.
inline double Percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t index =
        std::min(values.size() - 1, static_cast<std::size_t>(p * static_cast<double>(values.size())));
    return values[index];
}

/// Each iteration: `send(line)` a fresh line from the glass, then run frames until it is the
/// glass result. Reports median and p99 in microseconds and frames, and the most frames.
template <typename SendFn>
void MeasureToMailbox(benchmark::State& state, SendFn send)
{
    std::vector<double> micros;
    std::vector<double> frames;
    std::size_t n = 0;
    for (auto _ : state) {
        const std::string line = "lat:" + std::to_string(n++);
        const auto written = Clock::now();
        send(line);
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

/// Each iteration: `sendBatch(batch)` messages from the glass, then `flush()` and run frames
/// until the dispatcher has handled them all. Reports the rate as `counter`.
template <typename SendBatchFn, typename FlushFn>
void CountGlassToPhone(benchmark::State& state, const char* counter, SendBatchFn sendBatch, FlushFn flush)
{
    const int batch = static_cast<int>(state.range(0));
    std::int64_t messages = 0;
    for (auto _ : state) {
        const std::int64_t start = Messaging::CallCount();
        sendBatch(batch);
        while (Messaging::CallCount() - start < batch) {
            flush();
            platform::Engine::Get().Frame(kFrame);
        }
        messages += batch;
    }
    state.counters[counter] = benchmark::Counter(static_cast<double>(messages), benchmark::Counter::kIsRate);
}

/// Each iteration: the phone sends a batch, then `pump()` the phone's side and let `receive()`
/// (how many messages the glass read) run until the glass has them all. Reports the rate as
/// `counter`.
template <typename PumpFn, typename ReceiveFn>
void CountPhoneToGlass(benchmark::State& state, const char* counter, PumpFn pump, ReceiveFn receive)
{
    const int batch = static_cast<int>(state.range(0));
    std::int64_t messages = 0;
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i)
            Messaging::SendBluetoothMessage("emo:happy,sad");
        int received = 0;
        while (received < batch) {
            pump(); // flushes what the kernel did not take at once
            received += receive();
        }
        messages += batch;
    }
    state.counters[counter] = benchmark::Counter(static_cast<double>(messages), benchmark::Counter::kIsRate);
}

} // namespace velquin::bench
