// The engine's timed calls by name and its routines: scheduling, the due phases, stopping.
#include <algorithm>

#include "platform/engine/Engine.h"
#include "platform/engine/EngineRecords.h"

namespace velquin::platform {

void Engine::RunTimedCalls()
{
    const std::uint64_t phaseSequence = m_sequence;
    // The due calls are gathered before any of them runs, so one added with zero delay by a
    // running call waits for the next pass.
    m_dueScratch.clear();
    for (std::size_t i = 0; i < m_timedCalls.size(); ++i) {
        const TimedCall& call = m_timedCalls[i];
        if (!call.cancelled && call.sequence <= phaseSequence && call.due <= m_time)
            m_dueScratch.push_back(i);
    }
    // Earliest due time first; the stable sort keeps calls with equal times in the order they were
    // added.
    std::stable_sort(m_dueScratch.begin(), m_dueScratch.end(), [this](std::size_t a, std::size_t b) {
        return m_timedCalls[a].due < m_timedCalls[b].due;
    });
    for (std::size_t index : m_dueScratch) {
        // Calls scheduled now are appended; indices stay valid, references may not.
        if (m_timedCalls[index].cancelled)
            continue;
        // Holding the owner here also keeps the component alive while its function runs.
        auto owner = m_timedCalls[index].owner.lock();
        if (!owner || owner->m_destroyed) {
            m_timedCalls[index].cancelled = true;
            continue;
        }
        std::function<void()> fn;
        // The record is settled before the function runs. A repeating call counts on from its due
        // time and not from now, so it does not drift: due 1.0 with period 0.5, run at 1.2, is
        // next due at 1.5. It runs at most once a pass, even when several periods behind. Its
        // function is copied, since the stored one may move when the vector grows.
        if (m_timedCalls[index].period < 0) {
            m_timedCalls[index].cancelled = true;
            fn = std::move(m_timedCalls[index].fn);
        } else {
            m_timedCalls[index].due += std::max(m_timedCalls[index].period, 0.0);
            fn = m_timedCalls[index].fn;
        }
        fn();
    }
    // Removal waits until here because m_dueScratch holds indices, which an earlier erase would
    // shift.
    std::erase_if(m_timedCalls, [](const TimedCall& call) { return call.cancelled || call.owner.expired(); });
}

void Engine::ResumeRoutines(Routine::Wait phase)
{
    // Routines started by a resumed one are appended and not visited in this pass. The entries are
    // held by pointer, so `entry` stays valid when the vector grows.
    const std::size_t count = m_routines.size();
    for (std::size_t i = 0; i < count; ++i) {
        RoutineEntry* entry = m_routines[i].get();
        if (entry->stopped || !entry->handle || entry->handle.promise().done)
            continue;
        auto owner = entry->owner.lock();
        if (!owner || owner->m_destroyed) {
            entry->stopped = true;
            continue;
        }
        // The leaf is the promise whose wait counts and whose coroutine is resumed; it need not be
        // the entry's own.
        Routine::Promise* leaf = entry->handle.promise().leaf;
        bool due = false;
        switch (leaf->wait) {
        case Routine::Wait::FixedStep:
            due = phase == Routine::Wait::FixedStep && m_fixedStepCount > leaf->waitFrame;
            break;
        case Routine::Wait::EndOfFrame:
        case Routine::Wait::EndOfAnyFrame:
            due = phase == Routine::Wait::EndOfFrame;
            break;
        case Routine::Wait::Seconds:
            due = phase == Routine::Wait::Seconds && m_time >= leaf->resumeAt;
            break;
        // Next-frame and condition waits are served in the Seconds phase too. A wait begun in
        // frame 7 is due once the count reaches 8, never within its own frame.
        case Routine::Wait::NextFrame:
            due = phase == Routine::Wait::Seconds && m_frameCount > leaf->waitFrame;
            break;
        case Routine::Wait::Until:
            // An empty condition counts as met.
            due = phase == Routine::Wait::Seconds && (!leaf->until || leaf->until());
            break;
        default:
            break;
        }
        if (!due)
            continue;
        // Cleared before resuming, because the routine sets its next wait while it runs and
        // clearing afterwards would wipe that out.
        leaf->wait = Routine::Wait::None;
        leaf->until = nullptr;
        Routine::Handle::from_promise(*leaf).resume();
    }
}

// Erasing an entry destroys its coroutine frame, so this must not run while a routine is
// executing.
void Engine::CollectRoutines()
{
    std::erase_if(m_routines, [](const std::unique_ptr<RoutineEntry>& entry) {
        return entry->stopped || !entry->handle || entry->handle.promise().done || entry->owner.expired();
    });
}

void Engine::AddTimedCall(Badge<Component>, Component& owner, const std::string& name, double delay, double period,
                          std::function<void()> fn)
{
    if (owner.m_destroyed)
        return;
    TimedCall call;
    call.owner = owner.weak_from_this();
    call.ownerKey = &owner;
    call.name = name;
    // A negative delay counts as zero, which makes the call due at the next pass.
    call.due = m_time + std::max(delay, 0.0);
    call.period = period;
    call.fn = std::move(fn);
    call.sequence = ++m_sequence;
    m_timedCalls.push_back(std::move(call));
}

// Calls are only marked, because this may be reached from a function that RunTimedCalls is
// running. A null name cancels all calls of the owner.
void Engine::CancelTimedCalls(Badge<Component>, const Component& owner, const std::string* name)
{
    for (auto& call : m_timedCalls)
        if (call.ownerKey == &owner && (!name || call.name == *name))
            call.cancelled = true;
}

bool Engine::HasTimedCall(Badge<Component>, const Component& owner, const std::string& name) const
{
    return std::any_of(m_timedCalls.begin(), m_timedCalls.end(), [&](const TimedCall& call) {
        return !call.cancelled && call.ownerKey == &owner && call.name == name && !call.owner.expired();
    });
}

void Engine::AddRoutine(Badge<Component>, Component& owner, const std::string& name, Routine::Handle handle)
{
    auto entry = std::make_unique<RoutineEntry>();
    entry->owner = owner.weak_from_this();
    entry->ownerKey = &owner;
    entry->name = name;
    entry->handle = handle;
    RoutineEntry* raw = entry.get();
    // Stored before its first run, so a routine that stops itself by name at once finds its own
    // entry.
    m_routines.push_back(std::move(entry));
    // A routine runs at once up to its first wait.
    raw->handle.resume();
}

// Marks only: a routine may stop itself, and its frame has to outlive that call. CollectRoutines
// frees it later.
void Engine::StopRoutines(Badge<Component>, const Component& owner, const std::string* name)
{
    for (auto& entry : m_routines)
        if (entry->ownerKey == &owner && (!name || entry->name == *name))
            entry->stopped = true;
}

bool Engine::HasRoutine(Badge<Component>, const Component& owner, const std::string& name) const
{
    return std::any_of(m_routines.begin(), m_routines.end(), [&](const std::unique_ptr<RoutineEntry>& entry) {
        return !entry->stopped && entry->ownerKey == &owner && entry->name == name && entry->handle &&
               !entry->handle.promise().done;
    });
}

} // namespace velquin::platform
