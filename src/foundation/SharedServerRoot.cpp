// The Corvane service root. Two built-in roots (development over plain HTTP for the editor and
// debug builds: the local tools/corvane-dev service on its default port; production over HTTPS
// otherwise); --server-root or VELQUIN_SERVER_ROOT replaces both, for tests and local runs.
// Every root ends with "/" so that route paths join directly.
#include <cstdlib>

#include "foundation/Shared.h"
#include "platform/app/App.h"
#include "platform/engine/StaticReset.h"

namespace velquin {

namespace {
constexpr const char* kDevelopmentRoot = "http://127.0.0.1:47880/";
constexpr const char* kProductionRoot = "https://api.corvane.invalid/";

std::string s_strServerRootOverride;
platform::StaticReset s_reset([] { s_strServerRootOverride.clear(); });

std::string WithTrailingSlash(std::string root)
{
    if (!root.empty() && root.back() != '/')
        root += '/';
    return root;
}
} // namespace

void Shared::SetCorvaneServerRoot(const std::string& strRoot)
{
    s_strServerRootOverride = WithTrailingSlash(strRoot);
}

std::string Shared::GetCorvaneServerRoot()
{
    if (!s_strServerRootOverride.empty())
        return s_strServerRootOverride;
    if (const char* env = std::getenv("VELQUIN_SERVER_ROOT"); env && *env)
        return WithTrailingSlash(env);
    const auto& facts = platform::App();
    return (facts.editor || facts.debugBuild) ? kDevelopmentRoot : kProductionRoot;
}

} // namespace velquin
