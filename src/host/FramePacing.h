// When the host runs its next frame: at the full rate (60 a second) while the picture moves for a
// reason the engine cannot see, else when what the engine waits for is due (a timed call, a
// routine, ambient motion shown at its own rate), and never later than kLongestSleep, so that a
// still screen wakes a few times a second instead of sixty. Input, sockets and the decoder end the
// sleep early (CurlHttp::Sleep).
#pragma once

#include "platform/engine/FrameNeed.h"

namespace velquin::host {

/// The frame period while the picture moves.
inline constexpr double kFramePeriod = 1.0 / 60.0;
/// The longest a still screen sleeps: what nothing tells the host of (a thread's result that a
/// component looks for in its Update) is seen within it.
inline constexpr double kLongestSleep = 0.25;

/// Seconds from the start of the last frame to the start of the next. `now` is the engine's time
/// after that frame; `treeChanged` says its picture changed (more than a clip's frame);
/// `overlaid` that the host draws an overlay of its own.
double NextFramePeriod(const platform::FrameNeed& need, double now, bool treeChanged, bool overlaid);

} // namespace velquin::host
