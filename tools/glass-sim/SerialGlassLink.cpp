#include "SerialGlassLink.h"

#include <poll.h>

#include "platform/LineFraming.h"

namespace velquin::glasssim {

namespace {
constexpr auto kRetryPeriod = std::chrono::milliseconds(250);
}

SerialGlassLink::SerialGlassLink(Role role, platform::SocketAddress address)
    : m_role(role), m_address(std::move(address))
{
}

bool SerialGlassLink::Open(std::string* error)
{
    m_nextAttempt = {};
    if (m_role == Role::ListenForPhone && !m_listener.IsListening() && !m_listener.Listen(m_address, error))
        return false;
    m_open = true;
    return true;
}

void SerialGlassLink::Close()
{
    m_open = false;
    m_socket.Close();
    m_listener.Close();
}

bool SerialGlassLink::Send(std::string_view line)
{
    if (!m_socket.IsOpen() || !platform::LineFraming::IsSendable(line))
        return false;
    return m_socket.Write(platform::LineFraming::Frame(line));
}

bool SerialGlassLink::SendRaw(std::string_view bytes)
{
    return m_socket.IsOpen() && m_socket.Write(bytes);
}

void SerialGlassLink::TryConnect(std::vector<LinkEvent>& events)
{
    const auto now = std::chrono::steady_clock::now();
    if (m_role == Role::ListenForPhone) {
        if (platform::LineSocket accepted = m_listener.Accept(); accepted.IsOpen()) {
            m_socket = std::move(accepted);
            events.push_back({ LinkEvent::Kind::Connected, "phone connected from " + m_socket.PeerName() });
        }
        return;
    }
    if (m_socket.GetState() == platform::LineSocket::State::Closed && now >= m_nextAttempt) {
        m_nextAttempt = now + kRetryPeriod;
        std::string error;
        m_socket = platform::LineSocket::ConnectTo(m_address, &error);
        if (m_socket.GetState() == platform::LineSocket::State::Closed && !m_reportedRefusal) {
            m_reportedRefusal = true;
            events.push_back({ LinkEvent::Kind::Note, error + " (retrying)" });
        }
    }
    if (m_socket.GetState() == platform::LineSocket::State::Connecting) {
        std::string error;
        const auto state = m_socket.PollConnect(&error);
        if (state == platform::LineSocket::State::Closed && !m_reportedRefusal) {
            m_reportedRefusal = true;
            events.push_back({ LinkEvent::Kind::Note, error + " (retrying)" });
        }
    }
    if (m_socket.IsOpen()) {
        m_reportedRefusal = false;
        events.push_back({ LinkEvent::Kind::Connected, "connected to " + m_address.ToString() });
    }
}

void SerialGlassLink::Drop(std::vector<LinkEvent>& events, std::string why)
{
    m_socket.Close();
    m_nextAttempt = std::chrono::steady_clock::now() + kRetryPeriod;
    events.push_back({ LinkEvent::Kind::Disconnected, std::move(why) });
}

void SerialGlassLink::Poll(int timeoutMs, std::vector<LinkEvent>& events)
{
    if (!m_open)
        return;
    if (!m_socket.IsOpen()) {
        TryConnect(events);
        if (!m_socket.IsOpen()) {
            pollfd waiting { m_role == Role::ListenForPhone ? m_listener.Fd() : m_socket.Fd(),
                             static_cast<short>(m_role == Role::ListenForPhone ? POLLIN : POLLOUT), 0 };
            if (waiting.fd >= 0)
                ::poll(&waiting, 1, timeoutMs);
            else
                ::poll(nullptr, 0, timeoutMs);
            TryConnect(events);
            return;
        }
    }
    pollfd ready { m_socket.Fd(), static_cast<short>(POLLIN | (m_socket.PendingOutput() ? POLLOUT : 0)), 0 };
    ::poll(&ready, 1, timeoutMs);
    if (m_socket.PendingOutput() && !m_socket.Flush()) {
        Drop(events, "the phone's link failed while writing");
        return;
    }
    auto onLine = [&](std::string line) { events.push_back({ LinkEvent::Kind::Line, std::move(line) }); };
    auto onDiscard = [&](std::size_t length) {
        events.push_back({ LinkEvent::Kind::Note, "discarded a message of " + std::to_string(length) +
                                                      " bytes (longer than 4096)" });
    };
    const auto result = m_socket.Read(onLine, onDiscard);
    if (result.closed) {
        std::string why = "the phone closed the link";
        if (!result.error.empty())
            why += " (" + result.error + ")";
        if (result.unfinishedBytes)
            why += "; " + std::to_string(result.unfinishedBytes) + " bytes of an unfinished message lost";
        Drop(events, why);
        if (m_role == Role::ListenForPhone)
            return;
    }
}

std::string SerialGlassLink::Describe() const
{
    return (m_role == Role::ConnectToPhone ? "serial to " : "serial listening on ") + m_address.ToString();
}

} // namespace velquin::glasssim
