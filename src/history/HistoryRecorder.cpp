#include "history/HistoryRecorder.h"

#include <algorithm>

#include "foundation/GlobalVariables.h"
#include "foundation/Utils.h"
#include "history/HistoryClock.h"
#include "history/HistoryStore.h"
#include "history/HistoryWriter.h"
#include "platform/store/Files.h"

namespace velquin {

namespace {

GameEndedBy EndedByOf(GameEnding ending)
{
    switch (ending) {
    case GameEnding::TimeUp:
        return GameEndedBy::TimeUp;
    case GameEnding::ParentEnded:
        return GameEndedBy::Parent;
    case GameEnding::GlassEnded:
        return GameEndedBy::Glass;
    }
    return GameEndedBy::Parent;
}

} // namespace

std::filesystem::path HistoryRecorder::DefaultFile() { return platform::Files::DataFolder() / HistoryStore::kFileName; }

void HistoryRecorder::Awake()
{
    if (file.empty())
        file = DefaultFile();
    // The handle removes the listener with this component; the component outlives no event.
    m_subscription = GameEvents::Listen([this](const GameEvent& event) { Hear(event); });
}

void HistoryRecorder::Update() { HistoryWriter::LogWarnings(); }

namespace {
/// The last event with the counters as they stand now.
GameEvent Now(GameEvent last)
{
    last.totalGems = GlobalVariables::totalGems;
    last.playSeconds = GlobalVariables::time;
    if (!Utils::GlassId.empty())
        last.glassId = Utils::GlassId;
    return last;
}
} // namespace

void HistoryRecorder::OnDestroy()
{
    if (m_game)
        End(GameEndedBy::Parent, Now(m_last));
    m_subscription.Cancel();
}

void HistoryRecorder::OnApplicationPause(bool paused)
{
    if (paused)
        HistoryWriter::Drain();
}

void HistoryRecorder::OnApplicationQuit()
{
    if (m_game)
        End(GameEndedBy::Parent, Now(m_last));
    HistoryWriter::Drain();
}

void HistoryRecorder::Hear(const GameEvent& event)
{
    m_last = event;
    switch (event.kind) {
    case GameEvent::Kind::RoundOpened:
        if (!m_game)
            Begin();
        else if (m_round && !m_bAnswered)
            SaveRound(); // a round opened again over one left without an answer: that one is skipped
        m_round = RoundRecord {};
        m_round->number = event.round;
        m_round->emotion = event.emotion;
        m_bAnswered = false;
        m_gemsAtOpen = event.totalGems;
        break;
    case GameEvent::Kind::RoundAnswered:
        if (!m_round || m_bAnswered)
            break;
        m_round->outcome = event.correct ? RoundOutcome::Right : RoundOutcome::Wrong;
        m_bAnswered = true;
        SaveRound();
        break;
    case GameEvent::Kind::RoundSkipped:
        if (m_round && !m_bAnswered)
            SaveRound();
        m_round.reset();
        break;
    case GameEvent::Kind::GemsChanged:
        // Gems of an answered round are written at once; before the answer they wait for it.
        if (m_round && m_bAnswered)
            SaveRound();
        break;
    case GameEvent::Kind::GameEnded:
        if (m_game)
            End(EndedByOf(event.ending), event);
        break;
    }
}

void HistoryRecorder::Begin()
{
    m_game = std::make_shared<std::int64_t>(0);
    const history_clock::Stamp started = history_clock::Now();
    HistoryWriter::Write(file, [game = m_game, player = player, glass = m_last.glassId, started](HistoryStore& store) {
        *game = store.BeginGame(player, glass, started.iso, started.unix);
    });
}

void HistoryRecorder::SaveRound()
{
    if (!m_game || !m_round)
        return;
    m_round->gems = std::max(0, m_last.totalGems - m_gemsAtOpen);
    HistoryWriter::Write(file, [game = m_game, round = *m_round, glass = m_last.glassId,
                                seconds = static_cast<double>(m_last.playSeconds)](HistoryStore& store) {
        store.SaveRound(*game, round, glass, seconds);
    });
}

void HistoryRecorder::End(GameEndedBy endedBy, const GameEvent& last)
{
    m_last = last;
    // A round the end cut off before its answer counts as skipped; an answered one keeps its
    // gems as they stand now.
    if (m_round)
        SaveRound();
    m_round.reset();
    const history_clock::Stamp ended = history_clock::Now();
    HistoryWriter::Write(file, [game = m_game, endedBy, ended, glass = last.glassId,
                                seconds = static_cast<double>(last.playSeconds)](HistoryStore& store) {
        store.EndGame(*game, endedBy, ended.iso, seconds, glass);
    });
    m_game.reset();
}

} // namespace velquin
