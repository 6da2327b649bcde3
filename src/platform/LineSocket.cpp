/*
 * Runs one non-blocking TCP stream as a small state machine: ConnectTo gives a Connecting or Open
 * socket, PollConnect settles a pending connect, and Read and Flush move bytes while the state is
 * Open. Incoming bytes pass through m_framing, which hands out lines; outgoing bytes wait in
 * m_out, with m_outSent marking how far they have gone. A failed stream ends in Close, which
 * resets descriptor, state and both buffers together.
 */
#include "platform/LineSocket.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velquin::platform {

namespace {

void PrepareStream(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL, 0);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    // Lines are small and latency matters more than packing them.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

} // namespace

LineSocket::LineSocket(int fd, std::string peerName)
    : m_fd(fd), m_state(fd >= 0 ? State::Open : State::Closed), m_peerName(std::move(peerName))
{
    if (m_fd >= 0)
        PrepareStream(m_fd);
}

LineSocket::~LineSocket() { Close(); }

// The member initialisers have already set m_fd to -1, so the Close inside the assignment finds no
// descriptor to release.
LineSocket::LineSocket(LineSocket&& other) noexcept { *this = std::move(other); }

LineSocket& LineSocket::operator=(LineSocket&& other) noexcept
{
    if (this != &other) {
        Close();
        // The source is left with -1 and Closed, so its destructor cannot close the descriptor
        // that now belongs here.
        m_fd = std::exchange(other.m_fd, -1);
        m_state = std::exchange(other.m_state, State::Closed);
        m_peerName = std::move(other.m_peerName);
        m_framing = std::move(other.m_framing);
        m_out = std::move(other.m_out);
        m_outSent = std::exchange(other.m_outSent, 0);
    }
    return *this;
}

LineSocket LineSocket::ConnectTo(const SocketAddress& address, std::string* error)
{
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(address.port);
    if (const int rc = ::getaddrinfo(address.host.c_str(), port.c_str(), &hints, &found); rc != 0) {
        if (error)
            *error = "cannot resolve " + address.ToString() + ": " + ::gai_strerror(rc);
        return {};
    }
    LineSocket result;
    std::string lastError = "no address for " + address.ToString();
    for (addrinfo* ai = found; ai; ai = ai->ai_next) {
        const int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol);
        if (fd < 0) {
            lastError = std::strerror(errno);
            continue;
        }
        const int rc = ::connect(fd, ai->ai_addr, ai->ai_addrlen);
        if (rc == 0 || errno == EINPROGRESS) {
            result = LineSocket(fd, address.ToString());
            // The constructor marks a valid descriptor Open, so a connect still in progress has to
            // be put back to Connecting.
            result.m_state = rc == 0 ? State::Open : State::Connecting;
            break;
        }
        lastError = "cannot connect to " + address.ToString() + ": " + std::strerror(errno);
        ::close(fd);
    }
    ::freeaddrinfo(found);
    if (result.m_state == State::Closed && error)
        *error = lastError;
    return result;
}

LineSocket::State LineSocket::PollConnect(std::string* error)
{
    if (m_state != State::Connecting)
        return m_state;
    // A second connect() on a non-blocking socket reports how the first one went.
    sockaddr_storage peer {};
    socklen_t length = sizeof peer;
    // getpeername succeeds only once the stream is connected. Until then SO_ERROR tells a pending
    // connect, which leaves the state Connecting, from a failed one.
    if (::getpeername(m_fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0) {
        m_state = State::Open;
        return m_state;
    }
    int soError = 0;
    socklen_t soLength = sizeof soError;
    ::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &soError, &soLength);
    if (soError == 0 || soError == EINPROGRESS || soError == EALREADY)
        return m_state;
    if (error)
        *error = "cannot connect to " + m_peerName + ": " + std::strerror(soError);
    Close();
    return m_state;
}

LineSocket::ReadResult LineSocket::Read(const LineFraming::LineFn& onLine,
                                        const LineFraming::DiscardFn& onDiscard, std::size_t maxBytes)
{
    ReadResult result;
    if (m_state != State::Open)
        return result;
    std::array<char, 65536> buffer;
    std::size_t total = 0;
    auto countingLine = [&](std::string line) {
        ++result.lines;
        onLine(std::move(line));
    };
    // The budget is checked between reads, so a busy peer cannot hold the caller: with the default
    // 1 << 20 and full 65536-byte reads the loop ends after 16 passes.
    while (total < maxBytes) {
        const ssize_t n = ::recv(m_fd, buffer.data(), buffer.size(), 0);
        if (n > 0) {
            total += static_cast<std::size_t>(n);
            m_framing.Feed(std::string_view(buffer.data(), static_cast<std::size_t>(n)), countingLine, onDiscard);
            if (m_state != State::Open) // the owner closed us from a callback
                return result;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        // recv gave 0 for an orderly close, which leaves error empty, or a real failure, which
        // fills it.
        result.closed = true;
        if (n < 0)
            result.error = std::strerror(errno);
        // Taken before Close, because Close resets the framing.
        result.unfinishedBytes = m_framing.PendingBytes();
        Close();
        break;
    }
    return result;
}

bool LineSocket::Write(std::string_view bytes)
{
    if (m_state == State::Closed)
        return false;
    m_out.append(bytes);
    // While connecting, the bytes only queue and that counts as success; they go out with the
    // first Write or Flush after PollConnect reports Open.
    return m_state == State::Connecting || Flush();
}

bool LineSocket::Flush()
{
    if (m_state != State::Open)
        return m_state == State::Connecting;
    while (m_outSent < m_out.size()) {
        const ssize_t n = ::send(m_fd, m_out.data() + m_outSent, m_out.size() - m_outSent, MSG_NOSIGNAL);
        if (n > 0) {
            m_outSent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // The socket takes no more now: the rest stays queued and the result is still true. With
        // 10 bytes queued and 4 taken, m_outSent is 4 and PendingOutput gives 6, so the next Flush
        // starts at byte 4.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        Close();
        return false;
    }
    if (m_outSent == m_out.size()) {
        m_out.clear();
        m_outSent = 0;
    }
    return true;
}

void LineSocket::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_state = State::Closed;
    m_framing.Reset();
    m_out.clear();
    m_outSent = 0;
}

} // namespace velquin::platform
