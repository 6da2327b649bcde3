/*
 * Keeps the process's one set of application facts and gives the local time from their localTicks,
 * or from the system clock when that is unset.
 */
#include "platform/app/App.h"

#include <chrono>
#include <ctime>

#include "platform/engine/StaticReset.h"

namespace velquin::platform {

namespace {
AppFacts s_facts;
StaticReset s_reset([] { s_facts = AppFacts {}; });

// Ticks from 0001-01-01 to 1970-01-01.
constexpr std::int64_t kUnixEpochTicks = 621355968000000000LL;
} // namespace

AppFacts& App() { return s_facts; }

std::int64_t MachineLocalTicks()
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    const auto micros = duration_cast<microseconds>(now.time_since_epoch()).count();
    const std::time_t seconds = system_clock::to_time_t(now);
    std::tm local {};
    localtime_r(&seconds, &local);
    // The zone offset is added in microseconds, then times 10 gives 100-nanosecond ticks: a zone
    // one hour ahead adds 36,000,000,000.
    return kUnixEpochTicks + (micros + std::int64_t { local.tm_gmtoff } * 1000000) * 10;
}

std::int64_t LocalTicksNow() { return s_facts.localTicks ? s_facts.localTicks() : MachineLocalTicks(); }

} // namespace velquin::platform
