/*
 * Holds the process's one log and the two kinds of log it can be. StderrLog gathers traces in a
 * fixed buffer: Write appends, and Flush sends the bytes to standard error and the optional file.
 * The signal handler reaches the same buffer through g_crashView, which the constructor fills and
 * the destructor clears. MemoryLog keeps the traces as strings and answers searches over them.
 */
#include "platform/app/Log.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace velquin::platform {

namespace {
// A function-local static, so the log exists on first use, even from another file's static
// initialiser.
std::unique_ptr<Log>& LogSlot()
{
    static std::unique_ptr<Log> s_log = std::make_unique<StderrLog>();
    return s_log;
}
} // namespace

namespace {

void WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        // write may take fewer bytes than asked, so the loop moves on by what was taken and tries
        // the rest.
        const ::ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return; // a log that cannot be written is not worth stopping the app for
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

// What a crash signal flushes: the live StderrLog's buffer. Only plain memory and write(2),
// so the handler stays async-signal-safe.
struct CrashView {
    const char* buffer { nullptr };
    // Points at the log's own counter, so the handler sees how much is buffered at the moment of
    // the signal.
    const std::size_t* used { nullptr };
    int fileFd { -1 };
    bool toStderr { false };
};
CrashView g_crashView;
std::atomic<bool> g_handlersInstalled { false };

void FlushOnCrash(int signal)
{
    const CrashView view = g_crashView;
    if (view.buffer && view.used) {
        if (view.toStderr)
            WriteAll(STDERR_FILENO, view.buffer, *view.used);
        if (view.fileFd >= 0)
            WriteAll(view.fileFd, view.buffer, *view.used);
    }
    // With the default action back, raising the signal again ends the process the way it would
    // have ended without this handler.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void InstallCrashFlush()
{
    // The handlers go in once per process; a later StderrLog just points g_crashView at itself.
    if (g_handlersInstalled.exchange(true))
        return;
    for (int s : { SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGTERM, SIGINT }) {
        struct sigaction action { };
        // Keep a handler that someone else (a sanitizer, a debugger) installed first.
        if (::sigaction(s, nullptr, &action) == 0 && action.sa_handler != SIG_DFL)
            continue;
        action = {};
        action.sa_handler = FlushOnCrash;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND;
        ::sigaction(s, &action, nullptr);
    }
}

} // namespace

StderrLog::StderrLog(const std::string& filePath) : m_buffer(std::make_unique<char[]>(kBufferBytes))
{
    if (!filePath.empty())
        m_fileFd = ::open(filePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    g_crashView = { m_buffer.get(), &m_used, m_fileFd, m_toStderr };
    InstallCrashFlush();
}

StderrLog::~StderrLog()
{
    Flush();
    // When SetLog swaps logs, the new one is built before the old one is destroyed, so the view
    // may already belong to the new log and must then be left alone.
    if (g_crashView.buffer == m_buffer.get())
        g_crashView = {};
    if (m_fileFd >= 0)
        ::close(m_fileFd);
}

void StderrLog::Write(std::string_view text)
{
    Append(text);
    Append("\n");
    // A program without a frame loop to flush it still shows its traces promptly.
    const auto now = std::chrono::steady_clock::now();
    if (now - m_lastFlush >= kMaxHoldTime)
        Flush();
}

void StderrLog::Append(std::string_view bytes)
{
    // Flushing first also keeps the order when an oversized trace goes out directly below. With
    // 65000 bytes held, 600 more would make 65600, over the 65536 that fit.
    if (m_used + bytes.size() > kBufferBytes)
        Flush();
    if (bytes.size() > kBufferBytes) {
        // A trace larger than the whole buffer goes out on its own.
        if (m_toStderr)
            WriteAll(STDERR_FILENO, bytes.data(), bytes.size());
        if (m_fileFd >= 0)
            WriteAll(m_fileFd, bytes.data(), bytes.size());
        return;
    }
    std::memcpy(m_buffer.get() + m_used, bytes.data(), bytes.size());
    m_used += bytes.size();
}

void StderrLog::Flush()
{
    if (m_used == 0)
        return;
    if (m_toStderr)
        WriteAll(STDERR_FILENO, m_buffer.get(), m_used);
    if (m_fileFd >= 0)
        WriteAll(m_fileFd, m_buffer.get(), m_used);
    // Cleared after the writes, so a signal during them may repeat text but does not drop it.
    m_used = 0;
    m_lastFlush = std::chrono::steady_clock::now();
}

bool MemoryLog::Contains(std::string_view part) const { return Count(part) > 0; }

// Counts traces, not occurrences: a trace that holds the part twice adds one.
std::size_t MemoryLog::Count(std::string_view part) const
{
    std::size_t n = 0;
    for (const auto& line : m_lines)
        if (line.find(part) != std::string::npos)
            ++n;
    return n;
}

std::string MemoryLog::Joined() const
{
    std::string all;
    for (const auto& line : m_lines) {
        all += line;
        all += '\n';
    }
    return all;
}

Log& GetLog() { return *LogSlot(); }

void SetLog(std::unique_ptr<Log> log)
{
    // A null log is ignored, because GetLog dereferences the slot without a check.
    if (log)
        LogSlot() = std::move(log);
}

} // namespace velquin::platform
