// One process-wide slot that a higher layer fills with a callback, the latest registration
// winning, and whose registration is owned: Register returns a Subscription that empties the slot
// when it goes, unless a later registration or a reset took its place. The lower layer calls
// what is registered without knowing who registered it (the text store's lookup, the game's
// listener of the link, the host's text measure).
//
// Declare one as a namespace-scope static beside the state it belongs to and call Reset from that
// state's StaticReset; ids keep counting across resets, so a subscription from before one
// removes nothing. Main thread only. Not a list: one callback at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "platform/engine/Subscription.h"

namespace velquin::platform {

template <class Signature>
class RegistrationSlot {
public:
    using Callback = std::function<Signature>;

    /// Puts `callback` in the slot in place of any earlier one, until the subscription goes.
    Subscription Register(Callback callback)
    {
        m_callback = std::move(callback);
        const std::uint64_t id = m_id = ++m_nextId;
        return Subscription([this, id] {
            if (id == m_id)
                Reset();
        });
    }
    /// Empties the slot.
    void Reset()
    {
        m_callback = nullptr;
        m_id = 0;
    }
    explicit operator bool() const { return static_cast<bool>(m_callback); }
    /// What is registered (empty when nothing is). Call a copy where the callback may register
    /// another or end its own registration while it runs.
    const Callback& Get() const { return m_callback; }

private:
    Callback m_callback;
    std::uint64_t m_id { 0 };
    std::uint64_t m_nextId { 0 };
};

} // namespace velquin::platform
