#include "screens/SharedManagers.h"

#include "account/PersistentVariables.h"
#include "foundation/ObjectNames.h"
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
    persistent.gemClearing = PersistentVariables::ClearGemsWith(Gems::ClearLiveGems);
}

enum class Lifetime { WholeRun,
                      Screen };

void CreatePromptManager(Lifetime lifetime)
{
    platform::Engine& engine = platform::Engine::Get();
    platform::GameObject& holder = engine.CreateObject(ObjectNames::PromptManager);
    if (lifetime == Lifetime::WholeRun)
        engine.MarkPersistent(holder);
    holder.AddComponent<PromptManager>();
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
    CreatePromptManager(PromptManager::instance ? Lifetime::Screen : Lifetime::WholeRun);
}

void EnsurePromptManager()
{
    // The screen's copy has not woken yet while the screen is built: it counts as there.
    const platform::GameObject* waking = platform::Engine::Get().FindAny(ObjectNames::PromptManager);
    if (PromptManager::instance || (waking && !waking->IsDestroyed() && waking->GetComponent<PromptManager>()))
        return;
    CreatePromptManager(Lifetime::WholeRun);
}

} // namespace velquin
