/*
 * Moves bytes between a non-blocking socket and the frame decoder. Send and SendRaw append to one
 * output buffer, which Flush drains as far as the socket allows; while the stream is connecting
 * the bytes only pile up, and PollConnect sends them once the connection stands. The owner has to
 * keep calling PollConnect, Read and Flush, since nothing is retried in between. A failure found
 * in any of them ends in Close, which returns the object to its empty state.
 */
#include "platform/BleStream.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velquin::platform {

BleStream::BleStream(LineSocket&& socket)
{
    // A closed socket leaves the members at their defaults, which is a closed stream.
    if (socket.GetState() == LineSocket::State::Closed)
        return;
    // The line socket made the descriptor non-blocking; a duplicate shares that, and closing
    // the original leaves ours open.
    m_fd = ::fcntl(socket.Fd(), F_DUPFD_CLOEXEC, 0);
    m_connecting = socket.GetState() == LineSocket::State::Connecting;
    m_peerName = socket.PeerName();
    socket.Close();
}

BleStream::~BleStream() { Close(); }

// The members already hold their defaults here, so the Close inside the assignment finds no
// descriptor to close.
BleStream::BleStream(BleStream&& other) noexcept { *this = std::move(other); }

BleStream& BleStream::operator=(BleStream&& other) noexcept
{
    if (this != &other) {
        Close();
        m_fd = std::exchange(other.m_fd, -1);
        m_connecting = std::exchange(other.m_connecting, false);
        m_peerName = std::move(other.m_peerName);
        m_framing = std::move(other.m_framing);
        m_out = std::move(other.m_out);
        m_outSent = std::exchange(other.m_outSent, 0);
    }
    return *this;
}

BleStream BleStream::ConnectTo(const SocketAddress& address, std::string* error)
{
    return BleStream(LineSocket::ConnectTo(address, error));
}

bool BleStream::PollConnect(std::string* error)
{
    if (m_fd < 0)
        return false;
    if (!m_connecting)
        return true;
    int soError = 0;
    socklen_t soLength = sizeof soError;
    ::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &soError, &soLength);
    sockaddr_storage peer {};
    socklen_t length = sizeof peer;
    // No pending error does not yet mean connected; only a peer address proves it. Until there is
    // one, the code below reports "not yet" and leaves the stream open.
    if (soError == 0 && ::getpeername(m_fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0) {
        m_connecting = false;
        // Sends what was queued while connecting. This can fail and close the stream, hence the
        // test in the return.
        Flush();
        return m_fd >= 0;
    }
    if (soError == 0 || soError == EINPROGRESS || soError == EALREADY)
        return false;
    if (error)
        *error = "cannot connect to " + m_peerName + ": " + std::strerror(soError);
    Close();
    return false;
}

BleStream::ReadResult BleStream::Read(const BleFraming::FrameFn& onFrame, const BleFraming::SkipFn& onSkip,
                                      std::size_t maxBytes)
{
    ReadResult result;
    if (!IsOpen())
        return result;
    std::array<char, 16384> buffer;
    std::size_t total = 0;
    auto counting = [&](BleFraming::Frame frame) {
        ++result.frames;
        onFrame(std::move(frame));
    };
    while (total < maxBytes) {
        const ssize_t n = ::recv(m_fd, buffer.data(), buffer.size(), 0);
        if (n > 0) {
            total += static_cast<std::size_t>(n);
            const bool readable =
                m_framing.Feed(std::string_view(buffer.data(), static_cast<std::size_t>(n)), counting, onSkip);
            // Going on would call recv with descriptor -1.
            if (m_fd < 0) // the owner closed us from a callback
                return result;
            if (!readable) {
                result.closed = true;
                result.garbled = true;
                Close();
                return result;
            }
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        // Here n is 0 when the other end closed in order, and error stays empty. Otherwise errno
        // is turned into text before Close, which could change it.
        result.closed = true;
        if (n < 0)
            result.error = std::strerror(errno);
        Close();
        break;
    }
    return result;
}

bool BleStream::Send(char kind, std::string_view uuid, std::string_view value)
{
    if (m_fd < 0)
        return false;
    if (!BleFraming::Encode(kind, uuid, value, m_out))
        return false;
    return m_connecting || Flush();
}

bool BleStream::SendRaw(std::string_view bytes)
{
    if (m_fd < 0)
        return false;
    m_out.append(bytes);
    return m_connecting || Flush();
}

bool BleStream::Flush()
{
    if (m_fd < 0)
        return false;
    if (m_connecting)
        return true;
    while (m_outSent < m_out.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of a
        // SIGPIPE that would end the process.
        const ssize_t n = ::send(m_fd, m_out.data() + m_outSent, m_out.size() - m_outSent, MSG_NOSIGNAL);
        if (n > 0) {
            m_outSent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // A full socket is no failure: the rest stays queued for a later Flush. If 600 of 1000
        // bytes went out, m_outSent is 600 and PendingOutput gives 400.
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

// May be called again on a closed stream. Unsent output and a half-read frame are dropped, but the
// peer name is kept.
void BleStream::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_connecting = false;
    m_framing.Reset();
    m_out.clear();
    m_outSent = 0;
}

} // namespace velquin::platform
