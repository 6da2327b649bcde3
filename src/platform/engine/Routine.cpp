/*
 * Passes control along a chain of nested routines and records what a suspended routine waits for.
 * Awaiting a routine starts it at once and makes it the root's leaf; when it ends, the leaf moves
 * back to its parent, which then resumes. A plain wait only fills in fields of the promise,
 * stamped with the engine's current time or counter.
 */
#include "platform/engine/Routine.h"

#include "platform/engine/Engine.h"

namespace velquin::platform {

std::coroutine_handle<> Routine::Promise::FinalAwaiter::await_suspend(std::coroutine_handle<Promise> self) noexcept
{
    Promise& promise = self.promise();
    promise.done = true;
    // No parent means an outermost routine, or a nested one that ended inside the first resume()
    // in Routine::await_suspend; both return to whoever resumed them.
    if (!promise.parent)
        return std::noop_coroutine();
    // A nested routine that ends hands control straight back to the routine awaiting it.
    Promise& parent = promise.parent.promise();
    promise.root->leaf = &parent;
    parent.wait = Wait::None;
    return promise.parent;
}

void Routine::Promise::WaitUntil(std::function<bool()> ready)
{
    wait = Wait::Until;
    until = std::move(ready);
}

Routine& Routine::operator=(Routine&& other) noexcept
{
    if (this != &other) {
        if (m_handle)
            m_handle.destroy();
        m_handle = std::exchange(other.m_handle, {});
    }
    return *this;
}

Routine::~Routine()
{
    if (m_handle)
        m_handle.destroy();
}

bool Routine::await_suspend(Handle parent)
{
    Promise& child = m_handle.promise();
    Promise& parentPromise = parent.promise();
    child.root = parentPromise.root;
    child.root->leaf = &child;
    m_handle.resume(); // runs up to its first wait; deeper nests move the leaf further in
    if (child.done) {
        child.root->leaf = &parentPromise;
        return false; // ended at once: the parent goes on without waiting
    }
    // Set only after resume(): a child that ends during it finds no parent, so it cannot resume a
    // parent that is still suspending.
    child.parent = parent;
    parentPromise.wait = Wait::Nested;
    return true;
}

void detail::WaitAwaiter::await_suspend(Routine::Handle handle)
{
    Routine::Promise& promise = handle.promise();
    Engine& engine = Engine::Get();
    promise.wait = wait;
    switch (wait) {
    case Routine::Wait::Seconds:
        promise.resumeAt = engine.Time() + seconds;
        break;
    case Routine::Wait::NextFrame:
        promise.waitFrame = engine.FrameCount();
        break;
    case Routine::Wait::FixedStep:
        promise.waitFrame = engine.FixedStepCount();
        break;
    case Routine::Wait::Until:
        promise.until = std::move(until);
        break;
    default:
        break;
    }
}

} // namespace velquin::platform
