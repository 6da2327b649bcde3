#include "reporting/BackgroundWriter.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/StaticReset.h"
#include "reporting/DurableFile.h"

namespace velquin {

namespace {

struct Task {
    std::function<bool(std::error_code&)> work;
    std::shared_ptr<BackgroundWriter::State> state;
};

/// The I/O thread, started with the first job and joined when the process ends.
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

    void Push(Task task)
    {
        {
            std::lock_guard lock(m_mutex);
            m_tasks.push_back(std::move(task));
            if (!m_thread.joinable())
                m_thread = std::thread([this] { Run(); });
        }
        m_wake.notify_all();
    }

    void Drain()
    {
        std::unique_lock lock(m_mutex);
        m_idle.wait(lock, [this] { return m_tasks.empty() && !m_busy; });
    }

private:
    void Run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
            if (m_tasks.empty())
                return; // stopping, and nothing is left to write
            Task task = std::move(m_tasks.front());
            m_tasks.pop_front();
            m_busy = true;
            lock.unlock();
            task.state->ok = task.work(task.state->error);
            task.state->done.store(true, std::memory_order_release);
            lock.lock();
            m_busy = false;
            if (m_tasks.empty())
                m_idle.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Task> m_tasks;
    bool m_busy { false };
    bool m_stopping { false };
    std::thread m_thread;
};

Worker& TheWorker()
{
    static Worker s_worker;
    return s_worker;
}

// A test starts with no write of the last one still landing in its folder.
const platform::StaticReset s_reset([] { BackgroundWriter::Drain(); });

} // namespace

BackgroundWriter::Job BackgroundWriter::Queue(std::function<bool(std::error_code&)> work)
{
    auto state = std::make_shared<State>();
    TheWorker().Push(Task { std::move(work), state });
    return Job(std::move(state));
}

BackgroundWriter::Job BackgroundWriter::Append(std::filesystem::path file, std::string text)
{
    return Queue([file = std::move(file), text = std::move(text)](std::error_code& error) {
        return DurableFile::AppendWhole(file, text, error);
    });
}

BackgroundWriter::Job BackgroundWriter::Remove(std::filesystem::path file)
{
    return Queue([file = std::move(file)](std::error_code& error) {
        std::filesystem::remove(file, error);
        return !std::filesystem::exists(file, error) && !error;
    });
}

void BackgroundWriter::Drain() { TheWorker().Drain(); }

} // namespace velquin
