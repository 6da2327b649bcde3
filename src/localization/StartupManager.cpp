/*
 * Start warns when no text store exists yet but starts the waiting routine either way, and that
 * routine polls a condition and then loads the menu screen.
 */
#include "localization/StartupManager.h"

#include "foundation/Shared.h"
#include "localization/LocalizationManager.h"
#include "platform/engine/Engine.h"

namespace velquin {

void StartupManager::Start()
{
    if (!LocalizationManager::instance)
        Shared::Warn("StartupManager found no LocalizationManager: put one on this screen (before the "
                     "StartupManager) or on an earlier one. Waiting for one.");
    StartRoutine(WaitForStore());
}

platform::Routine StartupManager::WaitForStore()
{
    // The store is looked up afresh on each check, so one that appears after Start is still found.
    auto ready = [] {
        LocalizationManager* store = LocalizationManager::instance.Get();
        return store && store->GetIsReady();
    };
    co_await platform::Until(ready);
    platform::Screens::Load(MENU_SCREEN);
}

} // namespace velquin
