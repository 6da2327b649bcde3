/*
 * Collects reset callbacks in one process-wide list and runs them on request.
 */
#include "platform/engine/StaticReset.h"

#include <vector>

namespace velquin::platform {

namespace {
std::vector<std::function<void()>>& Resets()
{
    // Built on first use, so static objects in other files can register during start-up.
    static std::vector<std::function<void()>> s_resets;
    return s_resets;
}
} // namespace

StaticReset::StaticReset(std::function<void()> reset) { Resets().push_back(std::move(reset)); }

void StaticReset::ResetAll()
{
    for (auto& reset : Resets())
        reset();
}

} // namespace velquin::platform
