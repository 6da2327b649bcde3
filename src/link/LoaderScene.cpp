/*
 * A timed hand-over screen: Start shows the overlay and starts one routine, whose end loads the
 * pairing screen through LoadParentPairingScene.
 */
#include "link/LoaderScene.h"

#include "foundation/Shared.h"
#include "foundation/Utils.h"
#include "platform/engine/Engine.h"
#include "platform/engine/StaticReset.h"

namespace velquin {

float LoaderScene::LOAD_DURATION = 1.5f;

namespace {
platform::StaticReset s_reset([] { LoaderScene::LOAD_DURATION = 1.5f; });
}

void LoaderScene::Start()
{
    Shared::OptionalTrace(m_bLocalTraceFlag, "> LS.Start()");
    if (auto* hud = HUD.Get())
        hud->SetActive(true);
    // LOAD_DURATION is read here once, so a later change doesn't affect a running wait.
    StartRoutine(WaitAndInvoke(LOAD_DURATION, [this] { LoadParentPairingScene(); }));
    Shared::OptionalTrace(m_bLocalTraceFlag, "< LS.Start()");
}

// Both parameters are taken by value, so the routine keeps its own copies while it is suspended.
platform::Routine LoaderScene::WaitAndInvoke(float secondsToWait, std::function<void()> func)
{
    co_await platform::Seconds(secondsToWait);
    if (func)
        func();
}

void LoaderScene::LoadParentPairingScene()
{
    Shared::OptionalTrace(m_bLocalTraceFlag, "> LS.LoadParentPairingScene() ");
    platform::Screens::Load(Utils::ParentPairingScene);
    Shared::OptionalTrace(m_bLocalTraceFlag, "< LS.LoadParentPairingScene() ");
}

} // namespace velquin
