/*
 * Sends HTTP requests through libcurl's multi interface and writes what came back into the state
 * shared with the caller's handle. Start pairs a curl easy handle with a Transfer in m_transfers
 * and gives it a first push; Poll and SleepUntilInput move it on afterwards. The curl callbacks
 * gather headers and body in the Transfer, and Finish takes it out of the map, fills the outcome,
 * frees the curl objects and completes the state last. Completion callbacks may re-enter the
 * client, so loops that finish transfers walk a copied list or curl's message queue, not the map.
 */
#include "platform/net/CurlHttp.h"

#include <algorithm>
#include <atomic>
#include <cctype>

#include <curl/curl.h>

#include <chrono>
#include <cmath>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/app/Log.h"
#include "platform/engine/Engine.h"

namespace velquin::platform {

// Owns what curl points into during a transfer: the error buffer, the header list and the target
// of the callbacks. It lives on the heap so those addresses stay put when the map rehashes, and it
// must outlive the easy handle.
struct CurlHttp::Transfer {
    std::shared_ptr<HttpRequestState> state;
    curl_slist* headers { nullptr };
    std::string body;
    std::string statusLine;
    HttpFields responseHeaders;
    std::size_t maxBytes { 0 }; ///< 0: no bound
    // Runs on across several header blocks of one transfer: a new status line clears
    // responseHeaders but not this count, so repeated interim responses still use up the bound.
    std::size_t headerBytes { 0 };
    bool tooLarge { false };
    char errorText[CURL_ERROR_SIZE] {};

    /// False (and marks the transfer) when `more` bytes would pass the bound.
    bool Fits(std::size_t more)
    {
        // Reaching the bound exactly is allowed: with maxBytes 100, 60 body bytes and 30 header
        // bytes, 10 more pass and 11 set tooLarge. The flag is not cleared again, so later calls
        // fail too.
        if (maxBytes && body.size() + headerBytes + more > maxBytes)
            tooLarge = true;
        return !tooLarge;
    }

    ~Transfer()
    {
        if (headers)
            curl_slist_free_all(headers);
    }
};

namespace {

size_t OnBody(char* data, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<CurlHttp::Transfer*>(user);
    if (!transfer->Fits(size * count))
        return 0; // libcurl ends the transfer with a write error
    // Appended by length, since the data is not null-terminated and may hold zero bytes.
    transfer->body.append(data, size * count);
    return size * count;
}

// Returns a view into the caller's buffer, so the result must be copied before that buffer goes
// away.
std::string_view Trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

// Called by curl with one complete header line at a time, the status line and the closing blank
// line included. The blank line has no colon and is counted but not stored.
size_t OnHeader(char* data, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<CurlHttp::Transfer*>(user);
    if (!transfer->Fits(size * count))
        return 0;
    transfer->headerBytes += size * count;
    std::string_view line = Trim(std::string_view(data, size * count));
    if (line.rfind("HTTP/", 0) == 0) {
        // A new response (after a redirect or a 100 Continue): its headers replace the last ones.
        transfer->statusLine = std::string(line);
        transfer->responseHeaders.clear();
    } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
        // Split at the first colon only, so "X: a:b" gives the value "a:b". The copies are needed
        // because curl's buffer is valid only during the callback.
        transfer->responseHeaders.emplace_back(std::string(Trim(line.substr(0, colon))),
                                               std::string(Trim(line.substr(colon + 1))));
    }
    return size * count;
}

// Rounds up so that a tiny positive limit does not become 0, which curl takes as "use the
// default": 0.0004 s gives 0.4 and then 1 ms.
long Milliseconds(double seconds) { return static_cast<long>(std::ceil(seconds * 1000.0)); }

/// The address of a transfer as the log may show it: a query can hold a token, so it is
/// written as "?<token>".
std::string WithoutQuery(std::string text)
{
    if (const auto query = text.find_first_of("?#"); query != std::string::npos)
        text = text.substr(0, query) + "?<token>";
    return text;
}

std::string UrlForLog(CURL* easy)
{
    // The string belongs to the easy handle, so this has to run before curl_easy_cleanup.
    char* url = nullptr;
    curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &url);
    return WithoutQuery(url ? url : "");
}

} // namespace

namespace {
// The process client's multi handle, for Wake() from other threads, and a wake not yet seen.
std::atomic<void*> s_multi { nullptr };
// Remembers a wake that came while nobody slept; the next sleep that still has time left consumes
// it and returns at once.
std::atomic<bool> s_woken { false };
} // namespace

// Only this instance publishes its multi handle, after its constructor has run, so a client built
// elsewhere is not reached by Wake's curl_multi_wakeup.
CurlHttp& CurlHttp::Instance()
{
    static CurlHttp s_instance;
    static const bool s_published = (s_multi = s_instance.m_multi, true);
    (void)s_published;
    return s_instance;
}

CurlHttp::CurlHttp()
{
    // A function-local static, so curl's global set-up runs once, before the first multi handle,
    // however many clients are built.
    static const bool s_initialized = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    (void)s_initialized;
    m_multi = curl_multi_init();
}

// The order matters: the pump's callbacks capture this and go first, and AbortAll needs m_multi
// still alive to detach its easy handles.
CurlHttp::~CurlHttp()
{
    m_pump.Remove();
    // A routine awaiting a request of this client resumes with "aborted" instead of never.
    AbortAll();
    void* published = m_multi;
    // Clears the published handle only if it is this client's own; destroying another client
    // leaves the process client's entry in place.
    s_multi.compare_exchange_strong(published, nullptr);
    if (m_multi)
        curl_multi_cleanup(m_multi);
}

HttpRequest CurlHttp::Get(const std::string& url, const HttpOptions& options)
{
    return Start(Method::Get, url, nullptr, {}, options);
}

HttpRequest CurlHttp::PostForm(const std::string& url, const HttpFields& fields, const HttpOptions& options)
{
    const std::string body = EncodeForm(fields);
    // The local body may die on return because Start has curl copy it.
    return Start(Method::Post, url, &body, "application/x-www-form-urlencoded", options);
}

HttpRequest CurlHttp::Put(const std::string& url, const std::string& body, const std::string& contentType,
                          const HttpOptions& options)
{
    return Start(Method::Put, url, &body, contentType, options);
}

HttpRequest CurlHttp::Delete(const std::string& url, const HttpOptions& options)
{
    return Start(Method::Delete, url, nullptr, {}, options);
}

namespace {
// Lets curl's URL parser find the host, so a port or user name does not end up in it. Gives ""
// when the URL does not parse; Start then carries on.
std::string HostOf(const std::string& url)
{
    std::string host;
    if (CURLU* parsed = curl_url()) {
        char* part = nullptr;
        if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
            curl_url_get(parsed, CURLUPART_HOST, &part, 0) == CURLUE_OK && part) {
            host = part;
            curl_free(part);
        }
        curl_url_cleanup(parsed);
    }
    return host;
}

// Matches whole labels without regard to case and with one trailing dot allowed: "Api.INVALID."
// matches, "notinvalid" does not.
bool IsReservedInvalidHost(std::string host)
{
    for (auto& c : host)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!host.empty() && host.back() == '.')
        host.pop_back();
    constexpr std::string_view kSuffix = ".invalid";
    return host == "invalid" ||
           (host.size() > kSuffix.size() && host.compare(host.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0);
}
} // namespace

// Builds and launches one request. The body must be non-null for Post and Put, whose branch
// dereferences it. An empty handle is returned when nothing could be started; its Outcome()
// reports a network error.
HttpRequest CurlHttp::Start(Method method, const std::string& url, const std::string* body,
                            const std::string& contentType, const HttpOptions& options)
{
    if (!m_multi || !(url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0))
        return {};
    if (const std::string host = HostOf(url); IsReservedInvalidHost(host)) {
        // ".invalid" never resolves; asking the resolver only waits for its time-out.
        HttpOutcome outcome;
        outcome.networkError = true;
        outcome.error = "Could not resolve host: " + host;
        return FinishedRequest(std::move(outcome));
    }
    CURL* easy = curl_easy_init();
    if (!easy)
        return {};
    auto transfer = std::make_unique<Transfer>();
    transfer->state = std::make_shared<HttpRequestState>();

    bool ok = curl_easy_setopt(easy, CURLOPT_URL, url.c_str()) == CURLE_OK;
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect would carry the body (and its sign-in token) to wherever the answer points.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // Keeps curl from using signals for its time-outs, which does not go well with several
    // threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorText);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
    transfer->maxBytes = options.maxResponseBytes;
    // Lets curl refuse early when the server announces a larger size; Fits catches answers that
    // announce none.
    if (options.maxResponseBytes > 0)
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxResponseBytes));
    if (options.timeoutSeconds > 0)
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, Milliseconds(options.timeoutSeconds));
    if (options.connectTimeoutSeconds > 0)
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, Milliseconds(options.connectTimeoutSeconds));
    // Fewer than 1 byte per second for this long counts as a stall. Curl takes whole seconds here,
    // so 0.5 is rounded up to 1, as 0 would switch the check off.
    if (options.stallTimeoutSeconds > 0) {
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME,
                         static_cast<long>(std::ceil(options.stallTimeoutSeconds)));
    }

    switch (method) {
    case Method::Get:
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        break;
    case Method::Post:
    case Method::Put:
        // The size has to be set before COPYPOSTFIELDS: curl then copies exactly that many bytes
        // instead of stopping at the first zero byte.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
        curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, body->c_str());
        // The post fields have made this a POST; only the verb on the request line is replaced.
        if (method == Method::Put)
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "PUT");
        break;
    case Method::Delete:
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "DELETE");
        break;
    }

    curl_slist* headers = nullptr;
    if (body) {
        headers = curl_slist_append(headers, ("Content-Type: " + contentType).c_str());
        // No "Expect: 100-continue" round trip before a large body.
        headers = curl_slist_append(headers, "Expect:");
    }
    for (const auto& [name, value] : options.headers)
        headers = curl_slist_append(headers, (name + ": " + value).c_str());
    // Curl does not copy the list, so the Transfer keeps it until the easy handle is gone.
    transfer->headers = headers;
    if (headers)
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);

    if (!ok || curl_multi_add_handle(m_multi, easy) != CURLM_OK) {
        // The easy handle goes first; the Transfer it points into is freed when the function
        // returns.
        curl_easy_cleanup(easy);
        return {};
    }
    // Taken before the Transfer is moved into the map, which leaves the local pointer null.
    HttpRequest request(transfer->state);
    m_transfers.emplace(easy, std::move(transfer));
    EnsurePump();
    // Handed to the socket now rather than at the next frame's pump, so the answer can arrive
    // while the host waits for that frame.
    int running = 0;
    // Only moves data. Even if the transfer ends here, Finish runs in a later Poll or Sleep, so
    // the caller still has time to register WhenDone.
    curl_multi_perform(m_multi, &running);
    return request;
}

void CurlHttp::EnsurePump()
{
    // After Engine::Reset the handle is stale: register with the new engine.
    if (!m_pump.Active())
        m_pump = Engine::Get().AddPump([this] { Poll(); }, [this](FrameNeed& need) {
            // The host's Sleep on this client watches the transfers and ends when one does; an
            // aborted one is finished by the next Poll.
            for (const auto& [easy, transfer] : m_transfers)
                if (transfer->state->aborted)
                    need.At(Engine::Get().Time()); });
}

void CurlHttp::Poll()
{
    if (m_transfers.empty())
        return;
    // Collected first because Finish erases from m_transfers, and a completion callback may insert
    // into it, either of which would upset the loop.
    std::vector<CURL*> aborted;
    for (auto& [easy, transfer] : m_transfers)
        if (transfer->state->aborted)
            aborted.push_back(easy);
    for (CURL* easy : aborted)
        Finish(easy, CURLE_ABORTED_BY_CALLBACK);

    int running = 0;
    curl_multi_perform(m_multi, &running);
    FinishEnded();
}

bool CurlHttp::FinishEnded()
{
    bool any = false;
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(m_multi, &left)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        // Handle and result are copied out first: the message is no longer valid once Finish
        // removes the easy handle.
        CURL* easy = message->easy_handle;
        const int result = message->data.result;
        Finish(easy, result);
        any = true;
    }
    return any;
}

void CurlHttp::Sleep(double seconds, int inputFd)
{
    // A negative descriptor means no input to watch. Transfers that end are still finished during
    // this sleep, but they do not cut it short.
    SleepUntilInput(seconds, inputFd >= 0 ? std::vector<int> { inputFd } : std::vector<int> {}, false);
}

void CurlHttp::Sleep(double seconds, const std::vector<int>& inputFds) { SleepUntilInput(seconds, inputFds, true); }

void CurlHttp::SleepUntilInput(double seconds, const std::vector<int>& inputFds, bool endWithTransfer)
{
    using Clock = std::chrono::steady_clock;
    // One fixed deadline on a steady clock, so extra rounds of the loop do not lengthen the sleep.
    const auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    std::vector<curl_waitfd> inputs;
    for (int fd : inputFds)
        inputs.push_back({ fd, CURL_WAIT_POLLIN, 0 });
    for (;;) {
        const auto left = until - Clock::now();
        // The time is tested first, so a wake that arrives as the sleep runs out stays set for the
        // next one.
        if (left <= Clock::duration::zero() || s_woken.exchange(false))
            return;
        // curl waits in whole milliseconds: the rest is slept exactly, so no frame starts late.
        const auto ms = std::chrono::floor<std::chrono::milliseconds>(left).count();
        // With 2.7 ms left, curl polls for at most 2 ms and a later round sleeps the remaining
        // fraction.
        if (ms == 0) {
            std::this_thread::sleep_for(left);
        } else {
            for (auto& input : inputs)
                input.revents = 0;
            int ready = 0;
            curl_multi_poll(m_multi, inputs.empty() ? nullptr : inputs.data(), static_cast<unsigned>(inputs.size()),
                            static_cast<int>(ms), &ready);
        }
        if (!m_transfers.empty()) {
            // If 3 transfers are in the map and 2 still run, one has ended. FinishEnded stands
            // before endWithTransfer in the test so that it runs for both kinds of sleep.
            int running = 0;
            curl_multi_perform(m_multi, &running);
            // Finished here, not at the next frame, so that whoever waits for an answer can
            // send its next request while the host sleeps.
            if (static_cast<std::size_t>(running) < m_transfers.size() && FinishEnded() && endWithTransfer)
                return;
        }
        for (const auto& input : inputs)
            if (input.revents != 0)
                return;
    }
}

void CurlHttp::Wake()
{
    // Set before curl is woken, so the sleeper finds the flag when its poll returns. Before
    // Instance() has published a handle, the flag alone does the work.
    s_woken = true;
    if (void* multi = s_multi.load())
        curl_multi_wakeup(multi);
}

void CurlHttp::AbortAll()
{
    std::vector<CURL*> all;
    for (auto& [easy, transfer] : m_transfers)
        all.push_back(easy);
    for (CURL* easy : all)
        Finish(easy, CURLE_ABORTED_BY_CALLBACK);
}

// Ends one transfer with a curl result code. A handle no longer in the map is ignored, as a
// callback run earlier in the same batch may have finished it already.
void CurlHttp::Finish(void* easy, int result)
{
    auto found = m_transfers.find(easy);
    if (found == m_transfers.end())
        return;
    // Taken out of the map before anything else, so a re-entrant call cannot finish the same
    // transfer twice.
    std::unique_ptr<Transfer> transfer = std::move(found->second);
    m_transfers.erase(found);

    HttpOutcome& outcome = transfer->state->outcome;
    const auto code = static_cast<CURLcode>(result);
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    // The order of the cases counts: a callback that stopped an oversized answer shows up as a
    // plain write error, so tooLarge is checked before the general error case.
    if (code == CURLE_ABORTED_BY_CALLBACK) {
        outcome.networkError = true;
        outcome.error = "aborted";
    } else if (transfer->tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        outcome.networkError = true;
        outcome.error = "answer larger than " + std::to_string(transfer->maxBytes) + " bytes: cut off";
        transfer->body.clear();
        GetLog().Write("\nDEVELOPER WARNING: HTTP: the answer from " + UrlForLog(easy) + " is larger than " +
                       std::to_string(transfer->maxBytes) + " bytes; the request failed.");
    } else if (char* target = nullptr; code == CURLE_OK && status >= 300 && status < 400 &&
                                       curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &target) == CURLE_OK && target) {
        // Reached only when the answer names a target. A 304 without one falls through to the last
        // case and counts as success.
        outcome.status = status;
        outcome.networkError = true;
        outcome.error = "redirect refused (HTTP " + std::to_string(status) + " to " + WithoutQuery(target) + ")";
        GetLog().Write("\nDEVELOPER WARNING: HTTP: " + UrlForLog(easy) +
                       " answered with a redirect, which is not followed; the request failed.");
    } else if (code != CURLE_OK) {
        outcome.networkError = true;
        outcome.error = transfer->errorText[0] ? transfer->errorText : curl_easy_strerror(code);
    } else {
        outcome.status = status;
        outcome.httpError = status >= 400;
        if (outcome.httpError)
            outcome.error = transfer->statusLine.empty() ? "HTTP " + std::to_string(status)
                                                         : transfer->statusLine;
    }
    // After an ordinary network error this is the part that had arrived; an oversized answer was
    // cleared above and gives 0.
    outcome.bytesReceived = transfer->body.size();
    outcome.text = std::move(transfer->body);
    outcome.headers = std::move(transfer->responseHeaders);

    // Detach, then clean up, and only then free the Transfer, since the easy handle points into
    // its error buffer and header list.
    curl_multi_remove_handle(m_multi, easy);
    curl_easy_cleanup(easy);
    // Last: what waits for the answer may make the next request on this client.
    const std::shared_ptr<HttpRequestState> state = transfer->state;
    transfer.reset();
    Complete(*state);
}

} // namespace velquin::platform
