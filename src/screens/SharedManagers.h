// The managers every screen of the app carries: the account state's persistent object, the
// localized text store and the prompt generator. A screen builder calls AddSharedManagers()
// first, so that the store has loaded its texts before the screen's labels look theirs up.
//
// The store keeps itself: the first one lives for the whole run and later copies remove
// themselves. The prompt generator does not keep itself, so the first one is put on a
// persistent object here and later copies ride along with their screen, idle.
#pragma once

namespace velquin {

/// Creates the root objects "PersistentVariables" (once), "LocalizationManager" and
/// "PromptManager" with their components.
/// Call it first in a screen builder, before any label of the screen is created.
void AddSharedManagers();

/// Makes sure a prompt manager lives: creates a persistent one only when none is registered or
/// waking (for a panel on a screen built without the shared managers).
void EnsurePromptManager();

} // namespace velquin
