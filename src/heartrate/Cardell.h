// The screen object that owns one heart-rate tracker on Android: it creates and starts the
// tracker when it starts, pauses it when the app is paused (returning does not restart it) and
// reads the rate. On every other platform it is inert and reads "Not on Android".
#pragma once

#include <memory>
#include <string>

#include "platform/engine/Component.h"
#include "platform/sensors/HeartRateTracker.h"

namespace velquin {

class Cardell : public platform::Component {
public:
    /// The tracker, created when a Cardell starts on Android; empty until then.
    static std::shared_ptr<platform::HeartRateTracker> trackerInstance;
    /// Set when the tracker has been created; every operation does nothing while it is false.
    bool isOnAndroid { false };
    /// Length of the measuring window, in seconds.
    double windowDuration { 5 };

    /// The rate in beats per minute as text on Android, "Not on Android" elsewhere.
    std::string GetHR();
    /// Gives the tracker the current windowDuration.
    void updateWindowDuration();

    void Start() override;
    void OnApplicationPause(bool paused) override;

    static constexpr const char* NotOnAndroid = "Not on Android";
    /// `value` in the general number format: the shortest text that reads back as the same
    /// number ("72", "72.5"), an upper-case exponent for very large or small ones.
    static std::string GeneralNumber(double value);
};

} // namespace velquin
