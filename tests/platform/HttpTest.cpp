/*
 * Drives the HTTP client against real servers on the loopback interface and checks both what the
 * caller gets back and what the server received. A request is made through Http::Current() or a
 * client of its own, moves on while engine frames run or while the host sleeps in CurlHttp::Sleep,
 * and ends in an HttpOutcome that tells network errors from HTTP error statuses. Most tests wait
 * by running frames through Finish, while those about the sleep avoid frames on purpose.
 * LoopbackHttpServer gives well-formed replies by method and path, and RawHttpStub sends raw
 * streams for oversized, slow and redirecting answers.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/app/Log.h"
#include "platform/engine/GameObject.h"
#include "platform/net/CurlHttp.h"
#include "platform/net/Http.h"
#include "support/LoopbackHttpServer.h"
#include "support/RawHttpStub.h"
#include "support/TestEngine.h"

namespace velquin {
namespace {

using platform::Http;
using platform::HttpFields;
using platform::HttpOutcome;
using platform::HttpRequest;
using testing::FramesUntil;
using testing::LoopbackHttpServer;
using testing::Reply;

// Runs frames until the request is done, then returns its outcome. The request must be valid; one
// that could not be created is checked without this helper. The checks here are EXPECTs, so after
// a timeout the outcome is still returned and the caller's own checks run too.
HttpOutcome Finish(const HttpRequest& request)
{
    EXPECT_TRUE(request.Valid());
    EXPECT_TRUE(FramesUntil([&] { return request.Done(); })) << "request never finished";
    return request.Outcome();
}

// A large body with every byte value, NULs included: the whole body comes back unchanged.
TEST(HttpTest, GetKeepsTheWholeBodyAndReportsHeaders)
{
    testing::TestEngine t;
    LoopbackHttpServer server;
    std::string body;
    // 300000 is 1171 full rounds of the 256 byte values and 224 bytes more, so zero bytes occur
    // throughout and a body cut at the first one would be caught.
    for (int i = 0; i < 300000; ++i)
        body += static_cast<char>(i % 256);
    Reply reply(200, body, "application/octet-stream");
    reply.headers = { { "X-Velquin-Test", "yes" } };
    server.Serve("GET", "/file.bin", reply);

    platform::HttpOptions options;
    options.headers = { { "X-Asked-By", "test" } };
    HttpOutcome outcome = Finish(Http::Current().Get(server.Url("/file.bin?a=1&b=two"), options));

    EXPECT_FALSE(outcome.Failed());
    EXPECT_EQ(outcome.status, 200);
    EXPECT_EQ(outcome.error, "");
    EXPECT_EQ(outcome.bytesReceived, body.size());
    // Compared as a bool, so a mismatch doesn't print 300000 binary bytes.
    EXPECT_TRUE(outcome.text == body);
    // Header names match whatever their case, and an absent header reads as an empty string.
    EXPECT_EQ(outcome.Header("x-velquin-test"), "yes");
    EXPECT_EQ(outcome.Header("Content-Type"), "application/octet-stream");
    EXPECT_EQ(outcome.Header("X-Absent"), "");

    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, "/file.bin");
    EXPECT_EQ(requests[0].query, "a=1&b=two");
    EXPECT_EQ(requests[0].Header("x-asked-by"), "test");
}

TEST(HttpTest, FormPostKeepsFieldOrderAndPercentEncodes)
{
    testing::TestEngine t;
    LoopbackHttpServer server;
    server.Serve("POST", "/api/auth/token", { 200, "{}" });
    // The values hold characters that would break the form if sent raw: & would start a new field,
    // = and % are syntax, and + would decode to a space. The last two bytes are one UTF-8 letter,
    // encoded byte by byte as %C3%A9.
    const HttpFields fields = {
        { "username", "ann@example.org" },
        { "password", "p&ss=w rd+%\xC3\xA9" },
        { "empty", "" },
        { "a field", "1" },
    };
    HttpOutcome outcome = Finish(Http::Current().PostForm(server.Url("/api/auth/token"), fields));
    EXPECT_FALSE(outcome.Failed());

    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(requests[0].body,
              "username=ann%40example.org&password=p%26ss%3Dw%20rd%2B%25%C3%A9&empty=&a%20field=1");
    // Decoded by the server, the fields equal the ones sent, in order, with the empty value kept.
    EXPECT_EQ(requests[0].form, fields);
}

// Larger than curl's 1 KiB threshold for "Expect: 100-continue": it is sent at once anyway.
TEST(HttpTest, PutSendsTheRawBodyAndDeleteItsTarget)
{
    testing::TestEngine t;
    LoopbackHttpServer server;
    server.Serve("PUT", "/api/report", { 201, "created" });
    server.Serve("DELETE", "/api/report/7", { 204, "" });
    // Holds an escaped \n inside the JSON text and a real newline at its end; both must arrive as
    // they are, since the body is compared byte for byte.
    std::string json = "{\"text\":\"line one\\nline two\",\"pad\":\"" + std::string(4000, 'x') + "\"}\n";

    HttpOutcome put = Finish(Http::Current().Put(server.Url("/api/report"), json, "application/json"));
    HttpOutcome del = Finish(Http::Current().Delete(server.Url("/api/report/7?auth_token=abc")));

    EXPECT_EQ(put.status, 201);
    EXPECT_EQ(put.text, "created");
    EXPECT_EQ(del.status, 204);
    EXPECT_FALSE(del.Failed());
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "PUT");
    EXPECT_EQ(requests[0].body, json);
    EXPECT_EQ(requests[0].Header("Content-Type"), "application/json");
    // An empty string means the header was not sent, so no round trip is spent waiting for the
    // server's go-ahead.
    EXPECT_EQ(requests[0].Header("Expect"), "");
    EXPECT_EQ(requests[1].method, "DELETE");
    EXPECT_EQ(requests[1].path, "/api/report/7");
    EXPECT_EQ(requests[1].query, "auth_token=abc");
    EXPECT_EQ(requests[1].body, "");
}

TEST(HttpTest, ErrorStatusesSetTheHttpErrorFlagAndKeepTheBody)
{
    struct Case {
        int status;
        bool httpError;
    };
    // 399 and 400 mark the edge: a status is an HTTP error from 400 up. An error status is still a
    // complete answer, so networkError stays false and the body is kept.
    for (Case c : { Case { 200, false }, Case { 201, false }, Case { 399, false }, Case { 400, true },
                    Case { 404, true }, Case { 500, true }, Case { 503, true } }) {
        SCOPED_TRACE(c.status);
        testing::TestEngine t;
        LoopbackHttpServer server;
        server.Serve("GET", "/x", { c.status, "body " + std::to_string(c.status) });
        HttpOutcome outcome = Finish(Http::Current().Get(server.Url("/x")));
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.httpError, c.httpError);
        EXPECT_FALSE(outcome.networkError);
        EXPECT_EQ(outcome.text, "body " + std::to_string(c.status));
        if (c.httpError)
            EXPECT_NE(outcome.error.find(std::to_string(c.status)), std::string::npos) << outcome.error;
        else
            EXPECT_EQ(outcome.error, "");
    }
}

TEST(HttpTest, RefusedConnectionSetsTheNetworkErrorFlag)
{
    testing::TestEngine t;
    std::string url;
    {
        // Its address is copied out before the inner scope ends, so the request goes to a port
        // where nothing listens any more.
        LoopbackHttpServer gone; // a port that was free a moment ago and is closed now
        url = gone.Url("/x");
    }
    HttpOutcome outcome = Finish(Http::Current().Get(url));
    EXPECT_TRUE(outcome.networkError);
    EXPECT_FALSE(outcome.httpError);
    // No answer came, so there is no status to report.
    EXPECT_EQ(outcome.status, 0);
    EXPECT_NE(outcome.error, "");
}

// The client's pump goes with it: the next frame touches nothing of it, and what it had in
// flight ends as aborted instead of never.
TEST(HttpTest, AClientDestroyedWithARequestInFlightEndsItAndLeavesNoPump)
{
    testing::TestEngine t;
    LoopbackHttpServer server;
    server.Serve("GET", "/x", Reply(200, "late"));
    HttpRequest request;
    {
        // A client of this scope, apart from the shared one, so that its destructor runs while the
        // request is still open. No frame runs before that, which keeps the request unfinished;
        // the handle outside outlives its client.
        platform::CurlHttp http;
        request = http.Get(server.Url("/x"));
        ASSERT_TRUE(request.Valid());
        EXPECT_FALSE(request.Done());
    }
    t.Frame();
    t.Frame();
    ASSERT_TRUE(request.Done());
    EXPECT_TRUE(request.Outcome().networkError);
    EXPECT_EQ(request.Outcome().error, "aborted");
}

TEST(HttpTest, RequestsThatCannotBeCreatedAreInvalidAndFailed)
{
    testing::TestEngine t;
    // Nothing to fetch, two schemes the client doesn't take, and text that is no URL. Each request
    // is done as soon as it is returned, so code that waits for it doesn't hang; no frame is run
    // here.
    for (const char* url : { "", "file:///etc/passwd", "ftp://127.0.0.1/x", "not a url" }) {
        SCOPED_TRACE(url);
        HttpRequest request = Http::Current().Get(url);
        EXPECT_FALSE(request.Valid());
        EXPECT_TRUE(request.Done());
        EXPECT_TRUE(request.Outcome().networkError);
    }
}

TEST(HttpTest, StalledTransferFailsAfterTheStallTimeout)
{
    testing::TestEngine t;
    LoopbackHttpServer server;
    Reply slow(200, "late");
    slow.delaySeconds = 5;
    server.Serve("GET", "/slow", slow);
    platform::HttpOptions options;
    // The reply is held for 5 s but the client gives up after 1 s without data. The limit of 4 s
    // below lies between the two, so the test can't pass by waiting for the reply.
    options.stallTimeoutSeconds = 1;
    const auto start = std::chrono::steady_clock::now();
    HttpOutcome outcome = Finish(Http::Current().Get(server.Url("/slow"), options));
    EXPECT_TRUE(outcome.networkError);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
    server.ReleaseDelayed();
}

TEST(HttpTest, AbortEndsTheRequestAsANetworkError)
{
    testing::TestEngine t;
    LoopbackHttpServer server;
    Reply slow(200, "late");
    slow.delaySeconds = 5;
    server.Serve("GET", "/slow", slow);
    HttpRequest request = Http::Current().Get(server.Url("/slow"));
    // Waits until the server has seen the request, so the abort hits a transfer under way and not
    // one still to be sent.
    ASSERT_TRUE(FramesUntil([&] { return server.RequestCount() > 0; }));
    request.Abort();
    HttpOutcome outcome = Finish(request);
    EXPECT_TRUE(outcome.networkError);
    EXPECT_EQ(outcome.error, "aborted");
    // The client must let go of the transfer too, not just mark the handle as done.
    EXPECT_EQ(platform::CurlHttp::Instance().Pending(), 0u);
    server.ReleaseDelayed();
}

// A request goes out while the host sleeps between frames, not at the next frame.
TEST(HttpTest, ARequestReachesTheServerWhileTheHostSleeps)
{
    testing::TestEngine t;
    LoopbackHttpServer server;
    server.Serve("GET", "/ping", { 200, "pong" });
    // Finishes one request normally first, so the second is tried on a client that has already
    // been at work.
    ASSERT_FALSE(Finish(Http::Current().Get(server.Url("/ping"))).Failed());
    const HttpRequest second = Http::Current().Get(server.Url("/ping"));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Only Sleep is called here, no frame, so the request can reach the server by no other way.
    // The deadline turns a request that never leaves into a failed check instead of a hang.
    while (server.RequestCount() < 2 && std::chrono::steady_clock::now() < deadline)
        platform::CurlHttp::Instance().Sleep(0.01);
    EXPECT_EQ(server.RequestCount(), 2u);
    EXPECT_FALSE(Finish(second).Failed());
}

// What waits for an answer runs while the host sleeps, before any frame, and may make its next
// request there: five requests, each made by the last one's answer, all within one sleep; a
// request already done keeps no callback.
TEST(HttpTest, AnAnswerCallbackRunsInTheSleepAndMayMakeTheNextRequest)
{
    testing::TestEngine t;
    LoopbackHttpServer server;
    server.Serve("GET", "/ping", { 200, "pong" });
    std::vector<long> statuses;
    // A std::function so that the lambda can call itself by name. The callbacks hold it and
    // statuses by reference, so both must live until the last answer is in.
    std::function<void()> next = [&] {
        const HttpRequest request = Http::Current().Get(server.Url("/ping"));
        // The callback takes its own copy of the request, because the local is gone once next
        // returns, long before the answer. WhenDone returns true when it has kept the callback.
        ASSERT_TRUE(request.WhenDone([&, request] {
            EXPECT_TRUE(request.Done());
            statuses.push_back(request.Outcome().status);
            // Answers one to four each send another request and the fifth sends none, which gives
            // five in all.
            if (statuses.size() < 5)
                next();
        }));
    };
    next();
    const std::uint64_t frames = t.engine().FrameCount();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (statuses.size() < 5 && std::chrono::steady_clock::now() < deadline)
        platform::CurlHttp::Instance().Sleep(0.01);
    EXPECT_EQ(statuses, (std::vector<long>(5, 200)));
    // No frame ran between the first request and the last answer, so every callback ran inside
    // Sleep.
    EXPECT_EQ(t.engine().FrameCount(), frames);
    EXPECT_EQ(server.RequestCount(), 5u);
    // On a request that is already done, WhenDone returns false and doesn't run the callback, so
    // the caller has to handle that case itself.
    EXPECT_FALSE(platform::FinishedRequest({}).WhenDone([] { ADD_FAILURE() << "kept by a finished request"; }));
}

struct Fetcher : platform::Component {
    std::string url;
    std::vector<std::string> steps;
    std::uint64_t resumedInFrame { 0 };
    // Runs in a frame after the component was added, which leaves the tests time to set url first.
    void Start() override { StartRoutine(Fetch()); }
    // Adds one step before the wait and one after it, so a size of 1 means suspended and 2 means
    // resumed. The tests read its progress from that.
    platform::Routine Fetch()
    {
        steps.push_back("sent");
        HttpOutcome outcome = co_await Http::Current().Get(url);
        resumedInFrame = platform::Engine::Get().FrameCount();
        steps.push_back(std::to_string(outcome.status) + " " + outcome.text);
    }
};

TEST(HttpTest, RoutineResumesWithTheOutcome)
{
    testing::TestEngine t;
    LoopbackHttpServer server;
    server.Serve("GET", "/hello", { 200, "hello" });
    auto& fetcher = t.engine().CreateObject("fetcher").AddComponent<Fetcher>();
    fetcher.url = server.Url("/hello");
    ASSERT_TRUE(FramesUntil([&] { return fetcher.steps.size() == 2; }));
    EXPECT_EQ(fetcher.steps, (std::vector<std::string> { "sent", "200 hello" }));
}

// A routine whose owner goes away never resumes, even when its answer arrives later.
TEST(HttpTest, RoutineOfADestroyedOwnerNeverResumes)
{
    testing::TestEngine t;
    LoopbackHttpServer server;
    Reply slow(200, "late");
    slow.delaySeconds = 0.2;
    server.Serve("GET", "/slow", slow);
    auto& object = t.engine().CreateObject("fetcher");
    auto& fetcher = object.AddComponent<Fetcher>();
    fetcher.url = server.Url("/slow");
    // Holds the component alive after its object is destroyed, so its steps can still be read.
    auto keep = std::static_pointer_cast<Fetcher>(fetcher.shared_from_this());
    // Runs Start, which sends the request and suspends the routine with one step recorded.
    t.Frame();
    ASSERT_EQ(keep->steps.size(), 1u);
    t.engine().Destroy(object);
    t.Frame();
    // Waits until the client has nothing in flight, then runs another second of frames, so a
    // routine that wrongly resumed would have had its chance to add a second step.
    EXPECT_TRUE(FramesUntil([] { return platform::CurlHttp::Instance().Pending() == 0; }));
    t.Run(1.0);
    EXPECT_EQ(keep->steps.size(), 1u);
}

// The built-in service and resource addresses use ".invalid" hosts; they fail at once instead of
// waiting for a resolver's time-out on a machine without DNS.
TEST(HttpTest, ReservedInvalidHostsFailAtOnceAsNetworkErrors)
{
    testing::TestEngine t;
    // The second host has mixed case and a trailing dot, which is still the same reserved domain
    // and must be recognised.
    for (const char* url : { "https://resources.invalid/mobile-app/x.json", "http://DEV.Corvane.INVALID./api" }) {
        SCOPED_TRACE(url);
        HttpRequest request = Http::Current().Get(url);
        // Checked with no frame in between: the request must be done when Get returns.
        ASSERT_TRUE(request.Done());
        EXPECT_TRUE(request.Outcome().networkError);
        EXPECT_NE(request.Outcome().error.find("Could not resolve host"), std::string::npos);
    }
}

// Hostile answers: each ends as a failed request, promptly, with the body cut off at its bound
// (a 400 MB answer is streamed by the stub, never held by the client) and a warning where the
// server misbehaved.
TEST(HttpTest, HugeTrickledAndRedirectedAnswersFail)
{
    using testing::RawHttpStub;
    using namespace std::chrono_literals;
    // Equals the announced Content-Length of 400000000 and fits in a 32-bit unsigned.
    constexpr std::size_t k400MB = 400u * 1000u * 1000u;
    struct Case {
        const char* name;
        RawHttpStub::Responder responder;
        std::size_t maxResponseBytes;
        double timeoutSeconds;
        const char* error;
        const char* warning;
    };
    // The byte bounds are 1u << 20 = 1048576 and 1u << 16 = 65536, the numbers the messages must
    // name. In the last row the empty error text matches any message, and the null warning skips
    // the log check.
    const Case cases[] = {
        { "announced 400 MB", RawHttpStub::Stream("HTTP/1.1 200 OK\r\nContent-Length: 400000000", k400MB, 65536),
          1u << 20, 0, "answer larger than 1048576 bytes", "is larger than 1048576 bytes" },
        { "400 MB until close", RawHttpStub::Stream("HTTP/1.1 200 OK\r\nConnection: close", k400MB, 65536),
          1u << 20, 0, "answer larger than 1048576 bytes", "is larger than 1048576 bytes" },
        { "endless headers", RawHttpStub::Stream("HTTP/1.1 200 OK\r\nX-A: 1", k400MB, 100, 0ms),
          1u << 16, 0, "answer larger than 65536 bytes", "is larger than 65536 bytes" },
        { "two bytes every 50 ms", RawHttpStub::Stream("HTTP/1.1 200 OK\r\nContent-Length: 1000", 1000, 2, 50ms),
          0, 1.0, "", nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TestEngine t;
        RawHttpStub stub(c.responder);
        platform::HttpOptions options;
        options.maxResponseBytes = c.maxResponseBytes;
        options.timeoutSeconds = c.timeoutSeconds;
        // The trickle sends 2 bytes every 50 ms, so the stall timeout never trips, and all 1000
        // bytes would take 500 × 50 ms = 25 s. Only the total timeout of 1 s can end it within the
        // 15 s allowed below.
        options.stallTimeoutSeconds = 5;
        const auto start = std::chrono::steady_clock::now();
        const HttpOutcome outcome = Finish(Http::Current().Get(stub.Url("/big"), options));
        EXPECT_TRUE(outcome.networkError);
        EXPECT_NE(outcome.error.find(c.error), std::string::npos) << outcome.error;
        // What was received before the cut may be kept, but never more than the bound. The last
        // row sets 0 there, so its limit is the 1000 bytes announced.
        EXPECT_LE(outcome.text.size(), std::max<std::size_t>(c.maxResponseBytes, 1000));
        EXPECT_LT(std::chrono::steady_clock::now() - start, 15s);
        if (c.warning) {
            EXPECT_TRUE(t.log().Contains(c.warning));
        }
    }
}

// No redirect is followed: the body (with a sign-in token in it) never reaches the other
// host, whatever the method, and the redirect is a failed request.
TEST(HttpTest, RedirectsAreRefusedAndTheBodyStaysHome)
{
    using testing::RawHttpStub;
    testing::TestEngine t;
    // Listens on another loopback address, so a followed redirect would really change hosts and
    // show up in its list of requests.
    RawHttpStub elsewhere(RawHttpStub::Stream("HTTP/1.1 200 OK\r\nContent-Length: 2", 2, 2), "127.0.0.2");
    const std::string target = elsewhere.Url("/steal");
    for (const char* status : { "301 Moved Permanently", "302 Found", "307 Temporary Redirect", "308 Permanent Redirect" }) {
        SCOPED_TRACE(status);
        // A stub's answer is fixed when it is built, so each status gets a new one. All of them
        // point to the same target.
        RawHttpStub service(RawHttpStub::Stream(std::string("HTTP/1.1 ") + status + "\r\nLocation: " + target +
                                                    "\r\nContent-Length: 0",
                                                0, 1));
        // PUT, form POST and GET in turn, as clients that follow redirects may treat them
        // differently: some statuses turn a POST into a GET, while 307 and 308 send the body
        // again.
        for (int method = 0; method < 3; ++method) {
            HttpRequest request = method == 0   ? Http::Current().Put(service.Url("/r"), "auth_token=secret")
                                  : method == 1 ? Http::Current().PostForm(service.Url("/r"), { { "auth_token", "secret" } })
                                                : Http::Current().Get(service.Url("/r"));
            HttpOutcome outcome = Finish(request);
            EXPECT_TRUE(outcome.Failed());
            EXPECT_NE(outcome.error.find("redirect refused"), std::string::npos) << outcome.error;
            // The error names the refused address, so it can be seen where the service wanted to
            // send the client.
            EXPECT_NE(outcome.error.find(target), std::string::npos) << outcome.error;
        }
    }
    EXPECT_TRUE(t.log().Contains("answered with a redirect, which is not followed"));
    // Checked after all twelve requests, four statuses by three methods: not one reached the other
    // host.
    EXPECT_TRUE(elsewhere.Requests().empty());
}

} // namespace
} // namespace velquin
