#include "foundation/TextSource.h"

#include <cstdint>
#include <utility>

#include "platform/engine/StaticReset.h"

namespace velquin {

namespace {

TextSource::Lookup s_lookup;
/// Ids of registrations, never reused, so that a stale or replaced subscription removes nothing.
std::uint64_t s_lookupId { 0 };
std::uint64_t s_nextId { 0 };

const platform::StaticReset s_reset([] {
    s_lookup = nullptr;
    s_lookupId = 0;
});

} // namespace

std::string TextSource::Text(const std::string& key, const std::string& defaultValue)
{
    if (!s_lookup)
        return defaultValue;
    // A copy: the lookup may register another one while it runs.
    const Lookup lookup = s_lookup;
    return lookup(key, defaultValue);
}

platform::Subscription TextSource::From(Lookup lookup)
{
    s_lookup = std::move(lookup);
    const std::uint64_t id = s_lookupId = ++s_nextId;
    return platform::Subscription([id] {
        if (id == s_lookupId) {
            s_lookup = nullptr;
            s_lookupId = 0;
        }
    });
}

} // namespace velquin
