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

const StaticReset s_reset([] {
    Override().reset();
    CurlHttp::Instance().AbortAll();
});

} // namespace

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

void HttpRequest::Abort()
{
    if (m_state && !m_state->done)
        m_state->aborted = true;
}

Http& Http::Current()
{
    if (auto& client = Override())
        return *client;
    return CurlHttp::Instance();
}

void Http::SetCurrent(std::shared_ptr<Http> client) { Override() = std::move(client); }

HttpRequest FinishedRequest(HttpOutcome outcome)
{
    auto state = std::make_shared<HttpRequestState>();
    state->done = true;
    state->outcome = std::move(outcome);
    return HttpRequest(std::move(state));
}

} // namespace velquin::platform
