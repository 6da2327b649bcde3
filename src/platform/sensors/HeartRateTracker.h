// The heart-rate tracker seam: the Android-side tracker library as the app uses it, five
// operations and no more (create, "start", "pause", "setWindowLength", "getBeatsPM"). The host
// installs a library on the Android profile (a simulated tracker on the desktop); until one is
// installed, Create gives nothing, as on every platform without the library. Tests install a
// scripted one.
//
// Not a measurement: what a tracker measures and how is the library's business.
#pragma once

#include <functional>
#include <memory>

namespace velquin::platform {

class HeartRateTracker {
public:
    virtual ~HeartRateTracker() = default;

    /// Starts measuring ("start").
    virtual void Start() = 0;
    /// Pauses measuring ("pause").
    virtual void Pause() = 0;
    /// Changes the measuring window, in seconds ("setWindowLength").
    virtual void SetWindowLength(double seconds) = 0;
    /// The current rate in beats per minute ("getBeatsPM").
    virtual double GetBeatsPM() = 0;

    /// Makes a tracker with a measuring window of `windowDuration` seconds; `smoothed` evens the
    /// rate out over the window, `verbose` has the library trace what it does.
    using Library = std::function<std::shared_ptr<HeartRateTracker>(double windowDuration, bool smoothed, bool verbose)>;

    /// The create operation: a new tracker from the installed library, or nullptr without one.
    static std::shared_ptr<HeartRateTracker> Create(double windowDuration, bool smoothed, bool verbose);
    /// Installs the process's library; an empty one removes it.
    static void SetLibrary(Library library);
};

} // namespace velquin::platform
