/*
 * Carries the glass's messages over a framed stream, with connecting and reading done inside Poll.
 * While there is no stream, Poll steps m_connector until it yields a connected socket; after that
 * it flushes waiting output and reads frames, and a failure goes through Drop back to connecting.
 * Open and Close switch this on and off and add no events of their own.
 */
#include "BleGlassLink.h"

#include <poll.h>

#include "platform/link/BleFraming.h"

namespace velquin::glasssim {

namespace {
constexpr const char* kGlassToPhone = "2222";
constexpr const char* kPhoneToGlass = "2221";
} // namespace

BleGlassLink::BleGlassLink(platform::SocketAddress address) : m_connector(std::move(address)) { }

// Does not fail: the connection is attempted in Poll, so the error string is left untouched.
bool BleGlassLink::Open(std::string* /*error*/)
{
    m_connector.RetryNow();
    m_open = true;
    return true;
}

void BleGlassLink::Close()
{
    m_open = false;
    m_connector.Cancel();
    m_stream.Close();
}

bool BleGlassLink::Send(std::string_view line)
{
    if (!m_stream.IsOpen())
        return false;
    return m_stream.Send(platform::BleFraming::kWrite, kGlassToPhone, line);
}

bool BleGlassLink::SendRaw(std::string_view bytes) { return m_stream.IsOpen() && m_stream.SendRaw(bytes); }

void BleGlassLink::TryConnect(std::vector<LinkEvent>& events)
{
    if (platform::StreamSocket connected = m_connector.Step(events); connected.IsOpen()) {
        m_stream = platform::BleStream(std::move(connected));
        events.push_back({ LinkEvent::Kind::Connected,
                           "connected to the peripheral at " + m_connector.Address().ToString() });
    }
}

// Unlike Close, this leaves m_open set, so a later Poll tries to connect again.
void BleGlassLink::Drop(std::vector<LinkEvent>& events, std::string why)
{
    m_stream.Close();
    m_connector.RetryLater();
    events.push_back({ LinkEvent::Kind::Disconnected, std::move(why) });
}

void BleGlassLink::Poll(int timeoutMs, std::vector<LinkEvent>& events)
{
    if (!m_open)
        return;
    if (!m_stream.IsOpen()) {
        TryConnect(events);
        if (!m_stream.IsOpen()) {
            // A pending connect shows its end as writability, so this waits for POLLOUT and then
            // steps once more; reading starts with the next Poll.
            WaitOn(m_connector.PendingFd(), POLLOUT, timeoutMs);
            TryConnect(events);
            return;
        }
    }
    // POLLOUT is asked for only while output waits: an idle socket is usually writable, so poll
    // would return at once and the caller would spin.
    pollfd ready { m_stream.Fd(), static_cast<short>(POLLIN | (m_stream.PendingOutput() ? POLLOUT : 0)), 0 };
    ::poll(&ready, 1, timeoutMs);
    if (m_stream.PendingOutput() && !m_stream.Flush()) {
        Drop(events, "the phone's link failed while writing");
        return;
    }
    auto onFrame = [&](platform::BleFraming::Frame frame) {
        if (frame.kind == platform::BleFraming::kValue && frame.uuid == kPhoneToGlass)
            events.push_back({ LinkEvent::Kind::Line, std::move(frame.value) });
        else
            events.push_back({ LinkEvent::Kind::Note, std::string("ignored a frame '") + frame.kind + frame.uuid +
                                                          "' of " + std::to_string(frame.value.size()) + " bytes" });
    };
    auto onSkip = [&](const std::string& why) { events.push_back({ LinkEvent::Kind::Note, why }); };
    const auto result = m_stream.Read(onFrame, onSkip);
    // Messages read before the end are already in `events`, so they come ahead of Disconnected.
    if (result.closed) {
        std::string why = result.garbled ? "the phone sent bytes that start no frame" : "the phone closed the link";
        if (!result.error.empty())
            why += " (" + result.error + ")";
        Drop(events, why);
    }
}

std::string BleGlassLink::Describe() const
{
    return "Bluetooth LE central to " + m_connector.Address().ToString();
}

} // namespace velquin::glasssim
