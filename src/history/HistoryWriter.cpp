/*
 * Callers push jobs onto one queue under a mutex, and a single thread takes them off in order,
 * opens the store each job names and keeps it open for the next. Warnings travel back through a
 * list under the same mutex, and the caller's thread logs them. Drain() waits for an empty queue
 * and a finished job; Close() first queues an empty job, so the store closes behind all the work
 * queued before it.
 */
#include "history/HistoryWriter.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "foundation/Shared.h"
#include "history/HistoryStore.h"
#include "platform/engine/StaticReset.h"

namespace velquin {

namespace fs = std::filesystem;

namespace {

struct Job {
    fs::path file;
    std::function<void(HistoryStore&)> work; ///< empty: close the store
};

/// One thread, started with the first job and joined, once every job ended, when the process ends.
class Worker {
public:
    ~Worker()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

    void Push(Job job)
    {
        {
            std::lock_guard lock(m_mutex);
            m_jobs.push_back(std::move(job));
            // The thread starts under the lock, so two first callers cannot both start it; Run()
            // then waits for the lock until this scope ends.
            if (!m_thread.joinable())
                m_thread = std::thread([this] { Run(); });
        }
        m_wake.notify_one();
    }

    void Drain()
    {
        std::unique_lock lock(m_mutex);
        // A running job is already off the queue, so an empty queue alone does not mean idle. A
        // job must not call this: it would wait for itself.
        m_idle.wait(lock, [this] { return m_jobs.empty() && !m_busy; });
    }

    std::vector<std::string> TakeWarnings()
    {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_warnings, {});
    }

private:
    void Run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            if (m_jobs.empty())
                break; // stopping, and nothing is left to do
            Job job = std::move(m_jobs.front());
            m_jobs.pop_front();
            m_busy = true;
            // Unlocked while the job runs, so that Push() does not wait for the disk.
            lock.unlock();
            std::vector<std::string> warnings = RunJob(job);
            lock.lock();
            // The warnings are stored in the same locked step that clears m_busy, so whoever
            // returns from Drain() finds them in TakeWarnings().
            m_warnings.insert(m_warnings.end(), warnings.begin(), warnings.end());
            m_busy = false;
            if (m_jobs.empty())
                m_idle.notify_all();
        }
        m_store.reset();
    }

    // On the I/O thread only: the store is touched by no other.
    std::vector<std::string> RunJob(Job& job)
    {
        if (!job.work) {
            m_store.reset();
            return {};
        }
        // On a change of file the new store opens before the assignment closes the old one.
        if (!m_store || m_store->File() != job.file)
            m_store = std::make_unique<HistoryStore>(job.file);
        job.work(*m_store);
        return m_store->TakeWarnings();
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Job> m_jobs;
    std::vector<std::string> m_warnings;
    bool m_busy { false };
    bool m_stopping { false };
    std::unique_ptr<HistoryStore> m_store;
    std::thread m_thread;
};

Worker& TheWorker()
{
    static Worker s_worker;
    return s_worker;
}

// A test starts with no write of the last one still landing, and no file of it held open.
const platform::StaticReset s_reset([] {
    TheWorker().Push(Job {});
    TheWorker().Drain();
    TheWorker().TakeWarnings();
});

} // namespace

void HistoryWriter::Queue(fs::path file, std::function<void(HistoryStore&)> work)
{
    TheWorker().Push(Job { std::move(file), std::move(work) });
}

void HistoryWriter::Write(fs::path file, std::function<void(HistoryStore&)> work)
{
    Queue(std::move(file), std::move(work));
}

void HistoryWriter::Drain()
{
    TheWorker().Drain();
    LogWarnings();
}

void HistoryWriter::Close()
{
    TheWorker().Push(Job {});
    Drain();
}

void HistoryWriter::LogWarnings()
{
    for (const std::string& warning : TheWorker().TakeWarnings())
        Shared::Warn(warning);
}

} // namespace velquin
