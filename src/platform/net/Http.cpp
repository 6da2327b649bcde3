/*
 * Holds what HTTP clients share: the choice of current client, the request handle's behaviour and
 * the form encoding. Http::Current gives the replacement set through SetCurrent, or else the
 * libcurl client. A client ends a request by filling the outcome and calling Complete, which sets
 * done and then runs the callback stored by WhenDone; FinishedRequest makes a request that is done
 * from the start.
 */
#include "platform/net/Http.h"

#include <algorithm>
#include <cctype>

#include "platform/engine/StaticReset.h"
#include "platform/net/CurlHttp.h"

namespace velquin::platform {

namespace {

std::shared_ptr<Http>& Override()
{
    static std::shared_ptr<Http> s_override;
    return s_override;
}

// The replacement goes first, so callbacks run by AbortAll already get the real client from
// Current().
const StaticReset s_reset([] {
    Override().reset();
    CurlHttp::Instance().AbortAll();
});

} // namespace

// With repeated headers the first to arrive wins. Sizes are compared first because this form of
// std::equal does not check the second range's end.
std::string HttpOutcome::Header(std::string_view name) const
{
    for (const auto& [key, value] : headers) {
        if (key.size() == name.size() && std::equal(key.begin(), key.end(), name.begin(), [](unsigned char a, unsigned char b) {
                return std::tolower(a) == std::tolower(b);
            }))
            return value;
    }
    return "";
}

// For a request still running this is normally the default outcome, which does not count as
// failed, so check Done() first.
const HttpOutcome& HttpRequest::Outcome() const
{
    static const HttpOutcome s_notCreated = [] {
        HttpOutcome outcome;
        outcome.networkError = true;
        outcome.error = "request could not be created";
        return outcome;
    }();
    return m_state ? m_state->outcome : s_notCreated;
}

// Only leaves a mark; Done() stays false until the client acts on it.
void HttpRequest::Abort()
{
    if (m_state && !m_state->done)
        m_state->aborted = true;
}

bool HttpRequest::WhenDone(std::function<void()> landed) const
{
    // Also covers the empty handle, so m_state is not null below.
    if (Done())
        return false;
    m_state->whenDone = std::move(landed);
    return true;
}

void Complete(HttpRequestState& state)
{
    // Set before the callback runs, so Done() is already true inside it.
    state.done = true;
    // Moved out first: the callback may make the next request, or drop the last handle.
    if (auto landed = std::move(state.whenDone)) {
        state.whenDone = nullptr;
        landed();
    }
}

Http& Http::Current()
{
    if (auto& client = Override())
        return *client;
    return CurlHttp::Instance();
}

void Http::SetCurrent(std::shared_ptr<Http> client) { Override() = std::move(client); }

HttpRequest Http::PutForm(const std::string& url, const HttpFields& fields, const HttpOptions& options)
{
    return Put(url, EncodeForm(fields), "application/x-www-form-urlencoded", options);
}

std::string PercentEncode(std::string_view value)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    for (const char ch : value) {
        // Unsigned, because a negative char would index outside kHex. "/" is 0x2F, so its halves 2
        // and 15 give "%2F".
        const auto byte = static_cast<unsigned char>(ch);
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                                (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                                byte == '~';
        if (unreserved) {
            out += ch;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        }
    }
    return out;
}

// A space becomes "%20", not "+": the fields a="1 2" and b="" give "a=1%202&b=".
std::string EncodeForm(const HttpFields& fields)
{
    std::string out;
    for (const auto& [name, value] : fields) {
        if (!out.empty())
            out += '&';
        out += PercentEncode(name);
        out += '=';
        out += PercentEncode(value);
    }
    return out;
}

HttpRequest FinishedRequest(HttpOutcome outcome)
{
    auto state = std::make_shared<HttpRequestState>();
    state->done = true;
    state->outcome = std::move(outcome);
    return HttpRequest(std::move(state));
}

} // namespace velquin::platform
