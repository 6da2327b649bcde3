// The glass simulator's way of reaching for the phone: one connection attempt at a time,
// another a quarter second after a refusal or a drop (as the glass keeps looking for its phone),
// a refusal noted once until the next success. The links (serial, Bluetooth LE) put their own
// framing on the socket it hands over.
//
// Not a link and not a listener: it neither reads nor writes.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "GlassLink.h"
#include "platform/link/LinkSettings.h"
#include "platform/link/StreamSocket.h"

namespace velquin::glasssim {

class RetryingConnector {
public:
    explicit RetryingConnector(platform::SocketAddress address) : m_address(std::move(address)) { }

    const platform::SocketAddress& Address() const { return m_address; }
    /// The next Step may try at once.
    void RetryNow() { m_nextAttempt = {}; }
    /// The next try waits a retry period (after a drop).
    void RetryLater();
    /// Starts an attempt when one is due, or sees how the one under way goes. Returns the
    /// socket once it is open (closed otherwise); a refusal adds one Note to `events`.
    platform::StreamSocket Step(std::vector<LinkEvent>& events);
    /// The descriptor of the attempt under way, -1 when none is.
    int PendingFd() const { return m_attempt.Fd(); }
    /// Abandons the attempt under way.
    void Cancel() { m_attempt.Close(); }

private:
    void NoteRefusal(const std::string& error, std::vector<LinkEvent>& events);

    platform::SocketAddress m_address;
    platform::StreamSocket m_attempt;
    bool m_reportedRefusal { false };
    std::chrono::steady_clock::time_point m_nextAttempt {};
};

/// Waits at most `timeoutMs` for `events` on `fd`, or just waits when `fd` is -1.
void WaitOn(int fd, short events, int timeoutMs);

} // namespace velquin::glasssim
