// The owner of one registration in a process-wide slot outside a screen's own tree (a listener of
// the link, a whole-line action, a sink or a hook): its destructor removes the registration, so
// the registered callback may capture `this` of the object that holds the subscription. The one
// lifetime rule for such registrations; engine callbacks use HookHandle, which also knows the
// engine they belong to.
//
// Move-only. The registry hands out the removal; it must be safe to run after the registry was
// emptied or filled again (registries check an id, so a stale removal does nothing). Main thread
// only.
#pragma once

#include <functional>
#include <utility>

namespace velquin::platform {

class [[nodiscard]] Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> remove) : m_remove(std::move(remove)) { }
    ~Subscription() { Cancel(); }
    Subscription(Subscription&& other) noexcept : m_remove(std::exchange(other.m_remove, nullptr)) { }
    Subscription& operator=(Subscription&& other) noexcept
    {
        if (this != &other) {
            Cancel();
            m_remove = std::exchange(other.m_remove, nullptr);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;

    /// True until it was cancelled (or moved from).
    bool Active() const { return static_cast<bool>(m_remove); }
    /// Removes the registration now; a no-op the second time.
    void Cancel()
    {
        if (auto remove = std::exchange(m_remove, nullptr))
            remove();
    }

private:
    std::function<void()> m_remove;
};

} // namespace velquin::platform
