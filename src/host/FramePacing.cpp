#include "host/FramePacing.h"

#include <algorithm>

namespace velquin::host {

double NextFramePeriod(const platform::FrameNeed& need, double now, bool treeChanged, bool overlaid)
{
    // A tree that changed for no reason the engine gave (something moved by an Update) moves on
    // at the full rate; one paced by the engine (ambient gems, a clip) at the engine's rate.
    if (overlaid || (treeChanged && !need.paced))
        return kFramePeriod;
    return std::clamp(need.at - now, kFramePeriod, kLongestSleep);
}

} // namespace velquin::host
