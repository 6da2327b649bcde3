// The host's log: writes every trace to standard error (and the --log file) and keeps a copy of
// recent traces in memory, so that a UI script can wait for a line to appear. Not a formatter.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

#include "platform/app/Log.h"

namespace velquin::host {

class TeeLog final : public platform::Log {
public:
    /// Keeps at most this many traces; older ones are dropped.
    static constexpr std::size_t kKeptLines = 20000;

    explicit TeeLog(const std::string& filePath = {}) : m_sink(filePath) { }
    void Write(std::string_view text) override;
    void Flush() override { m_sink.Flush(); }

    /// Searches the kept traces from the absolute index `cursor` for one containing `part`;
    /// on a match moves `cursor` past it and returns true.
    bool FindFrom(std::string_view part, std::size_t& cursor) const;

private:
    platform::StderrLog m_sink;
    std::deque<std::string> m_lines;
    std::size_t m_dropped { 0 };
};

} // namespace velquin::host
