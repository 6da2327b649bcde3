// Keeps the game played on this screen in the history: it listens to the game's events (the
// ones its reports are made from) and hands each round to the history's I/O thread as soon as
// it is answered or skipped, so that a kill loses at most the round under way. A game begins
// with its first round and ends with the game's own ending; leaving the screen or quitting the
// app during a game ends it as the adult's doing.
//
// A component of the game screen; the screen's builder attaches it and says who plays. Main
// thread only; the disk is touched only by HistoryWriter's thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "game/GameEvents.h"
#include "history/GameRecord.h"
#include "platform/engine/Component.h"
#include "platform/engine/Subscription.h"

namespace velquin {

class HistoryRecorder : public platform::Component {
public:
    /// Who plays the games of this screen.
    Player player;
    /// The history file; the data folder's "history.sqlite3" when left empty.
    std::filesystem::path file;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

    /// The history file of the data folder.
    static std::filesystem::path DefaultFile();

private:
    void Hear(const GameEvent& event);
    void Begin();
    void SaveRound();
    void End(GameEndedBy endedBy, const GameEvent& last);

    platform::Subscription m_subscription;
    /// The open game's id; written by the I/O thread's first job and read by its later ones.
    std::shared_ptr<std::int64_t> m_game;
    std::optional<RoundRecord> m_round;
    bool m_bAnswered { false };
    std::int32_t m_gemsAtOpen { 0 };
    GameEvent m_last;
};

} // namespace velquin
