// The HTTP/1.1 front of corvane-dev: one thread waits on every connection with poll(), frames
// each request itself within hard bounds, and hands whole requests to a few worker threads, so
// that a slow, idle or hostile client costs one socket and never a thread. Bounds: the head, the
// decoded body (a chunked body is decoded and counted as it arrives and refused at the first byte
// over), the time a request may take to arrive, the idle time of a kept-alive connection, and
// the number of connections (the longest idle goes first). Pipelined requests are answered one
// by one in order. Compressed request bodies, conflicting lengths and a length beside chunked
// framing are refused.
//
// Not a general web server: no TLS, no compression, no ranges, no upgrades; routes are matched
// on the decoded path with a regular expression, in the order they were added.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace corvane {

struct HttpRequest {
    std::string method;
    std::string target;  ///< as sent: path and query
    std::string path;    ///< decoded, without the query
    std::string version; ///< "HTTP/1.1"
    std::vector<std::pair<std::string, std::string>> headers;
    std::multimap<std::string, std::string> params; ///< the query, decoded ("+" is a space)
    std::string body;                               ///< decoded from its framing
    std::vector<std::string> matches;               ///< the route's whole match, then its groups

    /// The first header `name` (any case), or "".
    std::string Header(const std::string& name) const;
    bool HasParam(const std::string& name) const { return params.count(name) > 0; }
    /// The first query field `name`, or "".
    std::string Param(const std::string& name) const;
};

struct HttpResponse {
    int status { 200 };
    std::string body;
    std::string contentType { "text/plain; charset=utf-8" };

    void Set(std::string content, std::string type)
    {
        body = std::move(content);
        contentType = std::move(type);
    }
};

struct HttpLimits {
    std::size_t maxHead { 16 * 1024 };
    std::size_t maxBody { 1024 * 1024 };              ///< decoded bytes; a body of exactly this size is taken
    std::chrono::milliseconds requestTime { 15'000 }; ///< from a request's first byte to its last
    std::chrono::milliseconds idleTime { 5'000 };     ///< a kept-alive connection waiting for a request
    std::chrono::milliseconds writeTime { 30'000 };   ///< for the client to take an answer
    std::size_t maxConnections { 4096 };
    int workers { 4 };
};

class HttpServer {
public:
    using Handler = std::function<void(const HttpRequest&, HttpResponse&)>;
    /// Called after each answer (the request's body may be empty by then).
    using Logger = std::function<void(const HttpRequest&, const HttpResponse&)>;
    /// Fills the body of a refusal or an error that has none yet.
    using ErrorHandler = std::function<void(HttpResponse&)>;

    explicit HttpServer(HttpLimits limits = {});
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    void Route(const std::string& method, const std::string& pattern, Handler handler);
    void SetLogger(Logger logger) { m_logger = std::move(logger); }
    void SetErrorHandler(ErrorHandler handler) { m_errorHandler = std::move(handler); }

    /// Binds `host` (a numeric address or "localhost") and `port` (0: a free one); the port, or -1.
    int Bind(const std::string& host, int port);
    /// Serves on the bound socket until Stop(); false when nothing is bound.
    bool Serve();
    /// Ends Serve() (from any thread).
    void Stop();

    /// The connections open now (for tests).
    std::size_t OpenConnections() const { return m_open.load(); }

private:
    struct Connection;
    struct Done {
        std::uint64_t connection;
        std::string bytes;
        bool close;
    };

    void Loop();
    /// Takes waiting connections; false when out of descriptors with none idle to close.
    bool Accept();
    void Read(Connection& c);
    void Write(Connection& c);
    /// Frames what `c` has buffered and dispatches each whole request.
    void Parse(Connection& c);
    bool ParseHead(Connection& c);
    bool ParseChunks(Connection& c);
    void Dispatch(Connection& c);
    void Refuse(Connection& c, int status, const std::string& reason);
    std::string Answer(const HttpRequest& req, HttpResponse& res, bool close);
    void Work();
    void Wake();

    HttpLimits m_limits;
    std::vector<std::pair<std::string, std::pair<std::regex, Handler>>> m_routes;
    Logger m_logger;
    ErrorHandler m_errorHandler;

    int m_listen { -1 };
    int m_wake[2] { -1, -1 };
    std::atomic<bool> m_stop { false };
    std::atomic<std::size_t> m_open { 0 };
    std::map<std::uint64_t, std::unique_ptr<Connection>> m_connections;
    std::uint64_t m_nextId { 1 };

    std::mutex m_mutex;
    std::condition_variable m_work;
    std::deque<std::pair<std::uint64_t, std::unique_ptr<HttpRequest>>> m_queue;
    std::vector<Done> m_done;
    std::vector<std::thread> m_workers;
};

} // namespace corvane
