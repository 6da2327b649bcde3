// corvane-dev's HTTP service: the sign-in, user-list and password-reset calls, every report
// route of the app with its method, the remote resource folder, and the read-only development
// views ("/" as HTML; "/dev/reports?since=N" as JSON, "/dev/summary?since=N" as text and
// "/dev/last", the highest report id). One process; HttpServer bounds every connection (bodies
// to kMaxBody, slow and idle clients in time). Every text it stores must be UTF-8, and a report
// sent again with the same Idempotency-Key is answered as the first and stored once.
//
// Not the real Corvane service: no mail is sent (a reset becomes an outbox row), nothing is
// checked beyond what the app's calls need, and the views have no sign-in of their own (the
// service is meant for loopback).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "CorvaneStore.h"

namespace corvane {

class HttpServer;
struct HttpRequest;
struct HttpResponse;

struct ServiceOptions {
    std::string dbPath;                         ///< the SQLite file
    std::string resourcesDir;                   ///< served under /mobile-app/public/resources/; empty: none
    std::string seedPath;                       ///< accounts added when the database has none; empty: none
    std::int64_t tokenSeconds { 24 * 60 * 60 }; ///< how long a sign-in token stays valid
    /// Seconds since 1970 (UTC); empty: the system clock. Tests move it to expire tokens.
    std::function<std::int64_t()> clock;
    bool logRequests { true };                        ///< one line per request on standard output (path only, no query)
    std::chrono::milliseconds idleTime { 5'000 };     ///< a kept-alive connection waiting for a request
    std::chrono::milliseconds requestTime { 15'000 }; ///< for a whole request to arrive
};

class CorvaneService {
public:
    static constexpr std::size_t kMaxBody = 1024 * 1024;

    /// Opens the database and seeds it when empty; throws StoreError or std::runtime_error.
    explicit CorvaneService(ServiceOptions options);
    ~CorvaneService();
    CorvaneService(const CorvaneService&) = delete;
    CorvaneService& operator=(const CorvaneService&) = delete;

    /// Binds `host`:`port` (0: a free port); the bound port, or -1.
    int Bind(const std::string& host, int port);
    /// Serves on the bound socket until Stop(); false when it could not serve.
    bool Serve();
    /// Ends Serve() (from any thread).
    void Stop();
    /// Binds and serves on a thread of its own; the port, or -1. Stop() and the destructor end it.
    int Start(const std::string& host, int port);

    CorvaneStore& Store() { return *m_store; }

private:
    void Routes();
    std::int64_t Now() const;
    void SignIn(const HttpRequest& req, HttpResponse& res);
    void Supervised(const HttpRequest& req, HttpResponse& res);
    void Forgot(const HttpRequest& req, HttpResponse& res);
    void Report(const HttpRequest& req, HttpResponse& res, const char* type, const char* route);
    void Resource(const HttpRequest& req, HttpResponse& res);

    ServiceOptions m_options;
    std::unique_ptr<CorvaneStore> m_store;
    std::string m_unknownUserHash;
    std::unique_ptr<HttpServer> m_server;
    std::unique_ptr<std::thread> m_thread;
};

} // namespace corvane
