#include "screens/SharedManagers.h"

#include "account/PersistentVariables.h"
#include "game/PromptManager.h"
#include "localization/LocalizationManager.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"

namespace velquin {

void AddSharedManagers()
{
    platform::Engine& engine = platform::Engine::Get();
    // The account state's persistent object (and the gem playground's home), whichever screen
    // comes first.
    PersistentVariables::CreateObject();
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
