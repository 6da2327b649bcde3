/*
 * Moves a hook's generation and id between handles, leaving zeros behind, so that the source's
 * later Remove returns early and cannot end the callback.
 */
#include "platform/engine/HookHandle.h"

#include <utility>

#include "platform/engine/Engine.h"

namespace velquin::platform {

HookHandle::HookHandle(HookHandle&& other) noexcept
    : m_generation(std::exchange(other.m_generation, 0)), m_id(std::exchange(other.m_id, 0))
{
}

HookHandle& HookHandle::operator=(HookHandle&& other) noexcept
{
    if (this != &other) {
        // The hook held so far goes first; overwriting its id would leave it registered without an
        // owner.
        Remove();
        m_generation = std::exchange(other.m_generation, 0);
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

bool HookHandle::Active() const
{
    Engine* engine = Engine::Live(m_generation);
    return engine && engine->HasHook(m_id);
}

void HookHandle::Remove()
{
    if (m_id == 0)
        return;
    if (Engine* engine = Engine::Live(m_generation))
        engine->RemoveHook(m_id);
    m_generation = 0;
    m_id = 0;
}

} // namespace velquin::platform
