// Identifiers that go into reports (game session, child, phone, glass, builds), this app's code
// and messaging version, the names of every screen and the report switches. Plain process-wide
// data shared by every screen; nothing here is saved.
#pragma once

#include <cstdint>
#include <string>

namespace velquin {

class Utils {
public:
    // Screen names.
    static constexpr const char* CorvaneIntroScene = "CorvaneIntro";
    static constexpr const char* V2CorvaneIntroScene = "V2-CorvaneIntro";
    static constexpr const char* KvIntroScene = "KelvoIntro";
    static constexpr const char* ParentPairingScene = "PairMobileWithGlass";
    static constexpr const char* KvGameScene = "KelvoGame";
    static constexpr const char* LoginScene = "Login";
    static constexpr const char* V2LoginScene = "V2-Login";
    static constexpr const char* PreLoginScene = "PreLogin";
    static constexpr const char* ForgotPasswordScene = "ForgotPassword";
    static constexpr const char* ErrorDialogScene = "ErrorDialog";
    static constexpr const char* MultiUserScene = "MultiUser";
    static constexpr const char* PlayScene = "Play";
    static constexpr const char* FeedbackScene = "Feedback";

    // This app in the link protocol.
    static constexpr const char* ThisApp = "VQ";
    /// The messaging version of this app (VersionId::VqReporting).
    static constexpr std::int32_t ThisAppVersion = 2;

    static constexpr const char* UnknownSessionId = "unknown_sessionId";
    /// The glass's game session; UnknownSessionId while none (or an empty one) was received.
    static std::string SessionId();
    /// Stores `strSessionId` unchanged (an empty one reads back as UnknownSessionId).
    static void SetSessionId(std::string strSessionId);

    /// Server identifier of the child playing; 0 until a child is picked or "usr:" arrives.
    static std::int32_t CurrentUserId;
    /// Identifier of this phone: the iOS or Android identifier, "unknown" on other platforms.
    /// Computed at each call.
    static std::string DeviceId();
    /// Device identifier of the glass, from "glass:"; empty while none.
    static std::string GlassId;
    /// Build of the glass game, from "bld:"; empty while none.
    static std::string GlassBuildId;
    /// This app's version text, set when the phone sends its own "bld:" line.
    static std::string ThisAppBuildId;

    /// Trace switch of report transmission and resend.
    static bool TraceReportTransmission;
    static bool OverallReportSent;

private:
    static std::string s_strSessionId;
};

} // namespace velquin
