/*
 * Keeps the process's one tracker library in a function-local static, built on first use, which
 * Create calls through and SetLibrary replaces; the StaticReset callback empties it, after which
 * Create gives nullptr again.
 */
#include "platform/sensors/HeartRateTracker.h"

#include "platform/engine/StaticReset.h"

namespace velquin::platform {

namespace {
HeartRateTracker::Library& CurrentLibrary()
{
    static HeartRateTracker::Library s_library;
    return s_library;
}
StaticReset s_reset([] { CurrentLibrary() = {}; });
} // namespace

std::shared_ptr<HeartRateTracker> HeartRateTracker::Create(double windowDuration, bool smoothed, bool verbose)
{
    const auto& library = CurrentLibrary();
    return library ? library(windowDuration, smoothed, verbose) : nullptr;
}

void HeartRateTracker::SetLibrary(Library library) { CurrentLibrary() = std::move(library); }

} // namespace velquin::platform
