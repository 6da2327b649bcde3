/*
 * Owns one listening TCP descriptor and hands out the connections that arrive on it. Listen binds
 * the first candidate address that works and records the real port, Accept is then polled without
 * blocking, and Close returns the object to its initial state. A descriptor of -1 means not
 * listening, and the methods rely on that.
 */
#include "platform/link/SocketListener.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velquin::platform {

namespace {

std::string NameOf(const sockaddr_storage& address)
{
    char host[NI_MAXHOST] = {};
    char port[NI_MAXSERV] = {};
    if (::getnameinfo(reinterpret_cast<const sockaddr*>(&address), sizeof address, host, sizeof host, port,
                      sizeof port, NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return "?";
    return std::string(host) + ":" + port;
}

} // namespace

SocketListener::~SocketListener() { Close(); }

// The member defaults are set first, so the Close inside the assignment finds -1 and closes
// nothing.
SocketListener::SocketListener(SocketListener&& other) noexcept { *this = std::move(other); }

SocketListener& SocketListener::operator=(SocketListener&& other) noexcept
{
    if (this != &other) {
        Close();
        // Leaving -1 behind passes on ownership: the other object's destructor then has no
        // descriptor to close.
        m_fd = std::exchange(other.m_fd, -1);
        m_port = std::exchange(other.m_port, 0);
    }
    return *this;
}

bool SocketListener::Listen(const SocketAddress& address, std::string* error)
{
    // The old listener goes first, so a failed call leaves the object not listening rather than on
    // its former address.
    Close();
    const bool listening = TryEachAddress(
        address, true, [&](const addrinfo& ai, std::string& lastError) {
            const int fd = ::socket(ai.ai_family, ai.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai.ai_protocol);
            if (fd < 0) {
                lastError = std::strerror(errno);
                return false;
            }
            // Lets a restarted app listen again while the last connection lingers in TIME_WAIT;
            // two live listeners on one port are still refused.
            const int one = 1;
            ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
            if (::bind(fd, ai.ai_addr, ai.ai_addrlen) != 0 || ::listen(fd, 4) != 0) {
                // The message is built before the close, which could overwrite `errno`.
                lastError = "cannot listen on " + address.ToString() + ": " + std::strerror(errno);
                ::close(fd);
                return false;
            }
            // Set only after bind and listen have both succeeded, so IsListening is not true for a
            // half-made socket.
            m_fd = fd;
            return true;
        },
        error);
    if (!listening)
        return false;
    // Asks the system for the bound port, which matters when port 0 was requested. It arrives in
    // network byte order, hence ntohs.
    sockaddr_storage bound {};
    socklen_t length = sizeof bound;
    ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&bound), &length);
    m_port = bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port)
                                         : ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    return true;
}

StreamSocket SocketListener::Accept()
{
    if (m_fd < 0)
        return {};
    for (;;) {
        sockaddr_storage peer {};
        socklen_t length = sizeof peer;
        const int fd = ::accept4(m_fd, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0)
            return StreamSocket(fd, NameOf(peer));
        // A signal, or a client that gave up while queued, says nothing about the connections
        // behind it, so the next one is tried. Other errors, including the one for an empty queue,
        // end the poll.
        if (errno == EINTR || errno == ECONNABORTED)
            continue;
        return {};
    }
}

void SocketListener::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_port = 0;
}

} // namespace velquin::platform
