// Process settings that a deployment may change without a new build: values of the code that
// the host replaces from its command line or the environment. Each has a built-in value that
// points at no real host, so a run without settings reaches nothing outside.
//
// Not a configuration file reader: there are no configuration files.
#pragma once

#include <string>

namespace velquin {

class Settings {
public:
    /// Built-in base of the remote resource folder (localized texts, prompt grammars).
    static constexpr const char* DEFAULT_REMOTE_RESOURCE_BASE = "https://resources.invalid/mobile-app/public/resources/";

    /// Base of the remote resource folder, ending in "/": the value set by the host
    /// (--resource-base), else VELQUIN_RESOURCE_BASE, else the built-in value.
    static std::string RemoteResourceBase();
    /// Replaces the remote resource base ("" returns to the environment or built-in value); a
    /// missing final "/" is added.
    static void SetRemoteResourceBase(const std::string& strBase);
};

} // namespace velquin
