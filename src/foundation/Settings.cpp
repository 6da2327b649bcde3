/*
 * Chooses the resource base anew at each call; the host's choice lives in one static string, where
 * empty means not set.
 */
#include "foundation/Settings.h"

#include <cstdlib>

#include "platform/engine/StaticReset.h"

namespace velquin {

namespace {

std::string s_strRemoteResourceBase;
const platform::StaticReset s_reset([] { s_strRemoteResourceBase.clear(); });

std::string WithTrailingSlash(std::string base)
{
    // An empty base stays empty: turned into "/", it would count as set and hide the environment
    // and built-in values.
    if (!base.empty() && base.back() != '/')
        base += '/';
    return base;
}

} // namespace

std::string Settings::RemoteResourceBase()
{
    if (!s_strRemoteResourceBase.empty())
        return s_strRemoteResourceBase;
    // A variable that exists but is empty counts as absent.
    if (const char* env = std::getenv("VELQUIN_RESOURCE_BASE"); env && *env)
        return WithTrailingSlash(env);
    return DEFAULT_REMOTE_RESOURCE_BASE;
}

void Settings::SetRemoteResourceBase(const std::string& strBase)
{
    s_strRemoteResourceBase = WithTrailingSlash(strBase);
}

} // namespace velquin
