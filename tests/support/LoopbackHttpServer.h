// A real HTTP server on 127.0.0.1 (an ephemeral port) for tests: a test sets the answer of each
// method and path, the server records every request it received and can hold an answer back
// for a while. It runs on its own threads; handlers run there too, so a handler touches nothing
// of the engine. Accepted sockets have TCP_NODELAY set.
// Requests run on a pool of eight threads; at most that many answers can be held back at once.
//
//   LoopbackHttpServer server;
//   server.Serve("GET", "/texts.json", { 200, R"({"items":[]})" });
//   auto request = platform::Http::Current().Get(server.Url("/texts.json"));
//
// Not a fake of any service: a later test builds the service's routes on top of it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/net/Http.h"

namespace httplib {
class Server;
}

namespace velquin::testing {

/// One request as the server received it.
struct RecordedRequest {
    std::string method;
    std::string path;             ///< without the query
    std::string query;            ///< the raw query after "?", "" when none
    platform::HttpFields params;  ///< the query's fields, decoded, in order
    platform::HttpFields headers; ///< names as received (httplib orders them by name)
    std::string body;             ///< the raw body
    platform::HttpFields form;    ///< a form body's fields, decoded, in order

    /// The first form field `name`, or "" when absent.
    std::string Form(std::string_view name) const;
    /// The request header `name` (case-insensitive), or "" when absent.
    std::string Header(std::string_view name) const;
};

/// The answer to a request.
struct Reply {
    Reply() = default;
    Reply(int status_, std::string body_, std::string contentType_ = "text/plain")
        : status(status_), body(std::move(body_)), contentType(std::move(contentType_)) { }

    int status { 200 };
    std::string body;
    std::string contentType { "text/plain" };
    platform::HttpFields headers;
    /// Real seconds to hold the answer back (ReleaseDelayed or the server's end cut it short).
    double delaySeconds { 0 };
};

class LoopbackHttpServer {
public:
    using Handler = std::function<Reply(const RecordedRequest&)>;

    /// Off: every answer closes its connection, so the server stops at once. On: connections stay
    /// open for further requests (for speed measurements); stopping then waits up to a second
    /// for a client that keeps one idle.
    enum class KeepAlive { Off,
                           On };

    /// Binds 127.0.0.1 on a free port and starts serving.
    explicit LoopbackHttpServer(KeepAlive keepAlive = KeepAlive::Off);
    /// Releases delayed answers, stops the server and joins its threads.
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    int Port() const { return m_port; }
    /// "http://127.0.0.1:PORT" followed by `path`.
    std::string Url(std::string_view path = "/") const;

    /// Answers `method` ("GET", "POST", "PUT", "DELETE", or "*" for any) on `path` (exact,
    /// without the query, or "*" for every path without a handler of its own) with `handler`. A
    /// later call for the same pair replaces it. Requests without a handler get 404.
    void Handle(const std::string& method, const std::string& path, Handler handler);
    /// Answers `method` on `path` with the same `reply` every time.
    void Serve(const std::string& method, const std::string& path, Reply reply);

    /// Every request received so far, in arrival order.
    std::vector<RecordedRequest> Requests() const;
    std::size_t RequestCount() const;
    /// Blocks up to `timeout` real time until at least `count` requests arrived.
    bool WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const;
    /// Lets every answer now held back go at once, and holds none back from now on.
    void ReleaseDelayed();

private:
    /// Records `request`, finds its handler and holds the answer back as asked (server thread).
    Reply Answer(RecordedRequest request);

    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port { 0 };

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::map<std::pair<std::string, std::string>, Handler> m_handlers;
    std::vector<RecordedRequest> m_requests;
    bool m_released { false };
    bool m_stopping { false };
};

/// Runs engine frames of `dt` seconds of virtual time, with a millisecond of real time between
/// them so that a loopback transfer can move, until `done` returns true or `limit` of real time
/// has passed. True when `done` became true.
bool FramesUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10),
                 double dt = 1.0 / 64.0);

} // namespace velquin::testing
