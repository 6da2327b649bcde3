// An HTTP client without a network, for tests, benchmarks and the fuzz target: every request is
// recorded and fails at once as a network error, so reports and downloads end without waiting.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/net/Http.h"

namespace velquin::testing {

class OfflineHttp final : public platform::Http {
public:
    struct Request {
        std::string method;
        std::string url;
        platform::HttpFields fields;
        std::string body;
    };
    std::vector<Request> requests;

    /// Makes a fresh offline client the current one and returns it.
    static std::shared_ptr<OfflineHttp> Install()
    {
        auto client = std::make_shared<OfflineHttp>();
        platform::Http::SetCurrent(client);
        return client;
    }

    platform::HttpRequest Get(const std::string& url, const platform::HttpOptions& = {}) override
    {
        return Record({ "GET", url, {}, {} });
    }
    platform::HttpRequest PostForm(const std::string& url, const platform::HttpFields& fields,
                                   const platform::HttpOptions& = {}) override
    {
        return Record({ "POST", url, fields, {} });
    }
    platform::HttpRequest Put(const std::string& url, const std::string& body, const std::string& = "application/json",
                              const platform::HttpOptions& = {}) override
    {
        return Record({ "PUT", url, {}, body });
    }
    platform::HttpRequest Delete(const std::string& url, const platform::HttpOptions& = {}) override
    {
        return Record({ "DELETE", url, {}, {} });
    }

private:
    platform::HttpRequest Record(Request request)
    {
        requests.push_back(std::move(request));
        platform::HttpOutcome outcome;
        outcome.networkError = true;
        outcome.error = "offline";
        return platform::FinishedRequest(outcome);
    }
};

} // namespace velquin::testing
