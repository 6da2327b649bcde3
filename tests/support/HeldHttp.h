// An HTTP client for tests on the virtual clock: each request is recorded with the engine time it
// was made at and held until the test answers it, as the network would between two frames. An
// answer runs what waits for it at once (HttpRequest::WhenDone), so requests made there are
// recorded, and answered by the same call, as a real client does while the host sleeps.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/net/Http.h"

namespace velquin::testing {

class HeldHttp final : public platform::Http {
public:
    struct Request {
        std::string method;
        std::string url;
        platform::HttpFields fields;
        platform::HttpFields headers;
        double sentAt { 0 }; ///< engine time
        std::shared_ptr<platform::HttpRequestState> state;

        std::string Header(const std::string& name) const
        {
            for (const auto& [key, value] : headers)
                if (key == name)
                    return value;
            return "";
        }
    };
    /// A status for a request: 200 and others as the service's answer, 0 for no answer (a
    /// network error), a negative one to hold it.
    using Answers = std::function<int(const Request&)>;

    std::vector<Request> requests; ///< every request, in the order made
    std::size_t mostOut { 0 };     ///< the most requests out at once

    /// Makes a fresh client the current one and returns it.
    static std::shared_ptr<HeldHttp> Install()
    {
        auto client = std::make_shared<HeldHttp>();
        platform::Http::SetCurrent(client);
        return client;
    }

    std::size_t Out() const
    {
        return static_cast<std::size_t>(
            std::count_if(requests.begin(), requests.end(), [](const Request& r) { return !r.state->done; }));
    }

    /// Answers the requests out, in the order made, and those their answers make.
    void AnswerAll(const Answers& answers)
    {
        for (std::size_t i = 0; i < requests.size(); ++i) {
            if (requests[i].state->done)
                continue;
            const int status = answers(requests[i]);
            if (status >= 0)
                Answer(i, status);
        }
    }

    void Answer(std::size_t index, int status)
    {
        const auto state = requests[index].state;
        platform::HttpOutcome& outcome = state->outcome;
        outcome.status = status;
        outcome.networkError = status == 0;
        outcome.httpError = status >= 400;
        outcome.error = status == 0 ? "Connection refused" : status >= 400 ? "HTTP " + std::to_string(status)
                                                                           : "";
        outcome.text = status == 0 ? "" : "answer";
        outcome.bytesReceived = outcome.text.size();
        platform::Complete(*state);
    }

    platform::HttpRequest Get(const std::string& url, const platform::HttpOptions& options = {}) override
    {
        return Record("GET", url, {}, options);
    }
    platform::HttpRequest PostForm(const std::string& url, const platform::HttpFields& fields,
                                   const platform::HttpOptions& options = {}) override
    {
        return Record("POST", url, fields, options);
    }
    platform::HttpRequest Put(const std::string& url, const std::string&, const std::string& = "application/json",
                              const platform::HttpOptions& options = {}) override
    {
        return Record("PUT", url, {}, options);
    }
    platform::HttpRequest Delete(const std::string& url, const platform::HttpOptions& options = {}) override
    {
        return Record("DELETE", url, {}, options);
    }

private:
    platform::HttpRequest Record(std::string method, const std::string& url, const platform::HttpFields& fields,
                                 const platform::HttpOptions& options)
    {
        auto state = std::make_shared<platform::HttpRequestState>();
        requests.push_back({ std::move(method), url, fields, options.headers, platform::Engine::Get().Time(), state });
        mostOut = std::max(mostOut, Out());
        return platform::HttpRequest(state);
    }
};

} // namespace velquin::testing
