// The desktop's heart-rate tracker on the Android profile: a resting rate that wanders a little
// (a bounded random walk on the shared generator, one step a read while measuring), or a fixed
// rate when one is given (--heart-rate). It keeps the last rate while paused.
#pragma once

#include <memory>
#include <optional>

#include "platform/sensors/HeartRateTracker.h"

namespace velquin::platform {

class SimulatedHeartRateTracker : public HeartRateTracker {
public:
    static constexpr double kRestingBpm = 72;
    static constexpr double kLowestBpm = 60;
    static constexpr double kHighestBpm = 90;
    /// The largest change of one step, in beats per minute.
    static constexpr double kStepBpm = 1.5;

    /// A tracker that reads `fixedBpm` when given, a wandering resting rate otherwise.
    explicit SimulatedHeartRateTracker(double windowDuration, std::optional<double> fixedBpm = std::nullopt);

    /// Installs a library of simulated trackers (with `fixedBpm`, when given).
    static void Install(std::optional<double> fixedBpm);

    void Start() override { m_running = true; }
    void Pause() override { m_running = false; }
    void SetWindowLength(double seconds) override { m_windowDuration = seconds; }
    double GetBeatsPM() override;

    double WindowDuration() const { return m_windowDuration; }

private:
    double m_windowDuration;
    std::optional<double> m_fixedBpm;
    double m_bpm { kRestingBpm };
    bool m_running { false };
};

} // namespace velquin::platform
