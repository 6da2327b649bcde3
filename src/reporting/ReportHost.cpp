#include "reporting/ReportHost.h"

#include "platform/engine/Engine.h"
#include "platform/engine/StaticReset.h"
#include "reporting/AttemptsInFlight.h"
#include "reporting/BackgroundWriter.h"

namespace velquin {

namespace {
platform::Ref<ReportHost> s_instance;
platform::StaticReset s_reset([] { s_instance = {}; });
} // namespace

ReportHost& ReportHost::Instance()
{
    if (!s_instance) {
        auto& engine = platform::Engine::Get();
        auto& object = engine.CreateObject("ReportResender");
        engine.MarkPersistent(object);
        s_instance = object.AddComponent<ReportHost>().GetRef<ReportHost>();
    }
    return *s_instance;
}

void ReportHost::Run(platform::Routine routine) { Instance().StartRoutine(std::move(routine)); }

void ReportHost::Run(const std::string& name, platform::Routine routine)
{
    Instance().StartRoutine(name, std::move(routine));
}

void ReportHost::Stop(const std::string& name)
{
    if (s_instance)
        s_instance->StopRoutine(name);
}

void ReportHost::OnApplicationPause(bool paused)
{
    if (paused) {
        // A paused app may be ended without notice: the stores under way reach the disk first.
        BackgroundWriter::Drain();
        AttemptsInFlight::StoreAll(false);
    }
}

void ReportHost::OnApplicationQuit()
{
    // Written before the check of which attempts still need their files, so none is written twice.
    BackgroundWriter::Drain();
    AttemptsInFlight::StoreAll(true);
}

} // namespace velquin
