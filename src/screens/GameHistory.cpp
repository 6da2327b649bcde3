/*
 * Works out the player from the persistent account state once, as the recorder is attached to the
 * game's root.
 */
#include "screens/GameHistory.h"

#include "account/PersistentVariables.h"
#include "foundation/Utils.h"
#include "history/HistoryRecorder.h"

namespace velquin {

Player CurrentPlayer()
{
    Player player;
    const auto& user = PersistentVariables::current_user;
    // Mode "multi" without a chosen user still gives the adult, with the fallback id and no name
    // set.
    player.adult = PersistentVariables::mode != "multi" || !user;
    player.id = user ? user->id : Utils::CurrentUserId;
    if (user)
        player.name = user->displayName;
    return player;
}

void AddGameHistory(platform::GameObject& root) { root.AddComponent<HistoryRecorder>().player = CurrentPlayer(); }

} // namespace velquin
