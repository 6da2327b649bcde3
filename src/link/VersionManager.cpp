/*
 * Keeps, in process-wide tables, which app codes are known, how high a version this build accepts
 * for each, and what each app has announced. Initialize has to run first: it registers the apps
 * and then records this app's own version along the same path a received announcement takes.
 * HandleVersionMessage refuses unknown apps and clamps the rest, so the lookups and
 * UseMessagingVersion work on versions this build understands. SendVersionMessage announces the
 * recorded, already clamped value.
 */
#include "link/VersionManager.h"

#include <algorithm>
#include <map>
#include <vector>

#include "foundation/Culture.h"
#include "foundation/Shared.h"
#include "foundation/Utils.h"
#include "link/Messaging.h"
#include "platform/engine/StaticReset.h"

namespace velquin {

// Ties the app's version number to the enum value that Initialize registers as the maximum.
// Raising one without the other stops the build, where otherwise the app's own version would be
// clamped to the old maximum.
static_assert(Utils::ThisAppVersion == static_cast<std::int32_t>(VersionId::VqReporting));

bool VersionManager::m_bLocalTraceFlag = false;

namespace {

/// Known app codes, in the order added.
std::vector<std::string> m_aApps;
/// Per known app, the highest messaging version this build understands.
std::map<std::string, std::int32_t, std::less<>> m_mAppMaxKnownVersion;
/// Per app, the version it announced, after clamping.
std::map<std::string, std::int32_t, std::less<>> m_mAppToVersion;
/// This app's code, set by Initialize.
std::string s_strThisApp;

// Returns the trace flag and the four tables to their state at program start, so that no
// announcement carries over; Initialize must then run again before an app is known.
platform::StaticReset s_reset([] {
    VersionManager::m_bLocalTraceFlag = false;
    m_aApps.clear();
    m_mAppMaxKnownVersion.clear();
    m_mAppToVersion.clear();
    s_strThisApp.clear();
});

} // namespace

void VersionManager::Initialize(const std::string& strThisApp, std::int32_t nThisAppVersion)
{
    Shared::OptionalTrace(m_bLocalTraceFlag,
                          "> VM.Initialize(" + strThisApp + "," + std::to_string(nThisAppVersion) + ")");
    s_strThisApp = strThisApp;
    // Registration comes before the app's own version is recorded, because HandleVersionMessage
    // drops an app that is not yet in the list.
    AddAppMaxKnownVersion(Shared::Velquin, static_cast<std::int32_t>(VersionId::VqReporting));
    AddAppMaxKnownVersion(Shared::Kelvo, static_cast<std::int32_t>(VersionId::VqReporting));
    HandleVersionMessage(strThisApp, std::to_string(nThisAppVersion));
    Shared::OptionalTrace(m_bLocalTraceFlag, "< VM.Initialize()");
}

void VersionManager::AddAppMaxKnownVersion(const std::string& strApp, std::int32_t nMaxKnownVersion)
{
    Shared::OptionalTrace(m_bLocalTraceFlag,
                          "> VM.AddAppMaxKnownVersion(" + strApp + "," + std::to_string(nMaxKnownVersion) + ")");
    // A repeated Initialize registers the same apps again; the list keeps one entry per app so
    // that membership and the listing stay as after the first run.
    if (std::find(m_aApps.begin(), m_aApps.end(), strApp) == m_aApps.end())
        m_aApps.push_back(strApp);
    m_mAppMaxKnownVersion[strApp] = nMaxKnownVersion;
    Shared::OptionalTrace(m_bLocalTraceFlag, "< VM.AddAppMaxKnownVersion()");
}

// A later announcement replaces the earlier one, even with a lower version. With a maximum of 2,
// "7" is recorded as 2, "1" as 1, and "abc" as 1 after a warning.
void VersionManager::HandleVersionMessage(const std::string& strApp, const std::string& strVersion)
{
    Shared::OptionalTrace(m_bLocalTraceFlag, "> VM.HandleVersionMessage(" + Shared::Visible(strApp) + "," + Shared::Visible(strVersion) + ")");
    // Refusing here keeps unknown codes out of m_mAppToVersion and means the clamp below finds a
    // maximum, since the list and the maximum table are filled together.
    if (!IsAppKnown(strApp)) {
        Shared::Warn("Presumed App: " + Shared::Visible(strApp) + " is not a known app in VersionManager.");
        return;
    }
    std::int32_t nVersion = 1;
    if (const auto parsed = Culture::ParseInt32(strVersion)) {
        nVersion = *parsed;
    } else {
        Shared::Warn("Presumed version: " + Shared::Visible(strVersion) +
                     " cannot be converted to an integer in VersionManager.SetAppVersion().");
    }
    nVersion = std::min(nVersion, GetAppMaxKnownVersion(strApp));
    Shared::OptionalTrace(m_bLocalTraceFlag,
                          "> VM.HandleVersionMessage()--m_mAppToVersion[" + strApp + "] = " + std::to_string(nVersion) + "; ");
    m_mAppToVersion[strApp] = nVersion;
}

void VersionManager::SendVersionMessage()
{
    // Without a prior Initialize nothing is recorded, so the lookup falls back to 1 and no line is
    // sent. Staying silent at version 1 loses nothing, because a receiver that follows the same
    // rule assumes 1 for an app it has not heard from.
    const std::int32_t nVersion = GetAppVersion(s_strThisApp);
    if (nVersion == static_cast<std::int32_t>(VersionId::InitialRelease))
        return;
    const std::string line = std::string(Shared::AppVersionIs) + s_strThisApp + "," + std::to_string(nVersion);
    Shared::OptionalTrace(m_bLocalTraceFlag, "> VM.SendVersionMessage() -- " + line);
    Messaging::SendBluetoothMessage(line);
}

bool VersionManager::IsAppKnown(const std::string& strApp)
{
    return std::find(m_aApps.begin(), m_aApps.end(), strApp) != m_aApps.end();
}

std::int32_t VersionManager::GetAppVersion(const std::string& strApp)
{
    const auto found = m_mAppToVersion.find(strApp);
    const bool bRecorded = found != m_mAppToVersion.end();
    // The flag is tested here so that the text is put together only when it will be traced.
    if (m_bLocalTraceFlag) {
        Shared::OptionalTrace(true, "> VM.GetAppVersion(" + strApp + ")" + (bRecorded ? "True" : "False") +
                                        ", val: " + (bRecorded ? std::to_string(found->second) : " none "));
    }
    return bRecorded ? found->second : static_cast<std::int32_t>(VersionId::InitialRelease);
}

// The 0 for an unregistered app lies below the lowest VersionId.
std::int32_t VersionManager::GetAppMaxKnownVersion(const std::string& strApp)
{
    const auto found = m_mAppMaxKnownVersion.find(strApp);
    if (found != m_mAppMaxKnownVersion.end())
        return found->second;
    Shared::Warn("Unknown app '" + strApp + "', passed to Shared.GetAppMaxKnownVersion()");
    return 0;
}

// The lower of the two versions decides. With this app at 2 and no announcement from the glass
// yet, the glass counts as 1, so VqReporting (2) is refused until its announcement arrives.
bool VersionManager::UseMessagingVersion(VersionId messagingVersion)
{
    const auto nWanted = static_cast<std::int32_t>(messagingVersion);
    // Both lookups run, each with its trace.
    const bool bThisApp = GetAppVersion(Shared::Velquin) >= nWanted;
    const bool bGlass = GetAppVersion(Shared::Kelvo) >= nWanted;
    return bThisApp && bGlass;
}

// Lists the apps in registration order. It uses find rather than the maps' index operator, which
// would insert an entry for an app that has announced nothing; such an app is shown with 1,
// matching GetAppVersion.
void VersionManager::TraceAppVersions()
{
    Shared::OptionalTrace(m_bLocalTraceFlag,
                          "***************************** TraceAppVersions *****************************");
    for (const auto& strApp : m_aApps) {
        const auto version = m_mAppToVersion.find(strApp);
        const auto maximum = m_mAppMaxKnownVersion.find(strApp);
        Shared::OptionalTrace(m_bLocalTraceFlag,
                              "App " + strApp + " has version " +
                                  (version != m_mAppToVersion.end() ? std::to_string(version->second) : "1") +
                                  " with max known version " +
                                  (maximum != m_mAppMaxKnownVersion.end() ? std::to_string(maximum->second) : "1"));
    }
}

} // namespace velquin
