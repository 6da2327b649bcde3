// What the engine waits for between frames (Engine::NextFrameNeed).
#include <algorithm>

#include "platform/engine/Engine.h"
#include "platform/engine/EngineRecords.h"

namespace velquin::platform {

namespace {
// A routine waiting for a condition is asked this often when nothing else runs frames: the
// conditions it waits on (a file written by a thread) tell the host nothing when they come true.
constexpr double kUntilPollSeconds = 0.05;
} // namespace

FrameNeed Engine::NextFrameNeed() const
{
    FrameNeed need;
    const double now = m_time;
    const bool startPending = std::any_of(m_pendingStart.begin(), m_pendingStart.end(), [](const auto& weak) {
        const auto component = weak.lock();
        return component && !component->m_destroyed && !component->m_started && component->IsActiveAndEnabled();
    });
    if (m_frameRequested && m_frameRequestedWithin > 0)
        need.PacedAt(now + m_frameRequestedWithin);
    else if (m_frameRequested)
        need.At(now);
    if (!m_inputQueue.empty() || !m_pendingScreen.empty() || !m_destroyQueue.empty() ||
        !m_tweens.empty() || startPending)
        need.At(now);
    for (const TimedCall& call : m_timedCalls)
        if (!call.cancelled && !call.owner.expired())
            need.At(call.due);
    for (const auto& entry : m_routines) {
        if (entry->stopped || !entry->handle || entry->handle.promise().done || entry->owner.expired())
            continue;
        const Routine::Promise* leaf = entry->handle.promise().leaf;
        switch (leaf->wait) {
        case Routine::Wait::Seconds:
            need.At(leaf->resumeAt);
            break;
        case Routine::Wait::Until:
            need.At(now + kUntilPollSeconds);
            break;
        case Routine::Wait::EndOfAnyFrame:
            break;
        default:
            need.At(now);
            break;
        }
    }
    for (const auto* hooks : { &m_pumps, &m_fixedHooks })
        for (const Hook& hook : *hooks) {
            if (!hook.fn)
                continue;
            if (hook.need)
                hook.need(need);
            else
                need.At(now);
        }
    return need;
}

} // namespace velquin::platform
