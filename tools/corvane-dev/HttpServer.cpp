/*
 * Serves HTTP/1.x with one poll loop that does the socket I/O and request framing, and a pool of
 * worker threads that run the handlers. The loop parses a request, queues it under its
 * connection's id and stops reading that connection; a worker routes it, builds the answer's bytes
 * and hands them back through a second list, waking the loop by a pipe. One mutex guards both
 * lists, while the connections belong to the loop alone. Routes and the bound socket must be in
 * place before Serve, which blocks until Stop is called.
 */
#include "HttpServer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace corvane {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kMaxChunkLine = 1024;
constexpr std::size_t kReadRound = 256 * 1024; ///< read per connection and wake-up, so none hogs the loop
constexpr auto kLinger = std::chrono::milliseconds(2000);

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Lowered(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), Lower);
    return text;
}

bool SameName(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

std::string Trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Whitespace anywhere fails the test, so ParseHead refuses "Host : x" as well as a header line
// folded onto a second, indented line.
bool IsToken(const std::string& text)
{
    static const std::string kSeparators = "()<>@,;:\\\"/[]?={} \t";
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return c > 32 && c < 127 && kSeparators.find(c) == std::string::npos;
    });
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

/// %XX decoded; a malformed escape is kept as written.
std::string Decoded(const std::string& text, bool plusIsSpace)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Decoded bytes are not looked at again, so "%2B" gives a plus even where a bare plus
        // becomes a space, and "%2541" gives "%41" rather than "A".
        if (c == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
            out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
            i += 2;
        } else
            out += (plusIsSpace && c == '+') ? ' ' : c;
    }
    return out;
}

// Empty pieces are skipped and a name without "=" gets an empty value: "a=1&&b" gives a = "1" and
// b = "". Splitting comes before decoding, so an escaped "&" or "=" stays inside its value.
std::multimap<std::string, std::string> QueryOf(const std::string& query)
{
    std::multimap<std::string, std::string> params;
    std::size_t from = 0;
    while (from <= query.size() && !query.empty()) {
        const std::size_t end = std::min(query.find('&', from), query.size());
        const std::string pair = query.substr(from, end - from);
        if (!pair.empty()) {
            const auto equals = pair.find('=');
            params.emplace(Decoded(pair.substr(0, equals), true),
                           equals == std::string::npos ? std::string() : Decoded(pair.substr(equals + 1), true));
        }
        from = end + 1;
    }
    return params;
}

const char* Reason(int status)
{
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 408: return "Request Timeout";
    case 413: return "Payload Too Large";
    case 415: return "Unsupported Media Type";
    case 417: return "Expectation Failed";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    default: return status < 400 ? "OK" : "Error";
    }
}

} // namespace

// The name is matched without regard to case and the first match wins. An absent header and an
// empty one look the same to the caller.
std::string HttpRequest::Header(const std::string& name) const
{
    for (const auto& [key, value] : headers)
        if (SameName(key, name))
            return value;
    return {};
}

std::string HttpRequest::Param(const std::string& name) const
{
    const auto found = params.find(name);
    return found == params.end() ? std::string() : found->second;
}

// One client's socket with its buffers and its place in the protocol. The phase decides what the
// loop does with it: Head, Body and Chunks wait for input, Busy waits for a worker, Closing sends
// the last answer, and Lingering drops late input. It holds at most one request at a time, which
// keeps the answers to pipelined requests in order.
struct HttpServer::Connection {
    enum class Phase { Head,
                       Body,
                       Chunks,
                       Busy,
                       Closing,
                       Lingering };
    enum class Chunk { Size,
                       Data,
                       DataEnd,
                       Trailer };

    // Workers carry this id instead of a pointer or descriptor: a late answer then finds no entry
    // if the connection has gone, where a descriptor number could already belong to another
    // client.
    std::uint64_t id { 0 };
    int fd { -1 };
    std::string in;
    std::size_t at { 0 }; ///< bytes of `in` already framed
    std::string out;
    // How much of `out` the socket has taken; Write resets it together with clearing `out`.
    std::size_t sent { 0 };
    Phase phase { Phase::Head };
    Chunk chunk { Chunk::Size };
    std::unique_ptr<HttpRequest> req;
    // Bytes still owed by the body when a length was given, or by the current chunk.
    std::size_t remaining { 0 };
    // Trailer bytes so far, counted against the same limit as the head, because the lines are
    // dropped as they are read and the buffer alone would not show their total.
    std::size_t trailer { 0 };
    // Marks the connection for the loop's next round, which closes and erases it. Read and Write
    // must not erase it themselves, since their callers still hold a reference.
    bool dead { false };
    Clock::time_point started;   ///< the current request's first byte
    Clock::time_point idleSince; ///< the last answer (or the accept)
    Clock::time_point writeSince;
    Clock::time_point lingerUntil;

    std::size_t Buffered() const { return in.size() - at; }
    // Neither a request begun nor an answer unsent. Accept closes only connections in this state
    // to make room, so it cuts off no exchange in progress.
    bool Idle() const { return phase == Phase::Head && Buffered() == 0 && out.empty(); }
    void Compact()
    {
        // Erasing moves the rest of the buffer forward, so it waits until nothing is left to move
        // or over 64 KiB is used up: with 70 of 100 KiB framed, 30 KiB move once. `at` must change
        // with it, as it is an offset into `in`.
        if (at > 0 && (at == in.size() || at > 64 * 1024)) {
            in.erase(0, at);
            at = 0;
        }
    }
};

HttpServer::HttpServer(HttpLimits limits) : m_limits(limits)
{
    // Non-blocking at both ends: the loop can drain the pipe until it is empty, and a worker never
    // waits on a full one. A failure here shows only later, when Serve returns false.
    if (::pipe2(m_wake, O_NONBLOCK | O_CLOEXEC) != 0)
        m_wake[0] = m_wake[1] = -1;
}

// Serve must have returned before this runs: Stop only signals, and nothing here waits for the
// loop or the workers before the descriptors are closed.
HttpServer::~HttpServer()
{
    Stop();
    if (m_listen >= 0)
        ::close(m_listen);
    for (const int fd : m_wake)
        if (fd >= 0)
            ::close(fd);
}

// Workers read the routes without a lock, so add them all before Serve. They are tried in the
// order added and the first match handles the request; the pattern must match the whole decoded
// path, not a part of it.
void HttpServer::Route(const std::string& method, const std::string& pattern, Handler handler)
{
    m_routes.push_back({ method, { std::regex(pattern), std::move(handler) } });
}

// Returns the port really bound, which matters for port 0, where the system picks one, or -1 on
// failure. Call it before Serve.
int HttpServer::Bind(const std::string& host, int port)
{
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // Any host but "localhost" must be a numeric address, so no other name is ever looked up.
    hints.ai_flags = AI_PASSIVE | (host == "localhost" ? 0 : AI_NUMERICHOST);
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found)
        return -1;
    int fd = -1;
    // The first address that can be bound and listened on ends the search; resetting fd to -1
    // after a failure is what lets the loop go on to the next.
    for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0)
            continue;
        const int yes = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (::bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, 1024) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ::freeaddrinfo(found);
    if (fd < 0)
        return -1;
    sockaddr_storage bound {};
    socklen_t size = sizeof bound;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &size);
    const int boundPort = bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port)
                                                      : ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    // Many idle connections are expected: take every descriptor the system allows, and keep some
    // for the database and the workers.
    rlimit files {};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0) {
        if (files.rlim_cur < files.rlim_max) {
            files.rlim_cur = files.rlim_max;
            ::setrlimit(RLIMIT_NOFILE, &files);
            ::getrlimit(RLIMIT_NOFILE, &files);
        }
        // With 1024 descriptors allowed, at most 960 go to connections. A limit of 128 or less
        // leaves the setting as it was.
        if (files.rlim_cur > 128)
            m_limits.maxConnections = std::min<std::size_t>(m_limits.maxConnections, files.rlim_cur - 64);
    }
    // A second call replaces the earlier listener, but only once the new one is ready.
    if (m_listen >= 0)
        ::close(m_listen);
    m_listen = fd;
    return boundPort;
}

// Runs the loop on the calling thread and returns true after it has ended and the workers are
// joined; false means there is no listener or no wake-up pipe.
bool HttpServer::Serve()
{
    if (m_listen < 0 || m_wake[0] < 0)
        return false;
    for (int i = 0; i < std::max(1, m_limits.workers); ++i)
        m_workers.emplace_back([this] { Work(); });
    Loop();
    {
        // Requests that no worker has taken are dropped unanswered. Taking the lock also matters
        // for stopping: a worker that saw no stop flag is by then truly waiting, so the notify
        // below reaches it.
        std::lock_guard lock(m_mutex);
        m_queue.clear();
    }
    m_work.notify_all();
    // A handler already running is waited for, so shutdown takes as long as the slowest of them.
    for (auto& worker : m_workers)
        worker.join();
    m_workers.clear();
    for (auto& [id, c] : m_connections)
        ::close(c->fd);
    m_connections.clear();
    m_open = 0;
    return true;
}

void HttpServer::Stop()
{
    m_stop = true;
    m_work.notify_all();
    Wake();
}

void HttpServer::Wake()
{
    // The result can be ignored: if the pipe is full, bytes are already waiting there and the loop
    // will wake anyway.
    if (m_wake[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const auto written = ::write(m_wake[1], &byte, 1);
    }
}

// Each round sets the deadlines and poll events, erases the dead, waits, then handles finished
// answers, ready sockets and new clients, in that order. The wake-up pipe is fds[0], the listener
// fds[1], and polled[i] belongs to fds[i + 2], so the two lists must be filled together.
void HttpServer::Loop()
{
    std::vector<pollfd> fds;
    std::vector<Connection*> polled;
    Clock::time_point acceptPausedUntil;
    while (!m_stop) {
        const auto now = Clock::now();
        fds.clear();
        polled.clear();
        fds.push_back({ m_wake[0], POLLIN, 0 });
        fds.push_back({ m_listen, static_cast<short>(now >= acceptPausedUntil ? POLLIN : 0), 0 });
        // At least one round a second, even with no deadline near.
        auto next = now + std::chrono::seconds(1);
        for (auto& [id, owned] : m_connections) {
            Connection& c = *owned;
            // Closed since the last poll: it goes below, so it must not be polled.
            if (c.dead)
                continue;
            Clock::time_point deadline = Clock::time_point::max();
            short events = 0;
            if (c.phase == Connection::Phase::Lingering) {
                events = POLLIN;
                deadline = c.lingerUntil;
            } else if (!c.out.empty()) {
                events = POLLOUT;
                deadline = c.writeSince + m_limits.writeTime;
            } else if (c.phase != Connection::Phase::Busy) {
                events = POLLIN;
                // `started` is not renewed as bytes arrive, so the whole request has to fit in
                // requestTime; sending a byte now and then does not extend it.
                deadline = c.Idle() ? c.idleSince + m_limits.idleTime : c.started + m_limits.requestTime;
            }
            if (deadline <= now) {
                // Only a client partway through a request is told about the timeout. The others
                // either expect no answer or are not taking the one they have.
                if (c.phase == Connection::Phase::Lingering || !c.out.empty() || c.Idle())
                    c.dead = true;
                else
                    Refuse(c, 408, "the request took too long to arrive");
                continue;
            }
            next = std::min(next, deadline);
            if (events) {
                fds.push_back({ c.fd, events, 0 });
                polled.push_back(&c);
            }
        }
        // Runs after the pass above, since erasing during it would break the iteration, and before
        // the poll, whose list leaves the dead out.
        std::erase_if(m_connections, [](const auto& entry) {
            if (!entry.second->dead)
                return false;
            ::close(entry.second->fd);
            return true;
        });
        m_open = m_connections.size();
        if (now < acceptPausedUntil)
            next = std::min(next, acceptPausedUntil);
        // The cast rounds down, so 1 ms is added: with 0.4 ms left the wait is 1 ms, where 0 would
        // make the loop spin until the deadline.
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count() + 1;
        if (::poll(fds.data(), fds.size(), static_cast<int>(std::max<long long>(0, wait))) < 0 && errno != EINTR)
            break;

        if (fds[0].revents & POLLIN) {
            char drain[256];
            // Drain the pipe before taking the list. In the other order, an answer added between
            // the two steps would lose its wake-up byte and wait for some later event.
            while (::read(m_wake[0], drain, sizeof drain) > 0) {
            }
            std::vector<Done> done;
            {
                std::lock_guard lock(m_mutex);
                done.swap(m_done);
            }
            for (Done& d : done) {
                const auto found = m_connections.find(d.connection);
                if (found == m_connections.end())
                    continue;
                Connection& c = *found->second;
                // Appended, not assigned, because an interim "100 Continue" may still be waiting
                // in `out`.
                c.out += d.bytes;
                c.writeSince = Clock::now();
                // Idle time counts from here, so the time spent in the handler is not held against
                // the client.
                c.idleSince = c.writeSince;
                c.req.reset();
                c.phase = d.close ? Connection::Phase::Closing : Connection::Phase::Head;
                Write(c);
                if (c.phase == Connection::Phase::Head && !c.dead) {
                    // Pipelined requests wait in the buffer: frame the next one now.
                    c.started = Clock::now();
                    Parse(c);
                }
            }
        }
        for (std::size_t i = 0; i < polled.size(); ++i) {
            Connection& c = *polled[i];
            const short revents = fds[i + 2].revents;
            if (c.dead || !revents)
                continue;
            if (revents & POLLOUT)
                Write(c);
            else if (revents & (POLLIN | POLLHUP | POLLERR))
                Read(c);
        }
        // After the connections: making room may close one of those polled above.
        if (fds[1].revents & POLLIN) {
            // The listener stays readable while clients wait, so without a pause a full server
            // would wake at once, over and over. For 20 ms it is polled without events.
            if (!Accept() || m_connections.size() >= m_limits.maxConnections)
                acceptPausedUntil = Clock::now() + std::chrono::milliseconds(20);
        }
    }
}

// Takes the waiting clients and returns false only when descriptors have run out and no idle
// connection could be closed. Being at maxConnections is handled here too, by eviction or a 503.
bool HttpServer::Accept()
{
    // At most 64 per wake-up, so a rush of new clients cannot hold up the others; the rest stay in
    // the backlog for the next poll.
    for (int round = 0; round < 64; ++round) {
        const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EMFILE || errno == ENFILE) {
                // Out of descriptors: the longest idle connection makes room, or the client waits.
                Connection* oldest = nullptr;
                for (auto& [id, c] : m_connections)
                    if (c->Idle() && !c->dead && (!oldest || c->idleSince < oldest->idleSince))
                        oldest = c.get();
                if (!oldest)
                    return false;
                ::close(oldest->fd);
                oldest->fd = -1;
                m_connections.erase(oldest->id);
                // The waiting client was not taken by the failed call, so the next turn tries it
                // again with the freed descriptor.
                continue;
            }
            return true;
        }
        if (m_connections.size() >= m_limits.maxConnections) {
            Connection* oldest = nullptr;
            for (auto& [id, c] : m_connections)
                if (c->Idle() && !c->dead && (!oldest || c->idleSince < oldest->idleSince))
                    oldest = c.get();
            // Nobody is idle: this client gets a fixed answer sent straight to the socket, with no
            // Connection made for it and no call to the logger.
            if (!oldest) {
                static const std::string kBusy = "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
                [[maybe_unused]] const auto written = ::send(fd, kBusy.data(), kBusy.size(), MSG_NOSIGNAL);
                ::close(fd);
                continue;
            }
            ::close(oldest->fd);
            m_connections.erase(oldest->id);
        }
        const int yes = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        auto c = std::make_unique<Connection>();
        c->id = m_nextId++;
        c->fd = fd;
        c->idleSince = Clock::now();
        c->started = c->idleSince;
        m_connections.emplace(c->id, std::move(c));
    }
    m_open = m_connections.size();
    return true;
}

void HttpServer::Read(Connection& c)
{
    char buffer[64 * 1024];
    std::size_t taken = 0;
    // Checked before each receive, so a round can pass the limit by less than one 64 KiB buffer.
    // What is left keeps the socket readable for the next poll.
    while (taken < kReadRound) {
        const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            taken += static_cast<std::size_t>(n);
            // Late input is discarded, and lingerUntil stays as it was, so a client that keeps
            // sending cannot hold the connection open.
            if (c.phase == Connection::Phase::Lingering)
                continue;
            // Must come before the append, which ends the idle state; this is where the request's
            // clock starts.
            if (c.Idle())
                c.started = Clock::now();
            c.in.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            break;
        // The client closed (or failed): nothing more can arrive, and an answer could not be read.
        c.dead = true;
        return;
    }
    if (c.phase != Connection::Phase::Lingering)
        Parse(c);
}

void HttpServer::Write(Connection& c)
{
    while (c.sent < c.out.size()) {
        const ssize_t n = ::send(c.fd, c.out.data() + c.sent, c.out.size() - c.sent, MSG_NOSIGNAL);
        if (n > 0) {
            c.sent += static_cast<std::size_t>(n);
            c.writeSince = Clock::now();
            continue;
        }
        // The socket is full: `sent` keeps the place, and the loop polls for room because `out` is
        // not empty.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            return;
        c.dead = true;
        return;
    }
    c.out.clear();
    c.sent = 0;
    if (c.phase == Connection::Phase::Closing) {
        // Closing with unread input would reset the connection and could take the answer with
        // it: end our side, then read and drop what still comes for a short while.
        ::shutdown(c.fd, SHUT_WR);
        c.phase = Connection::Phase::Lingering;
        c.lingerUntil = Clock::now() + kLinger;
        c.in.clear();
        c.at = 0;
    }
}

// Answers with an error and ends the connection, since after bad framing the start of the next
// request is unknown. It destroys c.req and may clear the input buffer, so callers must return at
// once and not touch the request again.
void HttpServer::Refuse(Connection& c, int status, const std::string& reason)
{
    HttpRequest stub;
    // A timeout can come before any head was parsed; the logger then gets an empty request.
    HttpRequest& req = c.req ? *c.req : stub;
    HttpResponse res;
    res.status = status;
    res.Set(reason + "\n", "text/plain; charset=utf-8");
    c.out += Answer(req, res, true);
    c.writeSince = Clock::now();
    c.phase = Connection::Phase::Closing;
    c.req.reset();
    Write(c);
}

// Goes on as long as a step reports progress. ParseHead returns true when it has set the next
// phase, so a body already in the buffer is handled in the same call. Dispatch leaves the phase at
// Busy, which ends the loop and keeps pipelined requests buffered.
void HttpServer::Parse(Connection& c)
{
    while (!c.dead) {
        bool more = false;
        switch (c.phase) {
        case Connection::Phase::Head: more = ParseHead(c); break;
        case Connection::Phase::Body:
            // Nothing is taken until the whole body is here; its length was checked against
            // maxBody in ParseHead.
            if (c.Buffered() >= c.remaining) {
                c.req->body.assign(c.in, c.at, c.remaining);
                c.at += c.remaining;
                Dispatch(c);
            }
            break;
        case Connection::Phase::Chunks: more = ParseChunks(c); break;
        default: break;
        }
        if (!more)
            break;
    }
    c.Compact();
}

bool HttpServer::ParseHead(Connection& c)
{
    // Empty lines before a request are allowed.
    while (c.Buffered() >= 2 && c.in.compare(c.at, 2, "\r\n") == 0)
        c.at += 2;
    const std::size_t end = c.in.find("\r\n\r\n", c.at);
    // A complete head that is too large is refused as well: the buffer then holds the head and its
    // four closing bytes, so the test below also holds.
    if (end == std::string::npos || end - c.at > m_limits.maxHead) {
        if (c.Buffered() > m_limits.maxHead)
            Refuse(c, 431, "the request head is larger than " + std::to_string(m_limits.maxHead) + " bytes");
        return false;
    }
    const std::string head = c.in.substr(c.at, end - c.at);
    c.at = end + 4;
    c.req = std::make_unique<HttpRequest>();
    HttpRequest& req = *c.req;

    // The blank line was cut off, so the last header has no line end: find gives npos, the rest of
    // the head is taken as its line, and the loop stops. With no headers at all the loop does not
    // run.
    std::size_t lineEnd = head.find("\r\n");
    const std::string requestLine = head.substr(0, lineEnd);
    const auto space1 = requestLine.find(' ');
    const auto space2 = space1 == std::string::npos ? space1 : requestLine.find(' ', space1 + 1);
    // Exactly two spaces are allowed, so "GET /a b HTTP/1.1" is refused instead of guessing where
    // the target ends.
    if (space2 == std::string::npos || requestLine.find(' ', space2 + 1) != std::string::npos) {
        Refuse(c, 400, "a request line is METHOD TARGET VERSION");
        return false;
    }
    req.method = requestLine.substr(0, space1);
    req.target = requestLine.substr(space1 + 1, space2 - space1 - 1);
    req.version = requestLine.substr(space2 + 1);
    if (!IsToken(req.method) || req.target.empty() || req.target.front() != '/') {
        Refuse(c, 400, "a request line is METHOD /PATH VERSION");
        return false;
    }
    if (req.version != "HTTP/1.1" && req.version != "HTTP/1.0") {
        Refuse(c, 505, "HTTP/1.1 or HTTP/1.0 only");
        return false;
    }
    while (lineEnd != std::string::npos) {
        const std::size_t from = lineEnd + 2;
        lineEnd = head.find("\r\n", from);
        const std::string line = head.substr(from, lineEnd == std::string::npos ? std::string::npos : lineEnd - from);
        const auto colon = line.find(':');
        if (colon == std::string::npos || !IsToken(line.substr(0, colon))) {
            Refuse(c, 400, "a header line is NAME: VALUE");
            return false;
        }
        req.headers.emplace_back(line.substr(0, colon), Trimmed(line.substr(colon + 1)));
    }
    // Split before decoding, so an escaped question mark stays in the path: "/a%3Fb?c=1" gives the
    // path "/a?b" and c = "1".
    const auto question = req.target.find('?');
    req.path = Decoded(req.target.substr(0, question), false);
    if (question != std::string::npos)
        req.params = QueryOf(req.target.substr(question + 1));

    // The framing: one length (repeated only with the same value), or chunked, never both.
    std::optional<std::size_t> length;
    bool chunked = false;
    for (const auto& [name, value] : req.headers) {
        if (SameName(name, "Content-Length")) {
            std::size_t from = 0;
            while (from <= value.size()) {
                const std::size_t comma = std::min(value.find(',', from), value.size());
                const std::string digits = Trimmed(value.substr(from, comma - from));
                // Fifteen digits always fit what stoull returns, so it cannot throw. An empty
                // item, as in "5," or an empty header, is refused too.
                if (digits.empty() || digits.size() > 15 ||
                    !std::all_of(digits.begin(), digits.end(), [](char d) { return d >= '0' && d <= '9'; })) {
                    Refuse(c, 400, "Content-Length must be a number");
                    return false;
                }
                const std::size_t n = std::stoull(digits);
                // "5, 5" or two equal headers give 5; "5, 6" is refused, because it would leave
                // two possible ends for the body.
                if (length && *length != n) {
                    Refuse(c, 400, "two different Content-Length headers");
                    return false;
                }
                length = n;
                from = comma + 1;
            }
        } else if (SameName(name, "Transfer-Encoding")) {
            // A list such as "gzip, chunked" and a second Transfer-Encoding header both end here.
            if (Lowered(value) != "chunked" || chunked) {
                Refuse(c, 501, "only the chunked transfer coding is understood");
                return false;
            }
            chunked = true;
        } else if (SameName(name, "Content-Encoding")) {
            if (Lowered(value) != "identity") {
                Refuse(c, 415, "compressed request bodies are not accepted");
                return false;
            }
        }
    }
    if (chunked && length) {
        Refuse(c, 400, "Content-Length beside chunked framing");
        return false;
    }
    if (length && *length > m_limits.maxBody) {
        Refuse(c, 413, "the body is larger than 1 MiB");
        return false;
    }
    const std::string expect = Lowered(req.Header("Expect"));
    if (!expect.empty()) {
        if (expect != "100-continue") {
            Refuse(c, 417, "only Expect: 100-continue is understood");
            return false;
        }
        // Sent only if a body is due and none of it has arrived; a client that has already begun
        // sending isn't waiting for permission.
        if (req.version == "HTTP/1.1" && (chunked || length.value_or(0) > 0) && c.Buffered() == 0) {
            c.out += "HTTP/1.1 100 Continue\r\n\r\n";
            c.writeSince = Clock::now();
            Write(c);
        }
    }
    if (chunked) {
        c.phase = Connection::Phase::Chunks;
        c.chunk = Connection::Chunk::Size;
        c.trailer = 0;
    } else if (length.value_or(0) > 0) {
        c.phase = Connection::Phase::Body;
        c.remaining = *length;
    } else
        Dispatch(c);
    return true;
}

// Picks up at c.chunk, so a body may arrive cut at any byte: a state that lacks input returns
// false and is entered again after the next read. It returns true only once the request has been
// dispatched.
bool HttpServer::ParseChunks(Connection& c)
{
    while (true) {
        switch (c.chunk) {
        case Connection::Chunk::Size: {
            const std::size_t eol = c.in.find("\r\n", c.at);
            if (eol == std::string::npos) {
                if (c.Buffered() > kMaxChunkLine)
                    Refuse(c, 400, "a chunk size line is too long");
                return false;
            }
            const std::string line = c.in.substr(c.at, eol - c.at);
            // A chunk extension is dropped: "1a;x=1" leaves "1a", a chunk of 26 bytes.
            const std::string digits = Trimmed(line.substr(0, line.find(';')));
            if (digits.empty() || digits.size() > 15 ||
                !std::all_of(digits.begin(), digits.end(), [](char d) { return HexDigit(d) >= 0; })) {
                Refuse(c, 400, "a chunk size must be hexadecimal");
                return false;
            }
            const std::size_t size = std::stoull(digits, nullptr, 16);
            c.at = eol + 2;
            if (size == 0) {
                c.chunk = Connection::Chunk::Trailer;
                break;
            }
            // The body never grows past maxBody, so the subtraction cannot wrap. With a limit of
            // 1000 and 900 bytes read, a chunk of 101 is refused before any of it is stored.
            if (size > m_limits.maxBody - c.req->body.size()) {
                Refuse(c, 413, "the body is larger than 1 MiB");
                return false;
            }
            c.remaining = size;
            c.chunk = Connection::Chunk::Data;
            break;
        }
        case Connection::Chunk::Data: {
            // Takes what is there, even part of a chunk, and leaves the rest in `remaining`.
            const std::size_t n = std::min(c.Buffered(), c.remaining);
            c.req->body.append(c.in, c.at, n);
            c.at += n;
            c.remaining -= n;
            if (c.remaining > 0)
                return false;
            c.chunk = Connection::Chunk::DataEnd;
            break;
        }
        case Connection::Chunk::DataEnd:
            if (c.Buffered() < 2)
                return false;
            if (c.in.compare(c.at, 2, "\r\n") != 0) {
                Refuse(c, 400, "a chunk must end with CRLF");
                return false;
            }
            c.at += 2;
            c.chunk = Connection::Chunk::Size;
            break;
        case Connection::Chunk::Trailer: {
            const std::size_t eol = c.in.find("\r\n", c.at);
            if (eol == std::string::npos || c.trailer + (eol - c.at) > m_limits.maxHead) {
                if (c.trailer + c.Buffered() > m_limits.maxHead)
                    Refuse(c, 431, "the trailer is too large");
                return false;
            }
            // Trailer lines are skipped unread; the empty one ends the request.
            const bool last = eol == c.at;
            c.trailer += eol - c.at + 2;
            c.at = eol + 2;
            if (last) {
                Dispatch(c);
                return true;
            }
            break;
        }
        }
    }
}

// Hands the request to the workers. From here c.req is empty and the loop leaves the request alone
// until its answer comes back under the same id.
void HttpServer::Dispatch(Connection& c)
{
    c.phase = Connection::Phase::Busy;
    {
        std::lock_guard lock(m_mutex);
        m_queue.emplace_back(c.id, std::move(c.req));
    }
    m_work.notify_one();
}

// Runs on the loop's thread for refusals and on the workers for the rest, so the error handler and
// logger can be called at the same time from several threads. The error handler comes first, so
// the logger and Content-Length see the body it fills in.
std::string HttpServer::Answer(const HttpRequest& req, HttpResponse& res, bool close)
{
    if (res.status >= 400 && res.body.empty() && m_errorHandler)
        m_errorHandler(res);
    if (m_logger)
        m_logger(req, res);
    std::string bytes = "HTTP/1.1 " + std::to_string(res.status) + " " + Reason(res.status) + "\r\n";
    bytes += "Content-Type: " + res.contentType + "\r\nContent-Length: " + std::to_string(res.body.size()) + "\r\n";
    bytes += close ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n";
    bytes += res.body;
    return bytes;
}

void HttpServer::Work()
{
    while (true) {
        std::uint64_t id = 0;
        std::unique_ptr<HttpRequest> req;
        {
            std::unique_lock lock(m_mutex);
            m_work.wait(lock, [this] { return m_stop || !m_queue.empty(); });
            // Stopping comes before any work still queued.
            if (m_stop)
                return;
            id = m_queue.front().first;
            req = std::move(m_queue.front().second);
            m_queue.pop_front();
        }
        HttpResponse res;
        bool routed = false;
        for (const auto& [method, route] : m_routes) {
            std::smatch match;
            // A path that matches under another method falls through like an unknown one and ends
            // as 404.
            if (method != req->method || !std::regex_match(req->path, match, route.first))
                continue;
            // Group 0 is the whole path: "/a/([0-9]+)" on "/a/7" adds "/a/7" and then "7".
            for (const auto& group : match)
                req->matches.push_back(group.str());
            routed = true;
            try {
                route.second(*req, res);
            } catch (const std::exception& e) {
                // Whatever the handler had already set is thrown away, so no half-built answer
                // goes out under the 500.
                res = {};
                res.status = 500;
                res.Set(std::string("internal error: ") + e.what() + "\n", "text/plain; charset=utf-8");
            } catch (...) {
                res = {};
                res.status = 500;
                res.Set("internal error: unknown\n", "text/plain; charset=utf-8");
            }
            break;
        }
        if (!routed)
            res.status = 404;
        const std::string connection = Lowered(req->Header("Connection"));
        // HTTP/1.0 clients are always closed after one answer, even if they ask for keep-alive.
        const bool close = req->version != "HTTP/1.1" || connection.find("close") != std::string::npos;
        req->body.clear();
        Done done { id, Answer(*req, res, close), close };
        {
            std::lock_guard lock(m_mutex);
            // The answer must be in the list before Wake, or the loop could wake, find nothing and
            // go back to waiting.
            m_done.push_back(std::move(done));
        }
        Wake();
    }
}

} // namespace corvane
