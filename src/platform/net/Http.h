// The HTTP client seam: GET, form-encoded POST, PUT with a raw body and DELETE, each returning a
// request handle at once. The transfer runs in the background of the frame loop (the real client
// is polled by an engine pump and never blocks a frame); its outcome is read from the handle once
// Done(), or awaited by a routine:
//
//   platform::Routine Fetch(std::string url) {
//       platform::HttpOutcome outcome = co_await platform::Http::Current().Get(url);
//       if (!outcome.Failed())
//           Use(outcome.text);
//   }
//
// Not a cache, not a cookie jar, and no retries: a caller that wants them builds them. No
// redirect is followed (a request body must not go to another host): a redirect fails.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/Routine.h"

namespace velquin::platform {

/// Name/value pairs kept in the order given (form fields, request and response headers).
using HttpFields = std::vector<std::pair<std::string, std::string>>;

/// What a finished request brought back.
struct HttpOutcome {
    long status { 0 };               ///< HTTP status code; 0 when no response arrived
    bool networkError { false };     ///< no response: refused, unresolved, timed out, stalled, aborted
    bool httpError { false };        ///< a response with status 400 or above
    std::string error;               ///< why it failed ("" on success): curl's message or the status line
    std::string text;                ///< the whole response body
    std::size_t bytesReceived { 0 }; ///< body bytes received
    HttpFields headers;              ///< response headers in arrival order, names as sent

    bool Failed() const { return networkError || httpError; }
    /// The value of the response header `name` (ASCII case-insensitive), or "" when absent.
    std::string Header(std::string_view name) const;
};

/// Per-request settings. Zero means "no limit".
struct HttpOptions {
    /// Body and header bytes kept of an answer unless a caller asks for more.
    static constexpr std::size_t kDefaultMaxResponseBytes = 4u * 1024u * 1024u;
    /// The bound for downloads of resource files (texts, prompt grammars).
    static constexpr std::size_t kDownloadMaxResponseBytes = 32u * 1024u * 1024u;
    static constexpr double kDefaultTimeoutSeconds = 120.0;

    HttpFields headers; ///< extra request headers, sent in this order
    /// Whole-transfer limit: a server that trickles cannot hold a request for ever.
    double timeoutSeconds { kDefaultTimeoutSeconds };
    double connectTimeoutSeconds { 0 }; ///< connection set-up limit (0: the client's default)
    /// A transfer on which no byte moves for this long fails as a network error.
    double stallTimeoutSeconds { 0 };
    /// An answer larger than this is cut off and the request fails as a network error.
    std::size_t maxResponseBytes { kDefaultMaxResponseBytes };
};

/// The shared state of one request; the client writes it on the main thread when the transfer
/// ends.
struct HttpRequestState {
    bool done { false };
    bool aborted { false };
    HttpOutcome outcome;
    /// Run once as the outcome is written (HttpRequest::WhenDone).
    std::function<void()> whenDone;
};

/// Marks `state` done and runs what waits for it: the one way a client ends a request.
void Complete(HttpRequestState& state);

/// Handle of one request. Copies share the request. Awaiting it in a routine resumes the routine
/// in the first routine phase after the transfer ended, with the outcome.
class HttpRequest {
public:
    HttpRequest() = default;
    explicit HttpRequest(std::shared_ptr<HttpRequestState> state) : m_state(std::move(state)) { }

    /// False for a handle that names no request (a request that could not be created).
    bool Valid() const { return static_cast<bool>(m_state); }
    /// True once the transfer ended (always true for an invalid handle).
    bool Done() const { return !m_state || m_state->done; }
    /// The outcome; meaningful once Done(). An invalid handle reports a network error.
    const HttpOutcome& Outcome() const;
    /// Stops the transfer; it ends as a network error "aborted". No-op once done.
    void Abort();
    /// Has `landed` run on the main thread the moment the client writes the outcome (in its
    /// pump, or while the host sleeps between frames), before a routine awaiting the request
    /// resumes, so that a caller can send its next request at once. False, and `landed` is
    /// dropped, when the request is done already. One callback a request: a later one replaces it.
    bool WhenDone(std::function<void()> landed) const;
    const std::shared_ptr<HttpRequestState>& State() const { return m_state; }

    bool await_ready() const noexcept { return Done(); }
    void await_suspend(Routine::Handle handle) const
    {
        auto state = m_state;
        handle.promise().WaitUntil([state] { return !state || state->done; });
    }
    HttpOutcome await_resume() const { return Outcome(); }

private:
    std::shared_ptr<HttpRequestState> m_state;
};

class Http {
public:
    virtual ~Http() = default;

    /// GET `url`, keeping the whole body as text.
    virtual HttpRequest Get(const std::string& url, const HttpOptions& options = {}) = 0;
    /// POST `fields` as application/x-www-form-urlencoded, percent-encoded, in the order given.
    virtual HttpRequest PostForm(const std::string& url, const HttpFields& fields,
                                 const HttpOptions& options = {}) = 0;
    /// PUT `body` unchanged with the given content type.
    virtual HttpRequest Put(const std::string& url, const std::string& body,
                            const std::string& contentType = "application/json",
                            const HttpOptions& options = {}) = 0;
    /// DELETE `url`.
    virtual HttpRequest Delete(const std::string& url, const HttpOptions& options = {}) = 0;
    /// PUT `fields` as an application/x-www-form-urlencoded body (through Put).
    HttpRequest PutForm(const std::string& url, const HttpFields& fields, const HttpOptions& options = {});

    /// The process's client: the libcurl client unless a test set another.
    static Http& Current();
    /// Replaces the current client; nullptr restores the real one. The harness reset restores
    /// it too.
    static void SetCurrent(std::shared_ptr<Http> client);
};

/// An already finished request with `outcome`, for clients that fail before sending.
HttpRequest FinishedRequest(HttpOutcome outcome);

/// `value` percent-encoded: ASCII letters, digits and "-", ".", "_", "~" pass, every other byte
/// becomes "%" and two upper-case hex digits. The one encoder of form bodies and path segments.
std::string PercentEncode(std::string_view value);
/// `fields` as an application/x-www-form-urlencoded body, names and values percent-encoded.
std::string EncodeForm(const HttpFields& fields);

} // namespace velquin::platform
