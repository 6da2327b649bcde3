#include "screens/SharedManagers.h"

#include "account/PersistentVariables.h"
#include "game/PromptManager.h"
#include "localization/LocalizationManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "playground/AccelerometerSensor.h"
#include "playground/Gems.h"

namespace velquin {

namespace {
// The gem field and the tilt it reads ride on the persistent object, which switches the field
// off on the sign-in screen; navigation empties its list of live gems.
void AddGemPlayground(PersistentVariables& persistent)
{
    if (persistent.gemPlayground)
        return;
    platform::GameObject& object = persistent.Object();
    persistent.gemPlayground = object.AddComponent<Gems>().GetRef<platform::Component>();
    object.AddComponent<AccelerometerSensor>();
    PersistentVariables::SetClearGemsHook(Gems::ClearLiveGems);
}
} // namespace

void AddSharedManagers()
{
    platform::Engine& engine = platform::Engine::Get();
    // The account state's persistent object (and the gem playground's home), whichever screen
    // comes first.
    PersistentVariables& persistent = PersistentVariables::CreateObject();
    AddGemPlayground(persistent);
    // A copy arriving after the first destroys its own object when it wakes.
    engine.CreateObject("LocalizationManager").AddComponent<LocalizationManager>();

    // Only the first prompt manager survives the screen; a later copy stays idle and goes with
    // its screen.
    platform::GameObject& prompts = engine.CreateObject("PromptManager");
    if (!PromptManager::instance)
        engine.MarkPersistent(prompts);
    prompts.AddComponent<PromptManager>();
}

} // namespace velquin
