/*
 * Passes each trace to the sink and keeps the newest ones under absolute indices, which do not
 * shift when old traces are dropped.
 */
#include "host/TeeLog.h"

namespace velquin::host {

void TeeLog::Write(std::string_view text)
{
    m_sink.Write(text);
    m_lines.emplace_back(text);
    if (m_lines.size() > kKeptLines) {
        m_lines.pop_front();
        ++m_dropped;
    }
}

bool TeeLog::FindFrom(std::string_view part, std::size_t& cursor) const
{
    // A cursor pointing at a dropped trace moves up to the oldest kept.
    std::size_t i = cursor < m_dropped ? m_dropped : cursor;
    for (; i < m_dropped + m_lines.size(); ++i)
        if (m_lines[i - m_dropped].find(part) != std::string::npos) {
            cursor = i + 1;
            return true;
        }
    return false;
}

} // namespace velquin::host
