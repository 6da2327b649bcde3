// What the engine needs of the host between two frames: the engine time by which the next frame
// must run, and the sockets whose input calls for one at once. A still screen needs no frame until
// its next timed call, routine or tween is due, so the host may sleep until then instead of
// running frames that change nothing.
#pragma once

#include <algorithm>
#include <limits>
#include <vector>

namespace velquin::platform {

struct FrameNeed {
    static constexpr double kNever = std::numeric_limits<double>::infinity();

    /// Engine time by which the next frame must run; the current time or earlier: at once.
    double at { kNever };
    /// `at` comes from motion that is shown at a lower rate (the ambient gems): a picture that
    /// changed is then no call for frames at the full rate.
    bool paced { false };
    /// Sockets whose input calls for a frame at once.
    std::vector<int> fds;

    /// Asks for a frame by engine time `time`.
    void At(double time) { at = std::min(at, time); }
    /// Asks for a frame by `time` for motion shown at a lower rate.
    void PacedAt(double time)
    {
        paced = true;
        At(time);
    }
    void Watch(int fd)
    {
        if (fd >= 0)
            fds.push_back(fd);
    }
};

} // namespace velquin::platform
