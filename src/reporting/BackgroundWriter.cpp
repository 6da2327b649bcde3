#include "reporting/BackgroundWriter.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/engine/StaticReset.h"
#include "reporting/DurableFile.h"

namespace velquin {

namespace {

struct Task {
    std::function<bool(std::error_code&)> work;
    std::shared_ptr<BackgroundWriter::State> state;
};

/// I/O threads, started with the first job and joined when the process ends.
class Worker {
public:
    explicit Worker(int threads) : m_threads(static_cast<std::size_t>(threads)) { }
    ~Worker()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        for (auto& thread : m_pool)
            thread.join();
    }

    void Push(Task task)
    {
        {
            std::lock_guard lock(m_mutex);
            m_tasks.push_back(std::move(task));
            if (m_pool.size() < m_threads)
                m_pool.emplace_back([this] { Run(); });
        }
        m_wake.notify_one();
    }

    void Drain()
    {
        std::unique_lock lock(m_mutex);
        m_idle.wait(lock, [this] { return m_tasks.empty() && m_busy == 0; });
    }

private:
    void Run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
            if (m_tasks.empty())
                return; // stopping, and nothing is left to do
            Task task = std::move(m_tasks.front());
            m_tasks.pop_front();
            ++m_busy;
            lock.unlock();
            task.state->ok = task.work(task.state->error);
            task.state->done.store(true, std::memory_order_release);
            lock.lock();
            --m_busy;
            if (m_tasks.empty() && m_busy == 0)
                m_idle.notify_all();
        }
    }

    const std::size_t m_threads;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Task> m_tasks;
    int m_busy { 0 };
    bool m_stopping { false };
    std::vector<std::thread> m_pool;
};

/// Appends, one after another in the order given.
Worker& TheWriter()
{
    static Worker s_writer(1);
    return s_writer;
}

/// Removals, several at once: most of an unlink's cost (freeing the file's blocks) is spent
/// outside the folder's lock, so removals in parallel keep up with a fast resend.
Worker& TheRemover()
{
    static Worker s_remover(4);
    return s_remover;
}

// A test starts with no write of the last one still landing in its folder.
const platform::StaticReset s_reset([] { BackgroundWriter::Drain(); });

} // namespace

namespace {
BackgroundWriter::Job QueueOn(Worker& worker, std::function<bool(std::error_code&)> work)
{
    auto state = std::make_shared<BackgroundWriter::State>();
    worker.Push(Task { std::move(work), state });
    return BackgroundWriter::Job(std::move(state));
}
} // namespace

BackgroundWriter::Job BackgroundWriter::Append(std::filesystem::path file, std::string text)
{
    return QueueOn(TheWriter(), [file = std::move(file), text = std::move(text)](std::error_code& error) {
        return DurableFile::AppendWhole(file, text, error);
    });
}

BackgroundWriter::Job BackgroundWriter::Remove(std::filesystem::path file)
{
    return QueueOn(TheRemover(), [file = std::move(file)](std::error_code& error) {
        std::filesystem::remove(file, error);
        return !std::filesystem::exists(file, error) && !error;
    });
}

void BackgroundWriter::Drain()
{
    TheWriter().Drain();
    TheRemover().Drain();
}

} // namespace velquin
