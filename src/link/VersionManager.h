// The version registry: for every app code it knows ("VQ" this phone app, "KV" the glass game),
// the highest messaging version this build understands and the version the app announced in
// its "ver:" line. It composes this app's own announcement and answers whether a newer message
// may be used. Process-wide, never saved.
#pragma once

#include <cstdint>
#include <string>

#include "link/VersionId.h"

namespace velquin {

class VersionManager {
public:
    static bool m_bLocalTraceFlag;

    /// Registers the known apps and records this app's own version as if announced.
    static void Initialize(const std::string& strThisApp, std::int32_t nThisAppVersion);
    /// Records an announced version: unknown apps are refused with a warning, an unparsable
    /// version counts as 1, a version above the app's maximum is lowered to it.
    static void HandleVersionMessage(const std::string& strApp, const std::string& strVersion);
    /// Sends "ver:" + this app + "," + its version, unless its recorded version is 1.
    static void SendVersionMessage();
    /// True when `strApp` is a known app code (exact comparison).
    static bool IsAppKnown(const std::string& strApp);
    /// The recorded version of `strApp`, or 1 when none is recorded.
    static std::int32_t GetAppVersion(const std::string& strApp);
    /// True when both this app ("VQ") and the glass game ("KV") are at `messagingVersion` or above.
    static bool UseMessagingVersion(VersionId messagingVersion);

private:
    friend struct VersionManagerProbe; // tests reach the diagnostic listing

    static void AddAppMaxKnownVersion(const std::string& strApp, std::int32_t nMaxKnownVersion);
    static std::int32_t GetAppMaxKnownVersion(const std::string& strApp);
    static void TraceAppVersions();
    // The registry's tables live in VersionManager.cpp.
};

} // namespace velquin
