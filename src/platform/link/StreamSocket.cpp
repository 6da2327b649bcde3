/*
 * Moves bytes over one TCP connection by doing what the kernel allows now and leaving the rest for
 * the owner's next call. A socket that starts out Connecting must be driven by PollConnect until
 * it is Open; bytes written before then gather in m_out and go out with a later Flush. The state
 * decides what each call may do, and a failed read, send or connect ends in Close, which also
 * drops unsent output. Moving a socket hands over descriptor, state and buffer together.
 */
#include "platform/link/StreamSocket.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velquin::platform {

namespace {

void PrepareStream(int fd)
{
    // F_SETFL replaces the whole set of status flags, so the current ones are read first and kept.
    const int flags = ::fcntl(fd, F_GETFL, 0);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    // Messages are small and latency matters more than packing them.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

} // namespace

bool TryEachAddress(const SocketAddress& address, bool passive,
                    const std::function<bool(const addrinfo& ai, std::string& lastError)>& tryOne, std::string* error)
{
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = passive ? AI_PASSIVE : 0;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(address.port);
    if (const int rc = ::getaddrinfo(address.host.c_str(), port.c_str(), &hints, &found); rc != 0) {
        if (error)
            *error = "cannot resolve " + address.ToString() + ": " + ::gai_strerror(rc);
        return false;
    }
    // Stands as the error when tryOne fails without giving a reason of its own.
    std::string lastError = "no address for " + address.ToString();
    bool took = false;
    for (addrinfo* ai = found; ai && !took; ai = ai->ai_next)
        took = tryOne(*ai, lastError);
    ::freeaddrinfo(found);
    if (!took && error)
        *error = lastError;
    return took;
}

StreamSocket::StreamSocket(int fd, std::string peerName)
    : m_fd(fd), m_state(fd >= 0 ? State::Open : State::Closed), m_peerName(std::move(peerName))
{
    if (m_fd >= 0)
        PrepareStream(m_fd);
}

StreamSocket::~StreamSocket() { Close(); }

StreamSocket::StreamSocket(StreamSocket&& other) noexcept { *this = std::move(other); }

StreamSocket& StreamSocket::operator=(StreamSocket&& other) noexcept
{
    if (this != &other) {
        Close();
        // The source is left with -1, so its destructor does not close the descriptor that now
        // belongs here.
        m_fd = std::exchange(other.m_fd, -1);
        m_state = std::exchange(other.m_state, State::Closed);
        m_peerName = std::move(other.m_peerName);
        m_out = std::move(other.m_out);
        m_outSent = std::exchange(other.m_outSent, 0);
    }
    return *this;
}

StreamSocket StreamSocket::ConnectTo(const SocketAddress& address, std::string* error)
{
    StreamSocket result;
    TryEachAddress(
        address, false, [&](const addrinfo& ai, std::string& lastError) {
            const int fd = ::socket(ai.ai_family, ai.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai.ai_protocol);
            if (fd < 0) {
                lastError = std::strerror(errno);
                return false;
            }
            const int rc = ::connect(fd, ai.ai_addr, ai.ai_addrlen);
            if (rc == 0 || errno == EINPROGRESS) {
                result = StreamSocket(fd, address.ToString());
                // The constructor marks any valid descriptor Open, so an unfinished connect has to
                // be set back to Connecting.
                result.m_state = rc == 0 ? State::Open : State::Connecting;
                return true;
            }
            lastError = "cannot connect to " + address.ToString() + ": " + std::strerror(errno);
            ::close(fd);
            return false;
        },
        error);
    return result;
}

StreamSocket::State StreamSocket::PollConnect(std::string* error)
{
    if (m_state != State::Connecting)
        return m_state;
    // Connected once the socket has a peer; otherwise its pending error says how it went.
    sockaddr_storage peer {};
    socklen_t length = sizeof peer;
    if (::getpeername(m_fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0) {
        m_state = State::Open;
        return m_state;
    }
    int soError = 0;
    socklen_t soLength = sizeof soError;
    ::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &soError, &soLength);
    // No pending error and no peer yet means the connect is still under way, so the owner polls
    // again.
    if (soError == 0 || soError == EINPROGRESS || soError == EALREADY)
        return m_state;
    if (error)
        *error = "cannot connect to " + m_peerName + ": " + std::strerror(soError);
    Close();
    return m_state;
}

StreamSocket::ReadResult StreamSocket::Read(std::span<char> buffer, std::size_t maxBytes, const ChunkFn& onChunk)
{
    ReadResult result;
    if (m_state != State::Open)
        return result;
    std::size_t total = 0;
    while (total < maxBytes) {
        // The limit covers the whole call: with a 4096-byte buffer and maxBytes 5000, a full first
        // chunk leaves 904 for the second. The buffer must not be empty, since a zero-length recv
        // returns 0, which reads as the peer closing.
        const ssize_t n = ::recv(m_fd, buffer.data(), std::min(buffer.size(), maxBytes - total), 0);
        if (n > 0) {
            total += static_cast<std::size_t>(n);
            result.bytes = total;
            onChunk(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
            if (m_state != State::Open) // the owner closed us from a callback
                return result;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        result.closed = true;
        if (n < 0)
            result.error = std::strerror(errno);
        // Runs after the error text is taken, because close may overwrite errno.
        Close();
        break;
    }
    return result;
}

bool StreamSocket::Write(std::string_view bytes)
{
    if (m_state == State::Closed)
        return false;
    m_out.append(bytes);
    return m_state == State::Connecting || Flush();
}

bool StreamSocket::Flush()
{
    if (m_state != State::Open)
        return m_state == State::Connecting;
    while (m_outSent < m_out.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error instead of a SIGPIPE
        // that would end the process.
        const ssize_t n = ::send(m_fd, m_out.data() + m_outSent, m_out.size() - m_outSent, MSG_NOSIGNAL);
        if (n > 0) {
            m_outSent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        Close();
        return false;
    }
    // Sent bytes stay at the front of m_out until the rest has gone: with 10 queued and 6 taken,
    // m_outSent is 6 and PendingOutput 4.
    if (m_outSent == m_out.size()) {
        m_out.clear();
        m_outSent = 0;
    }
    return true;
}

bool StreamSocket::PeerHungUp() const
{
    if (m_state != State::Open)
        return m_state == State::Closed;
    // The zero timeout makes this a glance, and nothing is read, so waiting bytes stay for Read.
    // POLLHUP and POLLERR are reported without being asked for.
    pollfd ready { m_fd, POLLRDHUP, 0 };
    return ::poll(&ready, 1, 0) > 0 && (ready.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

void StreamSocket::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_state = State::Closed;
    m_out.clear();
    m_outSent = 0;
}

} // namespace velquin::platform
