// The owner of one engine callback (a pump or a fixed-step hook). Its destructor removes the
// callback, so a callback may capture `this` of the object that holds the handle. It carries the
// generation of the engine it was registered with: after Engine::Reset it is a safe no-op, and
// Active() tells its owner to register again with the new engine.
//
// Move-only; one handle, one callback. The callback must not destroy the owner of its own
// handle. Not thread-safe (the main thread only).
#pragma once

#include <cstdint>

namespace velquin::platform {

class Engine;

class HookHandle {
public:
    HookHandle() = default;
    ~HookHandle() { Remove(); }
    HookHandle(HookHandle&& other) noexcept;
    HookHandle& operator=(HookHandle&& other) noexcept;
    HookHandle(const HookHandle&) = delete;
    HookHandle& operator=(const HookHandle&) = delete;

    /// True while the callback is registered with the process's current engine.
    bool Active() const;
    /// Removes the callback now (a no-op when it is already gone or its engine was replaced).
    void Remove();

private:
    friend class Engine;
    HookHandle(std::uint64_t generation, int id) : m_generation(generation), m_id(id) { }

    std::uint64_t m_generation { 0 };
    int m_id { 0 };
};

} // namespace velquin::platform
