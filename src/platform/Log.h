// The debug log: the one sink of every trace, warning and exception report of the system.
// One Write per trace, with the text exactly as the caller built it (traces begin with "\n").
// Not a formatter and not a level filter: the foundation's trace functions decide what to write.
#pragma once

#include <cstddef>
#include <fstream>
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
};

/// The host's log: standard error, and a file when one is named (--log).
class StderrLog final : public Log {
public:
    explicit StderrLog(const std::string& filePath = {});
    void Write(std::string_view text) override;

private:
    std::ofstream m_file;
    bool m_toStderr { true };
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
