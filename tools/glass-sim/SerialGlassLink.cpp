/*
 * Carries framed lines over one socket, which comes from accepting the phone's connection or from
 * the retrying connector, depending on the role. Open has to come first, since Poll does nothing
 * until then. Poll does the driving: it obtains a socket, flushes queued output, reads lines and
 * reports all this as events. After a drop the link stays open in this sense, so later Polls look
 * for a new connection.
 */
#include "SerialGlassLink.h"

#include <poll.h>

#include "platform/link/LineFraming.h"

namespace velquin::glasssim {

SerialGlassLink::SerialGlassLink(Role role, platform::SocketAddress address)
    : m_role(role), m_connector(std::move(address))
{
}

bool SerialGlassLink::Open(std::string* error)
{
    m_connector.RetryNow();
    // A listener already running is kept, so a script's connect can call Open again after the
    // program has done so.
    if (m_role == Role::ListenForPhone && !m_listener.IsListening() &&
        !m_listener.Listen(m_connector.Address(), error))
        return false;
    m_open = true;
    return true;
}

// Adds no Disconnected event: the caller asked for this and has to note it itself.
void SerialGlassLink::Close()
{
    m_open = false;
    m_connector.Cancel();
    m_socket.Close();
    m_listener.Close();
}

bool SerialGlassLink::Send(std::string_view line)
{
    if (!m_socket.IsOpen() || !platform::LineFraming::IsSendable(line))
        return false;
    return m_socket.Write(platform::LineFraming::Frame(line));
}

// Skips the framing and the check that Send makes, so the caller must supply any line end itself.
bool SerialGlassLink::SendRaw(std::string_view bytes)
{
    return m_socket.IsOpen() && m_socket.Write(bytes);
}

void SerialGlassLink::TryConnect(std::vector<LinkEvent>& events)
{
    if (m_role == Role::ListenForPhone) {
        if (platform::StreamSocket accepted = m_listener.Accept(); accepted.IsOpen()) {
            m_socket = std::move(accepted);
            events.push_back({ LinkEvent::Kind::Connected, "phone connected from " + m_socket.PeerName() });
        }
        return;
    }
    if (platform::StreamSocket connected = m_connector.Step(events); connected.IsOpen()) {
        m_socket = std::move(connected);
        events.push_back({ LinkEvent::Kind::Connected, "connected to " + m_connector.Address().ToString() });
    }
}

void SerialGlassLink::Drop(std::vector<LinkEvent>& events, std::string why)
{
    m_socket.Close();
    m_connector.RetryLater();
    events.push_back({ LinkEvent::Kind::Disconnected, std::move(why) });
}

void SerialGlassLink::Poll(int timeoutMs, std::vector<LinkEvent>& events)
{
    if (!m_open)
        return;
    if (!m_socket.IsOpen()) {
        TryConnect(events);
        if (!m_socket.IsOpen()) {
            if (m_role == Role::ListenForPhone)
                WaitOn(m_listener.Fd(), POLLIN, timeoutMs);
            else
                WaitOn(m_connector.PendingFd(), POLLOUT, timeoutMs);
            // Picks up a connection that arrived during the wait now instead of a round later.
            // Reading starts with the next Poll.
            TryConnect(events);
            return;
        }
    }
    // POLLOUT is asked for only while output is queued; an idle socket is nearly always writable,
    // and poll would return at once and make the caller's loop spin.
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
        // Comes after Read has delivered its lines, so they precede the Disconnected event.
        Drop(events, why);
        if (m_role == Role::ListenForPhone)
            return;
    }
}

std::string SerialGlassLink::Describe() const
{
    return (m_role == Role::ConnectToPhone ? "serial to " : "serial listening on ") + m_connector.Address().ToString();
}

} // namespace velquin::glasssim
