/*
 * Holds the process-wide plugin in one shared pointer and falls back to a function-local inert
 * instance, so Current() has an object to return.
 */
#include "platform/link/BlePlugin.h"

#include "platform/engine/StaticReset.h"

namespace velquin::platform {

namespace {
std::shared_ptr<BlePlugin> s_current;
StaticReset s_reset([] { s_current.reset(); });
} // namespace

BlePlugin& BlePlugin::Current()
{
    static InertBlePlugin s_inert;
    return s_current ? *s_current : static_cast<BlePlugin&>(s_inert);
}

void BlePlugin::SetCurrent(std::shared_ptr<BlePlugin> plugin) { s_current = std::move(plugin); }

} // namespace velquin::platform
