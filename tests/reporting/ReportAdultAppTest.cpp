// Stored reports and the adults they were made for, seen from outside: the real app signs in
// against a loopback service, stores a report while the service fails, and is started again as
// nobody, as another adult and as the same adult; then a remembered sign-in whose token the
// service no longer takes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "account/AccountFixture.h"
#include "support/ChildProcess.h"
#include "support/LoopbackHttpServer.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;
using testing::ChildProcess;
using testing::RecordedRequest;
using testing::Reply;

bool Built() { return fs::exists(VELQUIN_BINARY); }

std::size_t FilesIn(const fs::path& dir)
{
    std::size_t n = 0;
    std::error_code noThrow;
    for (fs::directory_iterator it(dir, noThrow), end; !noThrow && it != end; it.increment(noThrow))
        ++n;
    return n;
}

struct AppRuns {
    fs::path dir;
    testing::LoopbackHttpServer server;

    explicit AppRuns(const std::string& name)
        : dir(fs::temp_directory_path() / ("velquin-" + name + "-" + std::to_string(::getpid())))
    {
        fs::remove_all(dir);
        fs::create_directories(dir);
        // Two adults, told apart by their user name; no children, so a sign-in opens the chooser.
        server.Handle("POST", "/api/auth/token", [this](const RecordedRequest& request) {
            const bool kim = request.Form("username") == "kim";
            const std::string token = kim ? "tok-kim" : patToken();
            return Reply(200, std::string(R"({"user":)") + testing::UserJson(kim ? 6 : 5, kim ? "Kim" : "Pat") + R"(,"token":")" + token + R"("})",
                         "application/json");
        });
        server.Serve("GET", "/api/supervisor/user", { 200, "[]", "application/json" });
    }
    ~AppRuns()
    {
        if (!::testing::Test::HasFailure() && !std::getenv("KEEP"))
            fs::remove_all(dir);
    }
    std::function<std::string()> patToken = [] { return std::string("tok-pat"); };

    fs::path failures() const { return dir / "data" / "ReportingFailures"; }

    std::string Run(const std::string& name, const std::string& script)
    {
        std::ofstream(dir / (name + ".ui")) << script;
        ChildProcess app(VELQUIN_BINARY,
                         { "--headless", "--fixed-dt", "0.016", "--seconds", "40", "--data-dir", (dir / "data").string(),
                           "--config-dir", (dir / "config").string(), "--server-root", server.Url("/"),
                           "--resource-base", "http://127.0.0.1:9/", "--log", (dir / (name + ".log")).string(),
                           "--ui-script", (dir / (name + ".ui")).string(), "--screenshot",
                           (dir / (name + ".png")).string() },
                         dir / (name + ".out"));
        const int status = app.Started() ? app.Wait(60) : -1;
        const std::string log = testing::ReadFile(dir / (name + ".log"));
        EXPECT_EQ(status, 0) << name << ": " << app.Output() << log;
        return log;
    }

    /// The requests to `path`, from the `from`th request received on.
    std::vector<RecordedRequest> To(const std::string& path, std::size_t from = 0) const
    {
        std::vector<RecordedRequest> found;
        const auto all = server.Requests();
        for (std::size_t i = from; i < all.size(); ++i)
            if (all[i].path == path)
                found.push_back(all[i]);
        return found;
    }
};

std::string SignIn(const std::string& user, bool remember = false)
{
    return "wait-for loginButton 10\n"
           "type user " +
           user +
           "\n"
           "type pass pw\n" +
           (remember ? "toggle rememberMeToggle on\n" : "toggle rememberMeToggle off\n") +
           "click loginButton\n"
           "wait-for toFeedback 10\n";
}

const std::string kSendFeedback = "click toFeedback\n"
                                  "wait-for SubmitButton 10\n"
                                  "type EmailTextGo pat@example.org\n"
                                  "type MessageTextGo from pat\n"
                                  "click SubmitButton\n"
                                  "wait-log \"Created back up at\" 10\n";

// A report Pat made is stored while the service fails. Started again, the app sends it neither
// as nobody's nor with Kim's token once Kim signs in; only Pat's next sign-in sends it, with
// Pat's token. No stored file holds a token.
TEST(ReportAdultAppTest, AStoredReportGoesOnlyWithItsOwnAdultsCredential)
{
    if (!Built())
        GTEST_SKIP() << "velquin is not built";
    AppRuns runs("adult");
    runs.server.Serve("POST", "/api/mobile/contact", { 500, "down" });
    runs.server.Serve("POST", "/api/errorreport", { 500, "down" });
    runs.Run("pat", SignIn("pat") + kSendFeedback + "quit\n");
    ASSERT_EQ(FilesIn(runs.failures()), 2u);
    for (const auto& entry : fs::directory_iterator(runs.failures())) {
        const std::string text = testing::ReadFile(entry.path());
        EXPECT_NE(text.find("adult$~#!@user:5$~#!@"), std::string::npos) << entry.path();
        EXPECT_EQ(text.find("tok-"), std::string::npos) << entry.path();
    }

    runs.server.Serve("POST", "/api/mobile/contact", { 200, "ok" });
    runs.server.Serve("POST", "/api/errorreport", { 200, "ok" });
    const std::size_t before = runs.server.RequestCount();
    // Nobody signed in at start-up, then Kim.
    const std::string kim = runs.Run("kim", "wait-log \"resends attempted\" 10\n" + SignIn("kim") +
                                                "wait-log \"resends attempted\" 10\n"
                                                "quit\n");
    EXPECT_EQ(runs.To("/api/mobile/contact", before).size(), 0u) << kim;
    EXPECT_EQ(runs.To("/api/errorreport", before).size(), 0u);
    EXPECT_EQ(runs.server.RequestCount(), before + 2u) << "Kim's sign-in and user list only";
    EXPECT_EQ(FilesIn(runs.failures()), 2u);

    const std::size_t again = runs.server.RequestCount();
    runs.Run("pat-again", SignIn("pat") + "wait-log \"resends attempted 0 remain unsent.\" 10\nquit\n");
    const auto feedback = runs.To("/api/mobile/contact", again);
    ASSERT_EQ(feedback.size(), 1u);
    EXPECT_EQ(feedback[0].Form("auth_token"), "tok-pat");
    EXPECT_EQ(feedback[0].Form("message"), "from pat");
    EXPECT_EQ(feedback[0].Form("adult"), "");
    const auto errors = runs.To("/api/errorreport", again);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].Form("auth_token"), "tok-pat");
    EXPECT_EQ(FilesIn(runs.failures()), 0u);
}

// A remembered sign-in whose token the service no longer takes: the first 401 makes the app ask
// the adult to sign in again (the message dialog, a text of its own), the reports stay, and
// after the new sign-in they go with the new token.
TEST(ReportAdultAppTest, AnExpiredTokenAsksTheAdultToSignInAgainAndKeepsTheReports)
{
    if (!Built())
        GTEST_SKIP() << "velquin is not built";
    AppRuns runs("expired");
    std::atomic<int> signIns { 0 };
    runs.patToken = [&] { return ++signIns == 1 ? std::string("tok-old") : std::string("tok-new"); };
    runs.server.Handle("POST", "/api/mobile/contact", [](const RecordedRequest& request) {
        return request.Form("auth_token") == "tok-new" ? Reply(200, "ok") : Reply(401, "expired");
    });
    runs.Run("remember", SignIn("pat", true) + "quit\n");
    fs::create_directories(runs.failures());
    for (int i = 1; i <= 8; ++i) {
        const fs::path file = runs.failures() / (std::to_string(638700000000000000LL + i) + ".Feedback");
        std::ofstream(file) << "email$~#!@e" << i << "$~#!@path$~#!@" << file.string()
                            << "$~#!@reportType$~#!@Feedback$~#!@originalTimestamp$~#!@01/02/2024 03:04:05"
                            << "$~#!@adult$~#!@user:5$~#!@\n";
    }
    const std::string log = runs.Run("expired", "wait-for OptionScreenExitButton 15\n"
                                                "wait-text ErrorText \"Your sign-in has expired. Please sign in again, "
                                                "so that your reports can be sent.\" 5\n"
                                                "screenshot " +
                                                    (runs.dir / "asked.png").string() +
                                                    "\n"
                                                    "click OptionScreenExitButton\n" +
                                                    SignIn("pat") +
                                                    "wait-log \"resends attempted 0 remain unsent.\" 10\n"
                                                    "quit\n");
    const auto sent = runs.To("/api/mobile/contact");
    std::size_t refused = 0, taken = 0;
    for (const auto& request : sent)
        (request.Form("auth_token") == "tok-new" ? taken : refused) += 1;
    EXPECT_EQ(refused, 1u) << "one 401 is enough to ask" << log;
    EXPECT_EQ(taken, 8u);
    EXPECT_EQ(FilesIn(runs.failures()), 0u);
    EXPECT_NE(log.find("no longer accepts the sign-in of this adult"), std::string::npos);
}

} // namespace
} // namespace velquin
