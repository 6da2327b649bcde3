// A handle to an engine-owned object or component that turns empty when its target is
// destroyed, so code that outlives a screen finds its widgets absent instead of dangling.
#pragma once

#include <cassert>
#include <memory>

namespace velquin::platform {

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) { }
    explicit Ref(std::weak_ptr<T> target) : m_target(std::move(target)) { }
    template <class U>
    Ref(const Ref<U>& other) : m_target(other.Weak())
    {
    }

    /// The target, or nullptr once it has been destroyed (or was never set).
    T* Get() const { return m_target.expired() ? nullptr : m_target.lock().get(); }
    explicit operator bool() const { return Get() != nullptr; }
    T* operator->() const
    {
        T* target = Get();
        assert(target && "Ref used after its target was destroyed: test it before use");
        return target;
    }
    T& operator*() const { return *operator->(); }
    const std::weak_ptr<T>& Weak() const { return m_target; }
    bool operator==(const Ref& other) const { return Get() == other.Get(); }

private:
    std::weak_ptr<T> m_target;
};

} // namespace velquin::platform
