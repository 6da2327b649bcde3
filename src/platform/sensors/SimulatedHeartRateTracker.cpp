/*
 * Produces heart rates without a sensor: Install registers a factory that hands its fixed rate to
 * each tracker, and GetBeatsPM returns that rate or advances the random walk.
 */
#include "platform/sensors/SimulatedHeartRateTracker.h"

#include <algorithm>

#include "platform/app/Random.h"

namespace velquin::platform {

SimulatedHeartRateTracker::SimulatedHeartRateTracker(double windowDuration, std::optional<double> fixedBpm)
    : m_windowDuration(windowDuration), m_fixedBpm(fixedBpm)
{
}

void SimulatedHeartRateTracker::Install(std::optional<double> fixedBpm)
{
    HeartRateTracker::SetLibrary([fixedBpm](double windowDuration, bool, bool) {
        return std::make_shared<SimulatedHeartRateTracker>(windowDuration, fixedBpm);
    });
}

double SimulatedHeartRateTracker::GetBeatsPM()
{
    if (m_fixedBpm)
        return *m_fixedBpm;
    if (m_running) {
        // Whole tenths, so the rate reads as a tracker's would.
        const double step = static_cast<double>(Random::Range(-static_cast<float>(kStepBpm), static_cast<float>(kStepBpm)));
        m_bpm = std::clamp(m_bpm + step, kLowestBpm, kHighestBpm);
        // The cast cuts toward zero, so half a unit is added first: 72.37 becomes 723.7, then
        // 724.2, then 724, and reads 72.4.
        m_bpm = static_cast<double>(static_cast<long>(m_bpm * 10 + (m_bpm >= 0 ? 0.5 : -0.5))) / 10;
    }
    return m_bpm;
}

} // namespace velquin::platform
