// The history of games on the game screen: attaches the recorder that keeps each game of the
// screen, for the child who plays (or the adult when no child was chosen). The game itself
// knows nothing of the history; this is where the two meet.
#pragma once

#include "history/GameRecord.h"
#include "platform/engine/GameObject.h"

namespace velquin {

/// Who plays now: the chosen child in mode "multi", else the adult.
Player CurrentPlayer();

/// Adds the history's recorder to `root` of the game screen.
void AddGameHistory(platform::GameObject& root);

} // namespace velquin
