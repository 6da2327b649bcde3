// Deferred routines: C++20 coroutines that a component starts and the engine resumes between
// frames. A routine awaits one of the waits below, another routine (which runs nested and
// resumes its parent the moment it ends) or any awaitable built on Routine::Promise::WaitUntil
// (the HTTP client's requests are one). A stopped routine never resumes; destroying the owner
// stops its routines.
//
// Rule: a co_await operand builds no lambda and no brace-built struct. GCC 12 destroys such a
// temporary twice when the routine resumes, so its captures (a smart pointer, a Ref, a
// std::function) are freed while still in use. Name it in a local first and pass the local:
//
//   auto finished = [state] { return state->finished; };
//   co_await platform::Until(finished);
//
//   platform::Routine Blink(Image& image) {
//       co_await platform::Seconds(0.5);
//       image.color.a = 0;
//   }
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace velquin::platform {

class Routine {
public:
    enum class Wait { None,
                      Seconds,
                      NextFrame,
                      EndOfFrame,
                      EndOfAnyFrame,
                      FixedStep,
                      Until,
                      Nested };

    struct Promise {
        Wait wait { Wait::None };
        double resumeAt { 0 };         ///< Seconds: engine time at which it is due
        std::uint64_t waitFrame { 0 }; ///< NextFrame/FixedStep: frame or step counter when it began
        std::function<bool()> until;   ///< Until: resumes once this returns true
        Promise* root { this };        ///< outermost routine of a nested chain
        Promise* leaf { this };        ///< on the root: the innermost routine now waiting
        std::coroutine_handle<Promise> parent {};
        bool done { false };

        Routine get_return_object() { return Routine(std::coroutine_handle<Promise>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<Promise> self) noexcept;
            void await_resume() noexcept { }
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() { }
        void unhandled_exception() { std::terminate(); }

        /// For custom awaitables: suspend until `ready` returns true, checked in the routine phase.
        void WaitUntil(std::function<bool()> ready);
    };
    using promise_type = Promise;
    using Handle = std::coroutine_handle<Promise>;

    Routine() = default;
    explicit Routine(Handle handle) : m_handle(handle) { }
    Routine(Routine&& other) noexcept : m_handle(std::exchange(other.m_handle, {})) { }
    Routine& operator=(Routine&& other) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    bool Valid() const { return static_cast<bool>(m_handle); }
    bool Done() const { return !m_handle || m_handle.promise().done; }
    /// Gives the coroutine to the engine's scheduler.
    Handle Release() { return std::exchange(m_handle, {}); }

    // Awaiting a routine runs it nested: it starts at once and the parent resumes when it ends.
    bool await_ready() const noexcept { return Done(); }
    bool await_suspend(Handle parent);
    void await_resume() const noexcept { }

private:
    Handle m_handle {};
};

namespace detail {
struct WaitAwaiter {
    Routine::Wait wait;
    double seconds { 0 };
    std::function<bool()> until {};
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle handle);
    void await_resume() const noexcept { }
};
} // namespace detail

/// Resumes in the routine phase of the first frame whose time is at or after now + `seconds`.
inline detail::WaitAwaiter Seconds(double seconds) { return { Routine::Wait::Seconds, seconds }; }
/// Resumes in the routine phase of the next frame.
inline detail::WaitAwaiter NextFrame() { return { Routine::Wait::NextFrame }; }
/// Resumes in the end-of-frame phase of this frame (of the next one when awaited after it).
inline detail::WaitAwaiter EndOfFrame() { return { Routine::Wait::EndOfFrame }; }
/// Resumes in the end-of-frame phase of the next frame that runs for another reason: it asks the
/// host for no frame of its own, for work that only follows what other code changed.
inline detail::WaitAwaiter EndOfAnyFrame() { return { Routine::Wait::EndOfAnyFrame }; }
/// Resumes after the next fixed physics step.
inline detail::WaitAwaiter FixedStep() { return { Routine::Wait::FixedStep }; }
/// Resumes in the first routine phase in which `predicate` returns true (checked once a frame).
inline detail::WaitAwaiter Until(std::function<bool()> predicate)
{
    return { Routine::Wait::Until, 0, std::move(predicate) };
}

} // namespace velquin::platform
