/*
 * Keeps trying to reach one address: each Step starts an attempt or looks at the one under way,
 * and hands the open socket over by move, so ownership leaves the connector. The next-attempt time
 * paces the tries, and a flag keeps repeated refusals down to one note.
 */
#include "RetryingConnector.h"

#include <poll.h>

namespace velquin::glasssim {

namespace {
constexpr auto kRetryPeriod = std::chrono::milliseconds(250);
}

void RetryingConnector::RetryLater() { m_nextAttempt = std::chrono::steady_clock::now() + kRetryPeriod; }

void RetryingConnector::NoteRefusal(const std::string& error, std::vector<LinkEvent>& events)
{
    if (m_reportedRefusal)
        return;
    m_reportedRefusal = true;
    events.push_back({ LinkEvent::Kind::Note, error + " (retrying)" });
}

platform::StreamSocket RetryingConnector::Step(std::vector<LinkEvent>& events)
{
    const auto now = std::chrono::steady_clock::now();
    if (m_attempt.IsClosed() && now >= m_nextAttempt) {
        // The period counts from the start of a try, so one refused after more than 250 ms is
        // followed by another on the next Step.
        m_nextAttempt = now + kRetryPeriod;
        std::string error;
        m_attempt = platform::StreamSocket::ConnectTo(m_address, &error);
        if (m_attempt.IsClosed())
            NoteRefusal(error, events);
    }
    if (m_attempt.IsConnecting()) {
        std::string error;
        if (m_attempt.PollConnect(&error) == platform::StreamSocket::State::Closed)
            NoteRefusal(error, events);
    }
    if (!m_attempt.IsOpen())
        return {};
    m_reportedRefusal = false;
    return std::move(m_attempt);
}

void WaitOn(int fd, short events, int timeoutMs)
{
    pollfd waiting { fd, events, 0 };
    if (waiting.fd >= 0)
        ::poll(&waiting, 1, timeoutMs);
    else
        ::poll(nullptr, 0, timeoutMs);
}

} // namespace velquin::glasssim
