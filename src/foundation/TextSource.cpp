/*
 * Forwards each text request to the one registered lookup and falls back to the caller's default.
 */
#include "foundation/TextSource.h"

#include <utility>

#include "platform/engine/RegistrationSlot.h"
#include "platform/engine/StaticReset.h"

namespace velquin {

namespace {

platform::RegistrationSlot<std::string(const std::string& key, const std::string& defaultValue)> s_lookup;

const platform::StaticReset s_reset([] { s_lookup.Reset(); });

} // namespace

std::string TextSource::Text(const std::string& key, const std::string& defaultValue)
{
    // A local copy keeps the function alive even if the call replaces or ends the registration.
    const Lookup lookup = s_lookup.Get();
    return lookup ? lookup(key, defaultValue) : defaultValue;
}

platform::Subscription TextSource::From(Lookup lookup) { return s_lookup.Register(std::move(lookup)); }

} // namespace velquin
