// The history's I/O thread: every read and write of the history file runs here, one after
// another in the order given, so that no frame waits for the disk. A write is fire-and-forget;
// a read hands its result back to a routine on the main thread, which awaits it:
//
//   auto games = HistoryWriter::Read<std::vector<GameRecord>>(file, [](HistoryStore& s) { return s.Games(id); });
//   co_await games;
//   Show(games.Value());
//
// The thread keeps one HistoryStore open (the file of the last job). Its warnings are collected
// for the main thread, which logs them (LogWarnings). Not a general thread pool.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Routine.h"

namespace velquin {

class HistoryStore;

class HistoryWriter {
public:
    template <class T>
    struct State {
        std::atomic<bool> done { false };
        T value {};
    };

    /// Handle of one queued read.
    template <class T>
    class Pending {
    public:
        explicit Pending(std::shared_ptr<State<T>> state) : m_state(std::move(state)) { }
        bool Done() const { return m_state->done.load(std::memory_order_acquire); }
        /// The result; meaningful once Done().
        const T& Value() const { return m_state->value; }

        bool await_ready() const noexcept { return Done(); }
        void await_suspend(platform::Routine::Handle handle) const
        {
            auto state = m_state;
            handle.promise().WaitUntil([state] { return state->done.load(std::memory_order_acquire); });
        }
        void await_resume() const noexcept { }

    private:
        std::shared_ptr<State<T>> m_state;
    };

    /// Queues `work` on the store of `file`.
    static void Write(std::filesystem::path file, std::function<void(HistoryStore&)> work);

    /// Queues `work` on the store of `file`; its result comes back through the handle.
    template <class T>
    static Pending<T> Read(std::filesystem::path file, std::function<T(HistoryStore&)> work)
    {
        auto state = std::make_shared<State<T>>();
        Queue(std::move(file), [state, work = std::move(work)](HistoryStore& store) {
            state->value = work(store);
            state->done.store(true, std::memory_order_release);
        });
        return Pending<T>(state);
    }

    /// Blocks until every queued job ended, then logs their warnings (before the app quits,
    /// before an export reads the file, and between tests).
    static void Drain();
    /// Drain(), then closes the open store, so that another connection sees a quiet file.
    static void Close();
    /// Logs the warnings the I/O thread collected (main thread).
    static void LogWarnings();

private:
    static void Queue(std::filesystem::path file, std::function<void(HistoryStore&)> work);
};

} // namespace velquin
