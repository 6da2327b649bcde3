/*
 * Runs a heart-rate tracker for a screen object and turns its reading into text. Start creates the
 * tracker on Android and sets isOnAndroid; the other operations check that flag and the shared
 * tracker pointer before using it. The pointer is static, so a later Start replaces the tracker
 * for all instances.
 */
#include "heartrate/Cardell.h"

#include <charconv>
#include <cmath>

#include "foundation/Shared.h"
#include "platform/engine/StaticReset.h"

namespace velquin {

std::shared_ptr<platform::HeartRateTracker> Cardell::trackerInstance;

namespace {
platform::StaticReset s_reset([] { Cardell::trackerInstance.reset(); });
} // namespace

std::string Cardell::GeneralNumber(double value)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "Infinity" : "-Infinity";
    // The shortest form of a double takes at most 24 characters, so 32 are enough. The exponent is
    // then made upper-case: 1e21 comes out as "1E+21".
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    for (char& c : text)
        if (c == 'e')
            c = 'E';
    return text;
}

void Cardell::Start()
{
    if (!Shared::RunningAndroid())
        return;
    // The two flags: rates smoothed over the window, no tracing inside the library.
    auto tracker = platform::HeartRateTracker::Create(windowDuration, true, false);
    if (!tracker) {
        Shared::Warn("Cardell: no heart-rate tracker library is installed, so no heart rate is measured.");
        return;
    }
    isOnAndroid = true;
    trackerInstance = std::move(tracker);
    trackerInstance->Start();
}

void Cardell::OnApplicationPause(bool paused)
{
    if (paused && isOnAndroid && trackerInstance)
        trackerInstance->Pause();
}

std::string Cardell::GetHR()
{
    if (!isOnAndroid || !trackerInstance)
        return NotOnAndroid;
    return GeneralNumber(trackerInstance->GetBeatsPM());
}

void Cardell::updateWindowDuration()
{
    if (isOnAndroid && trackerInstance)
        trackerInstance->SetWindowLength(windowDuration);
}

} // namespace velquin
