// The debug log: the one sink of every trace, warning and exception report of the system.
// One Write per trace, with the text exactly as the caller built it (traces begin with "\n").
// Not a formatter and not a level filter: the foundation's trace functions decide what to write.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velquin::platform {

class Log {
public:
    virtual ~Log() = default;
    /// Writes one trace, unchanged.
    virtual void Write(std::string_view text) = 0;
    /// Hands what was written to its destination; a no-op for logs that keep nothing back.
    virtual void Flush() { }
};

/// The host's log: standard error, and a file when one is named (--log).
/// Traces gather in a fixed buffer that goes out in one write per sink when the buffer fills,
/// when the host calls Flush (once a frame) and when the log is destroyed. A crash signal
/// (SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL) or SIGTERM/SIGINT flushes it too, so a crash loses
/// nothing that a flush per line would have kept; only SIGKILL or a power cut loses what was
/// held back: the traces of the current frame, never more than kMaxHoldTime of them.
/// One thread only, as everything else that logs.
class StderrLog final : public Log {
public:
    static constexpr std::size_t kBufferBytes = 64 * 1024;
    static constexpr std::chrono::milliseconds kMaxHoldTime { 50 };

    explicit StderrLog(const std::string& filePath = {});
    ~StderrLog() override;
    StderrLog(const StderrLog&) = delete;
    StderrLog& operator=(const StderrLog&) = delete;

    void Write(std::string_view text) override;
    void Flush() override;

private:
    void Append(std::string_view bytes);

    int m_fileFd { -1 };
    bool m_toStderr { true };
    std::size_t m_used { 0 };
    std::unique_ptr<char[]> m_buffer;
    std::chrono::steady_clock::time_point m_lastFlush { std::chrono::steady_clock::now() };
};

/// The test log: keeps every trace in memory, in order.
class MemoryLog final : public Log {
public:
    void Write(std::string_view text) override { m_lines.emplace_back(text); }
    const std::vector<std::string>& Lines() const { return m_lines; }
    /// True when some trace contains `part`.
    bool Contains(std::string_view part) const;
    /// How many traces contain `part`.
    std::size_t Count(std::string_view part) const;
    /// Every trace joined, for failure messages.
    std::string Joined() const;
    void Clear() { m_lines.clear(); }

private:
    std::vector<std::string> m_lines;
};

/// The process's log; a StderrLog until SetLog replaces it.
Log& GetLog();
void SetLog(std::unique_ptr<Log> log);

} // namespace velquin::platform
