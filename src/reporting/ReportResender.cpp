#include "reporting/ReportResender.h"

#include "platform/engine/Engine.h"
#include "platform/engine/StaticReset.h"
#include "reporting/BackgroundWriter.h"
#include "reporting/ReportProperties.h"

namespace velquin {

namespace {
platform::Ref<ReportResender> s_instance;
bool s_bStartedUp { false };
platform::StaticReset s_reset([] {
    s_instance = {};
    s_bStartedUp = false;
});
} // namespace

ReportResender& ReportResender::Instance()
{
    if (!s_instance) {
        auto& engine = platform::Engine::Get();
        auto& object = engine.CreateObject("ReportResender");
        engine.MarkPersistent(object);
        s_instance = object.AddComponent<ReportResender>().GetRef<ReportResender>();
    }
    return *s_instance;
}

void ReportResender::ResendAtStartUp()
{
    if (s_bStartedUp)
        return;
    s_bStartedUp = true;
    RequestResend();
}

void ReportResender::RequestResend()
{
    ReportResender& resender = Instance();
    if (resender.m_bRunning) {
        resender.m_bAgain = true;
        return;
    }
    resender.m_bRunning = true;
    resender.StartRoutine("AttemptResendFailuredReports", resender.Run());
}

void ReportResender::OnFirstAttemptSucceeded()
{
    if (ReportProperties::CountSendableStoredReports() > 0)
        RequestResend();
}

void ReportResender::OnSignedIn()
{
    if (ReportProperties::CountSendableStoredReports() > 0)
        RequestResend();
}

void ReportResender::RunPersistent(platform::Routine routine) { Instance().StartRoutine(std::move(routine)); }

void ReportResender::OnApplicationPause(bool paused)
{
    if (paused) {
        // A paused app may be ended without notice: the stores under way reach the disk first.
        BackgroundWriter::Drain();
        ReportProperties::StoreAttemptsInFlight(false);
    }
}

void ReportResender::OnApplicationQuit()
{
    // Written before the check of which attempts still need their files, so none is written twice.
    BackgroundWriter::Drain();
    ReportProperties::StoreAttemptsInFlight(true);
}

bool ReportResender::IsResending() { return s_instance && s_instance->m_bRunning; }

platform::Routine ReportResender::Run()
{
    do {
        m_bAgain = false;
        co_await ReportProperties::AttemptResendFailuredReports();
    } while (m_bAgain);
    m_bRunning = false;
}

} // namespace velquin
