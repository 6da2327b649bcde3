// What one game of Kelvo tells those who keep a record of it: a round opened, was answered or
// skipped, the gem counter moved, the game ended and how. The game screen's controller tells,
// at the same points where it starts the game's reports; a higher layer (the history of games)
// listens, so the game includes nothing of it. Each event carries the counters as they were
// when it happened.
//
// Main thread only; listeners are called in registration order, synchronously.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/engine/Subscription.h"

namespace velquin {

/// How a game ended.
enum class GameEnding { TimeUp,       ///< the game clock ran out (with or without the extra minute)
                        ParentEnded,  ///< the adult ended it (the quit panel, or leaving the game screen)
                        GlassEnded }; ///< the glass left or the link was lost

struct GameEvent {
    enum class Kind { RoundOpened,   ///< the make-a-face step opened round `round` for `emotion`
                      RoundAnswered, ///< the round's answer was counted; `correct` says how
                      RoundSkipped,  ///< the adult skipped the round before an answer
                      GemsChanged,   ///< the gem counter changed (an award, or the glass's count)
                      GameEnded };   ///< the game is over; `ending` says how
    Kind kind { Kind::RoundOpened };
    std::int32_t round { 0 };                 ///< the round number when it happened
    std::string emotion;                      ///< RoundOpened: the round's target emotion
    bool correct { false };                   ///< RoundAnswered
    GameEnding ending { GameEnding::TimeUp }; ///< GameEnded
    std::int32_t totalGems { 0 };             ///< the game's gem counter
    float playSeconds { 0 };                  ///< the game's play time so far
    std::string glassId;                      ///< the glass's id, when it has told it
};

class GameEvents {
public:
    using Listener = std::function<void(const GameEvent&)>;

    /// Registers `listener` until the subscription goes; after a reset of the process state its
    /// end removes nothing.
    static platform::Subscription Listen(Listener listener);

    // What the game tells; the counters come from the game's shared state.
    static void RoundOpened(const std::string& emotion);
    static void RoundAnswered(bool correct);
    static void RoundSkipped();
    static void GemsChanged();
    static void GameEnded(GameEnding ending);

private:
    static void Tell(GameEvent event);
};

} // namespace velquin
