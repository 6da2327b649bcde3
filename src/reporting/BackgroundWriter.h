// Durable appends to report files, and their removal, on I/O threads, so that no frame waits
// for the disk.
// Appends run one after another in the order given, on one thread; removals run on a few
// threads of their own, in any order. A routine awaits a job and resumes on the main thread in
// the first routine phase after the job ended:
//
//   auto write = BackgroundWriter::Append(path, line);
//   co_await write;
//   if (!write.Ok()) ...
//
// Not a general thread pool: report files only, through DurableFile.
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "platform/engine/Routine.h"

namespace velquin {

class BackgroundWriter {
public:
    /// The result of one job, written by the I/O thread before `done` is set.
    struct State {
        std::atomic<bool> done { false };
        bool ok { false };
        std::error_code error;
    };

    /// Handle of one queued append.
    class Job {
    public:
        explicit Job(std::shared_ptr<State> state) : m_state(std::move(state)) { }
        bool Done() const { return m_state->done.load(std::memory_order_acquire); }
        /// True when every byte reached the disk; meaningful once Done().
        bool Ok() const { return Done() && m_state->ok; }
        std::error_code Error() const { return Done() ? m_state->error : std::error_code(); }

        bool await_ready() const noexcept { return Done(); }
        void await_suspend(platform::Routine::Handle handle) const
        {
            auto state = m_state;
            handle.promise().WaitUntil([state] { return state->done.load(std::memory_order_acquire); });
        }
        void await_resume() const noexcept { }

    private:
        std::shared_ptr<State> m_state;
    };

    /// Queues DurableFile::AppendWhole(file, text).
    static Job Append(std::filesystem::path file, std::string text);
    /// Queues the removal of `file`; Ok() when no file is left at the path. Removals of
    /// several files may end in any order.
    static Job Remove(std::filesystem::path file);
    /// Blocks until every queued job ended (before the app quits or pauses, and between tests).
    static void Drain();
};

} // namespace velquin
