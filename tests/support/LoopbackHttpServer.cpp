/*
 * Runs an HTTP server on its own threads that a test scripts and inspects. Each request is copied
 * into a record, stored, matched to a handler, held back if the reply asks for it, and then turned
 * into the response. One mutex guards the handlers, the records and the two flags that end delays;
 * one condition variable wakes both tests waiting for requests and answers being held. A separate
 * helper steps the engine while real time passes.
 */
#include "support/LoopbackHttpServer.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "platform/engine/Engine.h"

namespace velquin::testing {

namespace {

bool SameName(std::string_view a, std::string_view b)
{
    // Sizes are compared first because this form of equal reads as much of b as a has. The
    // unsigned char parameters keep tolower defined for bytes above 127.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

// "a=1&b=x%20y" into its fields, in order; "+" is a space as forms send it.
platform::HttpFields ParseFields(const std::string& text)
{
    platform::HttpFields fields;
    std::size_t start = 0;
    // For "a=1&b=x%20y" (11 characters) the parts end at 3 and 11; start then becomes 12 and the
    // loop ends. Empty parts, as in "a=1&&b=2", are skipped.
    while (start <= text.size() && !text.empty()) {
        std::size_t end = text.find('&', start);
        if (end == std::string::npos)
            end = text.size();
        std::string part = text.substr(start, end - start);
        if (!part.empty()) {
            // Splits at the first "=", so a value may contain more of them, and a part without one
            // becomes a name with an empty value. Decoding comes after splitting, so an encoded
            // "&" or "=" stays data.
            std::size_t eq = part.find('=');
            std::string name = eq == std::string::npos ? part : part.substr(0, eq);
            std::string value = eq == std::string::npos ? "" : part.substr(eq + 1);
            fields.emplace_back(httplib::detail::decode_url(name, true),
                                httplib::detail::decode_url(value, true));
        }
        start = end + 1;
    }
    return fields;
}

} // namespace

std::string RecordedRequest::Form(std::string_view name) const
{
    for (const auto& [key, value] : form)
        if (key == name)
            return value;
    return "";
}

std::string RecordedRequest::Header(std::string_view name) const
{
    for (const auto& [key, value] : headers)
        if (SameName(key, name))
            return value;
    return "";
}

LoopbackHttpServer::LoopbackHttpServer(KeepAlive keepAlive) : m_server(std::make_unique<httplib::Server>())
{
    m_server->set_tcp_nodelay(true);
    m_server->new_task_queue = [] { return new httplib::ThreadPool(8); };
    // An idle kept-alive connection holds its worker (and so the server's stop) until it times out.
    if (keepAlive == KeepAlive::Off)
        m_server->set_keep_alive_max_count(1);
    else
        m_server->set_keep_alive_timeout(1);
    auto serve = [this](const std::string& method) {
        // Captures method by value, since the handler outlives the call that made it.
        return [this, method](const httplib::Request& req, httplib::Response& res) {
            RecordedRequest recorded;
            recorded.method = method;
            std::string target = req.target.empty() ? req.path : req.target;
            std::size_t question = target.find('?');
            recorded.path = req.path;
            if (question != std::string::npos) {
                recorded.query = target.substr(question + 1);
                recorded.params = ParseFields(recorded.query);
            }
            for (const auto& [name, value] : req.headers)
                recorded.headers.emplace_back(name, value);
            recorded.body = req.body;
            // A prefix test, so a content type followed by "; charset=utf-8" still counts as a
            // form.
            if (req.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0)
                recorded.form = ParseFields(req.body);
            Reply reply = Answer(std::move(recorded));
            res.status = reply.status;
            for (const auto& [name, value] : reply.headers)
                res.set_header(name, value);
            res.set_content(reply.body, reply.contentType);
        };
    };
    m_server->Get(".*", serve("GET"));
    m_server->Post(".*", serve("POST"));
    m_server->Put(".*", serve("PUT"));
    m_server->Delete(".*", serve("DELETE"));
    m_server->Patch(".*", serve("PATCH"));

    // Binding happens before the thread starts, so the port is known once the constructor returns.
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0)
        throw std::runtime_error("LoopbackHttpServer: cannot bind 127.0.0.1");
    // The socket listens already; connections made before the accept loop starts just queue.
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // stop() does nothing to a server whose loop has not begun: wait for it (bounded).
    for (int i = 0; i < 5000 && !m_server->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    {
        // The flag changes under the mutex so that a held answer cannot miss it between its check
        // and its sleep. Held answers are woken before the stop and join, which would otherwise
        // wait out their delays.
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_server->stop();
    if (m_thread.joinable())
        m_thread.join();
}

std::string LoopbackHttpServer::Url(std::string_view path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + std::string(path);
}

void LoopbackHttpServer::Handle(const std::string& method, const std::string& path, Handler handler)
{
    std::lock_guard lock(m_mutex);
    m_handlers[{ method, path }] = std::move(handler);
}

void LoopbackHttpServer::Serve(const std::string& method, const std::string& path, Reply reply)
{
    Handle(method, path, [reply](const RecordedRequest&) { return reply; });
}

std::vector<RecordedRequest> LoopbackHttpServer::Requests() const
{
    std::lock_guard lock(m_mutex);
    // Returns a copy, as server threads may append while the caller reads.
    return m_requests;
}

std::size_t LoopbackHttpServer::RequestCount() const
{
    std::lock_guard lock(m_mutex);
    return m_requests.size();
}

bool LoopbackHttpServer::WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    // The condition is checked before waiting, so requests that already arrived return true even
    // with a zero timeout.
    return m_changed.wait_for(lock, timeout, [&] { return m_requests.size() >= count; });
}

void LoopbackHttpServer::ReleaseDelayed()
{
    {
        std::lock_guard lock(m_mutex);
        m_released = true;
    }
    m_changed.notify_all();
}

Reply LoopbackHttpServer::Answer(RecordedRequest request)
{
    // The handler is copied under the lock and run outside it, so it may itself call Handle or
    // Requests without deadlock, and other requests proceed meanwhile.
    Handler handler;
    {
        std::lock_guard lock(m_mutex);
        m_requests.push_back(request);
        auto found = m_handlers.find({ request.method, request.path });
        // An exact path outranks an exact method: for GET "/a", a handler for "*" on "/a" wins
        // over one for GET on "*".
        if (found == m_handlers.end())
            found = m_handlers.find({ "*", request.path });
        if (found == m_handlers.end())
            found = m_handlers.find({ request.method, "*" });
        if (found == m_handlers.end())
            found = m_handlers.find({ "*", "*" });
        if (found != m_handlers.end())
            handler = found->second;
    }
    // Waiters wake before the handler runs, so a counted request may not have been answered yet.
    m_changed.notify_all();
    Reply reply;
    if (handler)
        reply = handler(request);
    else
        reply = { 404, "Not Found" };
    if (reply.delaySeconds > 0) {
        std::unique_lock lock(m_mutex);
        // Waiting gives up the mutex, so other requests are still recorded during the delay; if
        // either flag is already set, there is no wait.
        m_changed.wait_for(lock, std::chrono::duration<double>(reply.delaySeconds),
                           [&] { return m_stopping || m_released; });
    }
    return reply;
}

bool FramesUntil(const std::function<bool()>& done, std::chrono::milliseconds limit, double dt)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The condition is tested before the deadline, so it runs no frame when already true, and
    // success in the last frame still counts. With the default dt, 64 frames advance virtual time
    // by one second, whatever real time they take.
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        platform::Engine::Get().Frame(dt);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace velquin::testing
