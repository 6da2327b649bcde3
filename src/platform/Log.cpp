/*
 * Holds the one process-wide log behind GetLog and SetLog, and writes traces either to standard
 * error and an optional file or into memory for tests to search.
 */
#include "platform/Log.h"

#include <cstdio>

namespace velquin::platform {

namespace {
std::unique_ptr<Log>& LogSlot()
{
    static std::unique_ptr<Log> s_log = std::make_unique<StderrLog>();
    return s_log;
}
} // namespace

StderrLog::StderrLog(const std::string& filePath)
{
    if (!filePath.empty())
        m_file.open(filePath, std::ios::out | std::ios::trunc);
}

void StderrLog::Write(std::string_view text)
{
    if (m_toStderr) {
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fputc('\n', stderr);
    }
    if (m_file.is_open()) {
        m_file << text << '\n';
        m_file.flush();
    }
}

bool MemoryLog::Contains(std::string_view part) const { return Count(part) > 0; }

// Counts traces, not occurrences: a trace that holds `part` twice adds one.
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
    // Null is ignored, so GetLog still has an object to return. Replacing destroys the former log,
    // so references to it must not be kept.
    if (log)
        LogSlot() = std::move(log);
}

} // namespace velquin::platform
