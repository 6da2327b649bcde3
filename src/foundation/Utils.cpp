/*
 * Process-wide storage for the identifiers and switches that go into reports, with a reset that
 * restores the starting values.
 */
#include "foundation/Utils.h"

#include "foundation/Shared.h"
#include "platform/engine/StaticReset.h"

namespace velquin {

std::string Utils::s_strSessionId;
std::int32_t Utils::CurrentUserId = 0;
std::string Utils::GlassId;
std::string Utils::GlassBuildId;
std::string Utils::ThisAppBuildId;
bool Utils::TraceReportTransmission = false;
bool Utils::OverallReportSent = true;

namespace {
platform::StaticReset s_reset([] {
    // Goes through the setter because the string behind it is private to Utils.
    Utils::SetSessionId({});
    Utils::CurrentUserId = 0;
    Utils::GlassId.clear();
    Utils::GlassBuildId.clear();
    Utils::ThisAppBuildId.clear();
    Utils::TraceReportTransmission = false;
    Utils::OverallReportSent = true;
});
} // namespace

std::string Utils::SessionId() { return s_strSessionId.empty() ? std::string(UnknownSessionId) : s_strSessionId; }

void Utils::SetSessionId(std::string strSessionId) { s_strSessionId = std::move(strSessionId); }

std::string Utils::DeviceId()
{
    // Both checks are false inside the editor, so a report made there carries "unknown" whatever
    // the build profile.
    if (Shared::RunningiOS())
        return Shared::GetIosId();
    if (Shared::RunningAndroid())
        return Shared::GetAndroidId();
    return "unknown";
}

} // namespace velquin
