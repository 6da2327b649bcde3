/*
 * Plays a raw HTTP peer on a loopback socket. The constructor listens and starts an accept thread,
 * which gives each connection a thread of its own; that thread reads one request, records it,
 * hands the socket to the responder and closes the connection afterwards. Socket waits are polls
 * of 20 ms, so that a set m_stopping is noticed soon. m_mutex guards the lists of sockets, threads
 * and requests, while the stop flag and the byte count are atomics.
 */
#include "support/RawHttpStub.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace velquin::testing {

RawHttpStub::RawHttpStub(Responder responder, const std::string& host)
    : m_responder(std::move(responder)), m_host(host)
{
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int yes = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = 0;
    if (::inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1 || (ntohl(address.sin_addr.s_addr) >> 24) != 127)
        throw std::runtime_error("RawHttpStub: not a loopback address: " + host);
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(m_listen, 16) != 0)
        throw std::runtime_error("RawHttpStub: cannot listen on " + host);
    // Binding to port 0 let the kernel choose, so the real port is read back for Url().
    socklen_t length = sizeof address;
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    m_acceptor = std::thread([this] { AcceptLoop(); });
}

RawHttpStub::~RawHttpStub()
{
    m_stopping = true;
    // Joined before the lists are walked, so that no connection can be added behind the
    // destructor's back.
    m_acceptor.join();
    ::close(m_listen);
    std::vector<std::thread> connections;
    {
        std::lock_guard lock(m_mutex);
        // Shutting a socket down wakes a thread blocked in send or recv on it.
        for (int socket : m_sockets)
            ::shutdown(socket, SHUT_RDWR);
        // Taken out under the lock but joined without it: Serve needs m_mutex to finish, so
        // joining while holding it would deadlock.
        connections.swap(m_connections);
    }
    for (auto& connection : connections)
        connection.join();
}

std::string RawHttpStub::Url(std::string_view path) const
{
    return "http://" + m_host + ":" + std::to_string(m_port) + std::string(path);
}

std::vector<RawHttpStub::Request> RawHttpStub::Requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void RawHttpStub::AcceptLoop()
{
    while (!m_stopping) {
        pollfd ready { m_listen, POLLIN, 0 };
        if (::poll(&ready, 1, 20) <= 0)
            continue;
        const int socket = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0)
            continue;
        std::lock_guard lock(m_mutex);
        // Listed before its thread starts, so that the erase at the end of Serve finds it.
        m_sockets.push_back(socket);
        m_connections.emplace_back([this, socket] { Serve(socket); });
    }
}

bool RawHttpStub::Send(int socket, std::string_view bytes)
{
    while (!bytes.empty()) {
        if (m_stopping)
            return false;
        pollfd ready { socket, POLLOUT, 0 };
        if (::poll(&ready, 1, 20) <= 0)
            continue;
        // May take only part of the bytes, hence the loop; MSG_NOSIGNAL turns a closed peer into
        // an error instead of a SIGPIPE that would end the test process.
        const ssize_t sent = ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        m_written += static_cast<std::size_t>(sent);
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

void RawHttpStub::Serve(int socket)
{
    std::string received;
    std::size_t headEnd = std::string::npos;
    std::size_t bodyLength = 0;
    char buffer[4096];
    while (!m_stopping) {
        // The 4 is the blank line's "\r\n\r\n"; without a length header bodyLength stays 0 and the
        // head alone completes the request.
        if (headEnd != std::string::npos && received.size() >= headEnd + 4 + bodyLength)
            break;
        pollfd ready { socket, POLLIN, 0 };
        if (::poll(&ready, 1, 20) <= 0)
            continue;
        const ssize_t got = ::recv(socket, buffer, sizeof buffer, 0);
        if (got <= 0)
            break;
        received.append(buffer, static_cast<std::size_t>(got));
        if (headEnd == std::string::npos && (headEnd = received.find("\r\n\r\n")) != std::string::npos) {
            const std::string head = received.substr(0, headEnd);
            // The leading "\r\n" ties the match to the start of a header line; strtoul skips the
            // space after the colon and stops at the line's end.
            for (const char* name : { "\r\nContent-Length:", "\r\ncontent-length:" })
                if (auto at = head.find(name); at != std::string::npos)
                    bodyLength = std::strtoul(head.c_str() + at + std::string_view(name).size(), nullptr, 10);
        }
    }
    if (headEnd != std::string::npos && !m_stopping) {
        Request request;
        const std::string line = received.substr(0, received.find("\r\n"));
        request.method = line.substr(0, line.find(' '));
        // For "GET /a HTTP/1.1" the first space is at 3, so the path starts at 4 and runs to the
        // space at 6: "/a".
        const auto pathStart = line.find(' ') + 1;
        request.path = line.substr(pathStart, line.find(' ', pathStart) - pathStart);
        request.body = received.substr(headEnd + 4);
        {
            // Recorded before the responder runs, so Requests() shows it while a long answer is
            // still being written.
            std::lock_guard lock(m_mutex);
            m_requests.push_back(request);
        }
        m_responder(*this, socket, request);
    }
    ::shutdown(socket, SHUT_RDWR);
    std::lock_guard lock(m_mutex);
    // Unlisted and closed under one lock: the destructor must not shut down a descriptor number
    // that the system has already given to something else.
    std::erase(m_sockets, socket);
    ::close(socket);
}

RawHttpStub::Responder RawHttpStub::Stream(std::string head, std::size_t total, std::size_t chunk,
                                           std::chrono::milliseconds pause)
{
    return [head = std::move(head), total, chunk, pause](RawHttpStub& stub, int socket, const Request&) {
        if (!stub.Send(socket, head + "\r\n\r\n"))
            return;
        const std::string block(chunk, 'x');
        // The last chunk is cut to what is left: a total of 10 in chunks of 4 goes out as 4, 4 and
        // 2. The chunk must be above 0 for the count to advance.
        for (std::size_t sent = 0; sent < total && !stub.Stopping(); sent += chunk) {
            if (!stub.Send(socket, std::string_view(block).substr(0, std::min(chunk, total - sent))))
                return;
            if (pause.count() > 0)
                std::this_thread::sleep_for(pause);
        }
    };
}

} // namespace velquin::testing
