// A hostile HTTP peer on 127.0.0.1 for tests: it reads each request's head and body, then hands
// the raw socket to the test's responder, which writes whatever bytes it likes, as slowly as it
// likes (a trickle, a redirect, a body of hundreds of megabytes streamed in chunks). One thread
// per connection; responders run there and must return once Stopping() is true.
//
// Not a server of any service: LoopbackHttpServer is the well-behaved one.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace velquin::testing {

class RawHttpStub {
public:
    struct Request {
        std::string method;
        std::string path;
        std::string body;
    };
    using Responder = std::function<void(RawHttpStub& stub, int socket, const Request& request)>;

    /// Binds `host` (a 127.x.y.z address) on a free port and starts accepting.
    explicit RawHttpStub(Responder responder, const std::string& host = "127.0.0.1");
    /// Stops accepting, tells responders to stop, joins every thread.
    ~RawHttpStub();
    RawHttpStub(const RawHttpStub&) = delete;
    RawHttpStub& operator=(const RawHttpStub&) = delete;

    /// "http://HOST:PORT" followed by `path`.
    std::string Url(std::string_view path = "/") const;
    bool Stopping() const { return m_stopping; }
    std::vector<Request> Requests() const;
    /// Bytes the responders wrote so far.
    std::size_t BytesWritten() const { return m_written; }

    /// Writes all of `bytes`; false once the peer has gone or the stub stops.
    bool Send(int socket, std::string_view bytes);

    /// A responder: `head` (status line and headers, without the blank line), then `total` body
    /// bytes in chunks of `chunk`, one chunk every `pause`.
    static Responder Stream(std::string head, std::size_t total, std::size_t chunk,
                            std::chrono::milliseconds pause = std::chrono::milliseconds(0));

private:
    void AcceptLoop();
    void Serve(int socket);

    Responder m_responder;
    std::string m_host;
    int m_listen { -1 };
    int m_port { 0 };
    std::atomic<bool> m_stopping { false };
    std::atomic<std::size_t> m_written { 0 };
    std::thread m_acceptor;
    mutable std::mutex m_mutex;
    std::vector<std::thread> m_connections;
    std::vector<int> m_sockets;
    std::vector<Request> m_requests;
};

} // namespace velquin::testing
