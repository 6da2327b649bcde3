#include "account/PersistentVariables.h"

#include "platform/Engine.h"
#include "platform/StaticReset.h"
#include "reporting/ReportResender.h"

namespace velquin {

std::string PersistentVariables::token;
std::optional<User> PersistentVariables::current_user;
std::string PersistentVariables::mode;
std::string PersistentVariables::prev_scene;
platform::Ref<PersistentVariables> PersistentVariables::instance;

namespace {
platform::StaticReset s_reset([] {
    PersistentVariables::token.clear();
    PersistentVariables::current_user.reset();
    PersistentVariables::mode.clear();
    PersistentVariables::prev_scene.clear();
    PersistentVariables::instance = {};
});
}

void PersistentVariables::Awake()
{
    if (instance && instance.Get() != this) {
        platform::Engine::Get().Destroy(Object());
        return;
    }
    instance = GetRef<PersistentVariables>();
    platform::Engine::Get().MarkPersistent(Object());
}

void PersistentVariables::Start()
{
    if (instance.Get() == this)
        ReportResender::ResendAtStartUp();
}

} // namespace velquin
