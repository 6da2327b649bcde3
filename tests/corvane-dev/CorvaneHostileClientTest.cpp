// corvane-dev against clients that do not behave, over raw sockets: compressed, chunked, oversized
// and ambiguously framed bodies, pipelined requests, slow and idle connections, text that is not
// UTF-8, and a report sent again with the same Idempotency-Key. Each case then checks that the
// service still answers. The service runs in-process with short time limits and no accounts.
#include <gtest/gtest.h>

#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "CorvaneService.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;

// The largest request body the service takes; the cases below go exactly to it and just past it.
constexpr std::size_t kMiB = 1024 * 1024;

/// One client connection; closed when it goes.
class RawClient {
public:
    // Connects at once. A failure leaves the descriptor at -1, so a test asks Connected() before
    // it sends.
    explicit RawClient(int port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(m_fd);
            // Marks the descriptor as gone, so the destructor does not close the same number a
            // second time.
            m_fd = -1;
        }
    }
    ~RawClient()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // A copy would close the same descriptor twice. This also rules out moves, which is why the
    // tests keep lists of clients through unique_ptr.
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool Connected() const { return m_fd >= 0; }

    /// False when the peer stopped taking bytes (it answered and closed).
    bool Send(const std::string& bytes)
    {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed
            // peer into an error return; otherwise SIGPIPE would end the whole test process.
            const ssize_t n = ::send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }

    /// True when an answer (or the end) can be read now, without waiting.
    bool Readable(std::chrono::milliseconds wait = 0ms)
    {
        // poll also reports the end of the stream or an error, so a true result does not promise
        // data; the recv that follows tells them apart.
        pollfd p { m_fd, POLLIN, 0 };
        return ::poll(&p, 1, static_cast<int>(wait.count())) > 0;
    }

    /// The next answer: {status, body}; status 0 when the connection ended first.
    std::pair<int, std::string> Answer(std::chrono::milliseconds wait = 10s)
    {
        // One deadline for the whole answer, so a service that sends byte by byte cannot stretch
        // the wait.
        const auto until = std::chrono::steady_clock::now() + wait;
        while (true) {
            // The buffer is examined before the socket is read, because an earlier recv may
            // already have brought in this answer.
            const auto end = m_in.find("\r\n\r\n");
            if (end != std::string::npos) {
                // The status follows the nine characters of "HTTP/1.1 ", so "HTTP/1.1 415 ..."
                // gives 415.
                const int status = std::stoi(m_in.substr(9, 3));
                std::size_t length = 0;
                const auto at = m_in.find("Content-Length: ");
                // The header counts only if it lies before the blank line; a match further on
                // belongs to a body or to the next answer. The 16 skips the header's name, colon
                // and space.
                if (at != std::string::npos && at < end)
                    length = std::stoul(m_in.substr(at + 16));
                if (m_in.size() >= end + 4 + length) {
                    std::string body = m_in.substr(end + 4, length);
                    // Only this answer is removed. What follows stays in the buffer for the next
                    // call, which pipelined answers depend on.
                    m_in.erase(0, end + 4 + length);
                    // 100 is an interim answer, so the loop goes on to the final one.
                    if (status == 100)
                        continue;
                    return { status, body };
                }
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            if (left <= 0ms || !Readable(left))
                return { 0, "" };
            char buffer[65536];
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                return { 0, "" };
            m_in.append(buffer, static_cast<std::size_t>(n));
        }
    }

    /// True when the service closed the connection within `wait` (what it still sent is dropped).
    bool ClosedWithin(std::chrono::milliseconds wait)
    {
        const auto until = std::chrono::steady_clock::now() + wait;
        while (true) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            if (left <= 0ms || !Readable(left))
                return false;
            char buffer[4096];
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            // Zero is an orderly close and a negative value an error such as a reset; both count
            // as closed.
            if (n <= 0)
                return true;
        }
    }

private:
    int m_fd { -1 };
    // Bytes received but not yet returned by Answer; they outlive the call.
    std::string m_in;
};

// Content-Length is taken from the body, so the framing is correct. Extra headers must bring their
// own line ends, as they are pasted in front of it.
std::string Post(const std::string& path, const std::string& body, const std::string& extraHeaders = {})
{
    return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n" +
           extraHeaders + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string Get(const std::string& path) { return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"; }

// The size is in hexadecimal: the 26 bytes of "sessionId=chunked-1&prompt" become "1a". Empty data
// would give "0" and a blank line, which ends a chunked body.
std::string Chunk(const std::string& data)
{
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", data.size());
    return size + data + "\r\n";
}

// One service and one database serve the whole suite, so the stored reports add up across tests.
// Tests that count therefore compare with a number taken at their start.
class CorvaneHostileClientTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_folder = fs::temp_directory_path() / ("corvane-dev-hostile-" + std::to_string(::getpid()));
        fs::remove_all(s_folder);
        fs::create_directories(s_folder);
        corvane::ServiceOptions options;
        options.dbPath = (s_folder / "corvane.sqlite").string();
        options.logRequests = false;
        // Short limits let the test with slow and idle connections see them run out within
        // seconds.
        options.idleTime = 600ms;
        options.requestTime = 1500ms;
        s_service = std::make_unique<corvane::CorvaneService>(options);
        // Port 0 lets the system choose a free port, and Start returns the one in use.
        s_port = s_service->Start("127.0.0.1", 0);
    }
    static void TearDownTestSuite()
    {
        // The service goes first, so its database is closed before the folder is deleted.
        s_service.reset();
        fs::remove_all(s_folder);
    }
    // A fatal failure in SetUp skips the test body, so no test talks to a service that did not
    // start.
    void SetUp() override { ASSERT_GT(s_port, 0); }

    /// The service answers a plain request on a fresh connection.
    static void ExpectStillAnswering()
    {
        // A new connection shows that the service still accepts clients, whatever became of the
        // test's own one.
        httplib::Client client("127.0.0.1", s_port);
        client.set_connection_timeout(5);
        client.set_read_timeout(5);
        const auto res = client.Get("/dev/last");
        ASSERT_TRUE(res) << "the service no longer answers";
        EXPECT_EQ(res->status, 200);
    }
    static std::size_t Stored() { return s_service->Store().ReportsSince(0).size(); }

    static inline fs::path s_folder;
    static inline std::unique_ptr<corvane::CorvaneService> s_service;
    static inline int s_port { 0 };
};

TEST_F(CorvaneHostileClientTest, ACompressedBodyIsRefusedBeforeItIsRead)
{
    RawClient client(s_port);
    ASSERT_TRUE(client.Connected());
    // Only the head: the answer must not wait for a body.
    ASSERT_TRUE(client.Send("POST /api/gameplay HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                            "Content-Encoding: gzip\r\nContent-Length: 1017000\r\n\r\n"));
    // The announced 1017000 bytes are not sent, so a service that waited for them would not give
    // the 415.
    const auto [status, body] = client.Answer();
    EXPECT_EQ(status, 415) << body;
    ExpectStillAnswering();
}

TEST_F(CorvaneHostileClientTest, AChunkedBodyIsDecodedAndRefusedAtTheFirstByteOverTheBound)
{
    const std::size_t before = Stored();
    {
        RawClient client(s_port);
        ASSERT_TRUE(client.Connected());
        // The chunk border falls inside the name promptText, so the pieces must be joined before
        // the form is parsed.
        ASSERT_TRUE(client.Send("POST /api/gameplay/emotiongame/prompts HTTP/1.1\r\nHost: x\r\n"
                                "Content-Type: application/x-www-form-urlencoded\r\nTransfer-Encoding: chunked\r\n\r\n" +
                                Chunk("sessionId=chunked-1&prompt") + Chunk("Text=Hello%2C%20there") + "0\r\n\r\n"));
        const auto [status, body] = client.Answer();
        ASSERT_EQ(status, 200) << body;
        const auto reports = s_service->Store().ReportsSince(0);
        ASSERT_EQ(reports.size(), before + 1);
        EXPECT_EQ(reports.back().Field("promptText"), "Hello, there");
    }
    RawClient client(s_port);
    ASSERT_TRUE(client.Connected());
    ASSERT_TRUE(client.Send("POST /api/gameplay HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                            "Transfer-Encoding: chunked\r\n\r\n"));
    const std::string piece = Chunk(std::string(64 * 1024, 'a'));
    std::size_t sent = 0;
    bool answeredEarly = false;
    // 16 pieces are exactly 1 MiB, which is allowed; the 17th goes over. The stream would go on
    // for 256 MiB: the answer must come long before (what the sockets buffer on the way is sent
    // before the answer can be seen).
    for (int i = 0; i < 4096 && !answeredEarly; ++i) {
        // A failed send means the service has closed its side; its answer may still be waiting to
        // be read, so the test goes on to Answer.
        if (!client.Send(piece))
            break;
        sent += 64 * 1024;
        // Asks without waiting, so the loop keeps sending at full speed until an answer shows up.
        answeredEarly = client.Readable();
    }
    const auto [status, body] = client.Answer();
    EXPECT_EQ(status, 413) << body;
    EXPECT_TRUE(answeredEarly);
    EXPECT_LE(sent, 64 * kMiB) << "the refusal came only after " << sent << " bytes";
    // The one extra report is the small one from the first block; nothing of the refused body was
    // stored.
    EXPECT_EQ(Stored(), before + 1);
    ExpectStillAnswering();
}

TEST_F(CorvaneHostileClientTest, ABodyOfExactlyTheBoundIsTakenAndOneByteMoreIsNot)
{
    const std::string prefix = "sessionId=bound&promptText=";
    // The prefix counts towards the bound, so the filler is shortened by its length and the body
    // comes to exactly 1 MiB.
    const std::string exact = prefix + std::string(kMiB - prefix.size(), 'b');
    struct Case {
        std::string body;
        int status;
    };
    const Case cases[] = { { exact, 200 }, { exact + "b", 413 } };
    for (const Case& c : cases) {
        RawClient client(s_port);
        ASSERT_TRUE(client.Connected());
        // The result of Send is ignored because the service may refuse and close before the last
        // byte is taken; the status decides.
        client.Send(Post("/api/gameplay/emotiongame/prompts", c.body));
        EXPECT_EQ(client.Answer().first, c.status) << c.body.size() << " bytes";
    }
    ExpectStillAnswering();
}

TEST_F(CorvaneHostileClientTest, AmbiguousFramingIsRefused)
{
    const std::string body = "sessionId=framing&round=1";
    const std::string length = std::to_string(body.size());
    const std::string start = "POST /api/gameplay HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n";
    struct Case {
        const char* what;
        std::string request;
        int status;
    };
    // The body is 25 bytes long, so a second length of 3 would leave 22 bytes to be read as
    // another request. Such requests get 400, and a transfer coding the service does not know gets
    // 501. The same length twice leaves no doubt about where the body ends and is accepted.
    const Case cases[] = {
        { "two different lengths", start + "Content-Length: " + length + "\r\nContent-Length: 3\r\n\r\n" + body, 400 },
        { "a list of different lengths", start + "Content-Length: " + length + ", 3\r\n\r\n" + body, 400 },
        { "a length beside chunked", start + "Content-Length: " + length + "\r\nTransfer-Encoding: chunked\r\n\r\n" + Chunk(body) + "0\r\n\r\n", 400 },
        { "an unknown transfer coding", start + "Transfer-Encoding: gzip, chunked\r\n\r\n" + Chunk(body) + "0\r\n\r\n", 501 },
        { "a length that is no number", start + "Content-Length: 2x\r\n\r\n" + body, 400 },
        { "a header line without a colon", start + "Oops\r\nContent-Length: " + length + "\r\n\r\n" + body, 400 },
        { "the same length twice", start + "Content-Length: " + length + "\r\nContent-Length: " + length + "\r\n\r\n" + body, 200 },
    };
    // A new connection for each request, so bytes left over from a refused one cannot disturb the
    // next.
    for (const Case& c : cases) {
        RawClient client(s_port);
        ASSERT_TRUE(client.Connected());
        client.Send(c.request);
        EXPECT_EQ(client.Answer().first, c.status) << c.what;
    }
    ExpectStillAnswering();
}

TEST_F(CorvaneHostileClientTest, PipelinedRequestsAreAnsweredEachInOrder)
{
    RawClient client(s_port);
    ASSERT_TRUE(client.Connected());
    // The four requests go out in one piece, without waiting for an answer in between.
    ASSERT_TRUE(client.Send(Get("/dev/last") + Post("/api/gameplay", "sessionId=pipelined&round=1") + Get("/dev/last") +
                            Get("/no/such/route")));
    const auto first = client.Answer();
    const auto second = client.Answer();
    const auto third = client.Answer();
    const auto fourth = client.Answer();
    ASSERT_EQ(first.first, 200);
    ASSERT_EQ(second.first, 200) << second.second;
    ASSERT_EQ(third.first, 200);
    EXPECT_EQ(fourth.first, 404);
    const auto id = json::parse(second.second).at("id").get<std::int64_t>();
    // /dev/last answers with a bare id. It equals the new report's id only if the second request
    // was finished before the third was handled.
    EXPECT_EQ(std::stoll(third.second), id) << "the third answer follows the second's report";
    // Asked before the report was stored, so its id must be smaller.
    EXPECT_LT(std::stoll(first.second), id);
}

TEST_F(CorvaneHostileClientTest, SlowAndIdleConnectionsNeitherStopTheServiceNorStayForever)
{
    std::vector<std::unique_ptr<RawClient>> slow;
    std::vector<std::unique_ptr<RawClient>> idle;
    for (int i = 0; i < 40; ++i) {
        slow.push_back(std::make_unique<RawClient>(s_port));
        ASSERT_TRUE(slow.back()->Connected());
        // Announces 100 bytes but sends only the 10 of "sessionId=", so the request stays
        // unfinished.
        slow.back()->Send("POST /api/gameplay HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\nsessionId=");
    }
    for (int i = 0; i < 300; ++i) {
        idle.push_back(std::make_unique<RawClient>(s_port));
        ASSERT_TRUE(idle.back()->Connected());
    }
    // Keep one slow client trickling, as a slow-loris client does.
    slow.front()->Send("s");
    // Asked while the 340 connections are still open, so they must not use up what a new client
    // needs.
    ExpectStillAnswering();

    // These sent nothing, so the idle limit of 600 ms applies; 10 s leaves room for a loaded
    // machine.
    for (auto& c : idle)
        EXPECT_TRUE(c->ClosedWithin(10s)) << "an idle connection was kept";
    // A request has begun here, so the client is owed an answer: 408 once the request limit of 1.5
    // s has passed.
    for (auto& c : slow)
        EXPECT_EQ(c->Answer(10s).first, 408) << "a request that never finished arriving was kept";
    ExpectStillAnswering();
}

TEST_F(CorvaneHostileClientTest, TextThatIsNotUtf8IsRefusedAndTheViewsKeepAnswering)
{
    const std::size_t before = Stored();
    struct Case {
        const char* what;
        std::string request;
    };
    // FF and FE do not occur in UTF-8, C3 needs a continuation byte that 28 is not, ED A0 80
    // encodes a surrogate, and C0 AF is an overlong form of "/". The key's bytes go out raw in the
    // header, the others percent-encoded.
    const Case cases[] = {
        { "a path", "PUT /api/app_session/%FF%FE/userId/2002 HTTP/1.1\r\nHost: x\r\nContent-Length: 14\r\n\r\nuserId=2002&a=b" },
        { "a field value", Post("/api/gameplay", "sessionId=utf8&promptText=%C3%28") },
        { "a field name", Post("/api/gameplay", "sessionId=utf8&%ED%A0%80=1") },
        { "an idempotency key", Post("/api/gameplay", "sessionId=utf8", "Idempotency-Key: \xC0\xAF\r\n") },
    };
    for (const Case& c : cases) {
        RawClient client(s_port);
        ASSERT_TRUE(client.Connected());
        client.Send(c.request);
        EXPECT_EQ(client.Answer().first, 400) << c.what;
    }
    EXPECT_EQ(Stored(), before);

    // A database written before the check may still hold such text: the views answer anyway.
    corvane::StoredReport old;
    old.type = "SetSessionUser";
    old.route = "api/app_session/{sessionId}/userId/{userId}?auth_token={auth_token}";
    old.method = "PUT";
    old.path = "/api/app_session/\xFF\xFE/userId/2002";
    old.fields = { { "userId", "2002" } };
    // Added straight to the store, past the check on incoming requests, which would have answered
    // 400.
    s_service->Store().AddReport(old);
    httplib::Client client("127.0.0.1", s_port);
    for (const char* view : { "/dev/reports", "/", "/dev/summary" }) {
        const auto res = client.Get(view);
        ASSERT_TRUE(res) << view;
        EXPECT_EQ(res->status, 200) << view;
    }
}

TEST_F(CorvaneHostileClientTest, AReportSentAgainWithItsIdempotencyKeyIsAnsweredAsTheFirstAndStoredOnce)
{
    const std::size_t before = Stored();
    const std::string body = "sessionId=idem&promptIdentifier=4";
    RawClient client(s_port);
    ASSERT_TRUE(client.Connected());
    client.Send(Post("/api/gameplay/emotiongame/prompts", body, "Idempotency-Key: 1766600000.PromptEvent.17\r\n"));
    const auto first = client.Answer();
    ASSERT_EQ(first.first, 200) << first.second;
    client.Send(Post("/api/gameplay/emotiongame/prompts", body, "Idempotency-Key: 1766600000.PromptEvent.17\r\n"));
    const auto repeat = client.Answer();
    // Compares status and body, so the repeat must also return the id of the first report.
    EXPECT_EQ(repeat, first);
    EXPECT_EQ(Stored(), before + 1);

    // Only the last number of the key differs; the body is the same, so the key alone decides.
    client.Send(Post("/api/gameplay/emotiongame/prompts", body, "Idempotency-Key: 1766600000.PromptEvent.18\r\n"));
    const auto other = client.Answer();
    ASSERT_EQ(other.first, 200);
    EXPECT_NE(other.second, first.second) << "another key is another report";
    client.Send(Post("/api/gameplay/emotiongame/prompts", body));
    EXPECT_EQ(client.Answer().first, 200);
    client.Send(Post("/api/gameplay/emotiongame/prompts", body));
    EXPECT_EQ(client.Answer().first, 200);
    // The first report, the one with the other key and the two without a key make four; the repeat
    // adds nothing.
    EXPECT_EQ(Stored(), before + 4) << "without a key every report is kept";
}

} // namespace
