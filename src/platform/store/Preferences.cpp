/*
 * Holds the process's current preference store and implements the in-memory one. Current makes a
 * MemoryPreferences lazily when none is set, and both SetCurrent with nullptr and the StaticReset
 * callback return to that state. The memory store keeps a single map of variants, so writing a key
 * under another kind replaces its old value, and the typed getters go through Find.
 */
#include "platform/store/Preferences.h"

#include "platform/engine/StaticReset.h"

namespace velquin::platform {

namespace {
std::shared_ptr<Preferences> s_preferences;
StaticReset s_reset([] { s_preferences.reset(); });

// Gives nullptr both for a missing key and for a value of another kind, so a getter needs one test
// to fall back to its default. The pointer leads into the map and lasts until that entry is
// changed or erased.
template <class T>
const T* Find(const std::map<std::string, MemoryPreferences::Value>& values, const std::string& key)
{
    auto it = values.find(key);
    return it == values.end() ? nullptr : std::get_if<T>(&it->second);
}
} // namespace

Preferences& Preferences::Current()
{
    if (!s_preferences)
        s_preferences = std::make_shared<MemoryPreferences>();
    return *s_preferences;
}

void Preferences::SetCurrent(std::shared_ptr<Preferences> preferences) { s_preferences = std::move(preferences); }

std::string MemoryPreferences::GetString(const std::string& key, const std::string& defaultValue)
{
    const auto* v = Find<std::string>(values, key);
    return v ? *v : defaultValue;
}

bool MemoryPreferences::SetString(const std::string& key, const std::string& value)
{
    values[key] = value;
    return true;
}

int MemoryPreferences::GetInt(const std::string& key, int defaultValue)
{
    const auto* v = Find<int>(values, key);
    return v ? *v : defaultValue;
}

bool MemoryPreferences::SetInt(const std::string& key, int value)
{
    values[key] = value;
    return true;
}

std::string MemoryPreferences::GetProtectedString(const std::string& key, const std::string& defaultValue)
{
    const auto* v = Find<Protected>(values, key);
    return v ? v->value : defaultValue;
}

bool MemoryPreferences::SetProtectedString(const std::string& key, const std::string& value)
{
    // The wrapper type keeps this apart from plain text in the variant: GetString on this key
    // gives the default.
    values[key] = Protected { value };
    return true;
}

bool MemoryPreferences::HasKey(const std::string& key) { return values.count(key) != 0; }

bool MemoryPreferences::DeleteKey(const std::string& key)
{
    values.erase(key);
    return true;
}

} // namespace velquin::platform
