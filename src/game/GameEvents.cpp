/*
 * Keeps the listeners and tells them what happens in the game. The public tellers fill in their
 * own fields; Tell adds the counters from the shared state, so callers must update those first.
 */
#include "game/GameEvents.h"

#include <utility>
#include <vector>

#include "foundation/GlobalVariables.h"
#include "foundation/Utils.h"
#include "platform/engine/StaticReset.h"

namespace velquin {

namespace {

struct Entry {
    int id;
    GameEvents::Listener listener;
};

std::vector<Entry> s_listeners;
int s_nextId { 1 };

platform::StaticReset s_reset([] { s_listeners.clear(); });

} // namespace

platform::Subscription GameEvents::Listen(Listener listener)
{
    // Ids are never reused (a reset keeps counting), so a stale subscription finds nothing.
    const int id = s_nextId++;
    s_listeners.push_back({ id, std::move(listener) });
    // The subscription captures the id, not a position, because erasing other entries moves the
    // ones behind them.
    return platform::Subscription(
        [id] { std::erase_if(s_listeners, [id](const Entry& entry) { return entry.id == id; }); });
}

void GameEvents::Tell(GameEvent event)
{
    event.round = GlobalVariables::roundNumber;
    event.totalGems = GlobalVariables::totalGems;
    event.playSeconds = GlobalVariables::time;
    event.glassId = Utils::GlassId;
    // A listener may remove itself (or another) while it is told: walk a copy of the ids.
    std::vector<int> ids;
    for (const Entry& entry : s_listeners)
        ids.push_back(entry.id);
    // Each id is looked up again: one removed meanwhile is passed over, and a listener added
    // during the telling waits for the next event.
    for (int id : ids)
        for (const Entry& entry : s_listeners)
            if (entry.id == id) {
                // Called through a copy, since a listener that removes itself would destroy the
                // function it runs in.
                Listener listener = entry.listener;
                listener(event);
                // The call may have changed the vector, so the loop must not step on with its old
                // iterator.
                break;
            }
}

void GameEvents::RoundOpened(const std::string& emotion)
{
    GameEvent event;
    event.kind = GameEvent::Kind::RoundOpened;
    event.emotion = emotion;
    Tell(std::move(event));
}

void GameEvents::RoundAnswered(bool correct)
{
    GameEvent event;
    event.kind = GameEvent::Kind::RoundAnswered;
    event.correct = correct;
    Tell(std::move(event));
}

void GameEvents::RoundSkipped()
{
    GameEvent event;
    event.kind = GameEvent::Kind::RoundSkipped;
    Tell(std::move(event));
}

void GameEvents::GemsChanged()
{
    GameEvent event;
    event.kind = GameEvent::Kind::GemsChanged;
    Tell(std::move(event));
}

void GameEvents::GameEnded(GameEnding ending)
{
    GameEvent event;
    event.kind = GameEvent::Kind::GameEnded;
    event.ending = ending;
    Tell(std::move(event));
}

} // namespace velquin
