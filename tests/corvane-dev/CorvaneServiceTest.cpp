// corvane-dev on its own, through an HTTP client: sign-in, token expiry, the user list, the
// reset outbox, every report route recording its fields in order under the adult of its token,
// refusals (401, 400, 413), the resource folder and the escaping of the page. One service for
// the suite (seeding hashes fourteen passwords), on a free loopback port, with a clock the
// tests move.
#include <gtest/gtest.h>

#include <httplib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "CorvaneService.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Drives a running service over HTTP and checks its answers, reading its store directly only for
// the outbox and the restart. The suite shares one service, one database and one clock offset, so
// reports and outbox rows pile up from test to test. Tests therefore note the last report id or
// the outbox size first and check only what came after. Each test that needs a token signs in for
// itself, because moving the clock ends the tokens given out earlier.
constexpr const char* kForm = "application/x-www-form-urlencoded";

class CorvaneServiceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The process id keeps runs at the same time apart, and the removal clears what an earlier
        // run with the same id may have left.
        s_folder = fs::temp_directory_path() / ("corvane-dev-test-" + std::to_string(::getpid()));
        fs::remove_all(s_folder);
        fs::create_directories(s_folder / "resources");
        std::ofstream(s_folder / "resources" / "localizedText_English.json") << R"({"items":[]})";
        // Lies beside the resource folder, not in it, so its text in an answer would prove that a
        // request got out of the folder.
        std::ofstream(s_folder / "secret.txt") << "secret-content";
        corvane::ServiceOptions options;
        options.dbPath = (s_folder / "corvane.sqlite").string();
        options.resourcesDir = (s_folder / "resources").string();
        options.seedPath = CORVANE_DEV_SEED;
        options.tokenSeconds = 600;
        // Time stands still unless a test adds to the offset. The lambda can read it without a
        // capture because it is static, and it is atomic because the service answers on other
        // threads than the one running the test.
        options.clock = [] { return 1'800'000'000 + s_clockOffset.load(); };
        options.logRequests = false;
        s_service = std::make_unique<corvane::CorvaneService>(options);
        // Port 0 lets the system pick a free port, and the number returned is the one the clients
        // connect to.
        s_port = s_service->Start("127.0.0.1", 0);
    }
    static void TearDownTestSuite()
    {
        // The service goes first because its database file lies in the folder removed next.
        s_service.reset();
        fs::remove_all(s_folder);
    }
    // A fatal failure here skips the test body, so a service that did not start gives one clear
    // failure per test instead of many refused connections.
    void SetUp() override { ASSERT_GT(s_port, 0); }

    // Gives each caller its own client. The timeouts, in seconds, turn a service that hangs into a
    // failed request instead of a stuck run.
    static httplib::Client Client()
    {
        httplib::Client client("127.0.0.1", s_port);
        client.set_connection_timeout(5);
        client.set_read_timeout(10);
        return client;
    }
    // Returns an empty string when the request fails or is refused. Name and password go into the
    // form as they are, so they must hold no characters that need escaping, such as & or %.
    static std::string SignIn(const std::string& user, const std::string& password)
    {
        auto res = Client().Post("/api/auth/token", "username=" + user + "&password=" + password, kForm);
        return res && res->status == 200 ? json::parse(res->body).at("token").get<std::string>() : "";
    }
    // Holds the reports with an id above since, so passing the last known id yields only newer
    // ones. A failed request gives a null value, on which the callers' lookups throw, so the test
    // fails rather than seeing an empty list.
    static json ReportsSince(std::int64_t since)
    {
        auto res = Client().Get("/dev/reports?since=" + std::to_string(since));
        return res && res->status == 200 ? json::parse(res->body) : json();
    }
    // The mark that tests take before they act; it is 0 when the answer has no last id.
    static std::int64_t LastReport() { return ReportsSince(0).value("last", std::int64_t { 0 }); }

    static inline fs::path s_folder;
    static inline std::unique_ptr<corvane::CorvaneService> s_service;
    static inline int s_port { 0 };
    // Never set back: after the expiry test the clock stays 601 seconds ahead for the tests that
    // follow.
    static inline std::atomic<std::int64_t> s_clockOffset { 0 };
};

TEST_F(CorvaneServiceTest, SignInAnswersTheAdultAndAFreshTokenOnlyForTheRightPassword)
{
    auto client = Client();
    auto res = client.Post("/api/auth/token", "username=dev-parent&password=dev-only-parent", kForm);
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << res->body;
    // The ordered variant keeps the keys as they were sent. Plain json sorts them, which would
    // make the check of the key order below meaningless.
    const auto answer = nlohmann::ordered_json::parse(res->body);
    const auto& user = answer.at("user");
    EXPECT_EQ(user.at("id"), 1001);
    EXPECT_EQ(user.at("username"), "dev-parent");
    EXPECT_EQ(user.at("children"), nlohmann::ordered_json({ 2001, 2002, 2003 }));
    std::vector<std::string> keys;
    for (const auto& item : user.items())
        keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string> { "id", "firstName", "lastName", "displayName", "username", "email",
                                                "profileImageURL", "accountType", "userClass", "organizationId",
                                                "schoolId", "createdAt", "children", "roles" }));
    const std::string token = answer.at("token");
    EXPECT_EQ(token.size(), 64u);
    EXPECT_NE(token, SignIn("dev-parent", "dev-only-parent")) << "each sign-in gets its own token";

    struct Case {
        const char* body;
        const char* contentType;
        int status;
    };
    // Wrong credentials give 401, with the same status for an unknown name as for a wrong
    // password; a form that lacks a field gives 400. The last case holds the right name and
    // password and is refused because it is JSON, not a form.
    const Case cases[] = {
        { "username=dev-parent&password=wrong", kForm, 401 },
        { "username=nobody&password=dev-only-parent", kForm, 401 },
        { "username=dev-parent&password=DEV-ONLY-PARENT", kForm, 401 },
        { "username=dev-parent", kForm, 400 },
        { "password=dev-only-parent", kForm, 400 },
        { R"({"username":"dev-parent","password":"dev-only-parent"})", "application/json", 400 },
    };
    for (const Case& c : cases) {
        auto refused = client.Post("/api/auth/token", c.body, c.contentType);
        ASSERT_TRUE(refused) << c.body;
        EXPECT_EQ(refused->status, c.status) << c.body;
        EXPECT_EQ(refused->body.find("token"), std::string::npos) << c.body;
    }
}

TEST_F(CorvaneServiceTest, TheUserListHoldsTheSupervisedChildrenInOrder)
{
    struct Case {
        const char* user;
        const char* password;
        std::vector<std::string> names;
    };
    // The adult without children is there to show that the answer is then an empty array, not null
    // or an error.
    const Case cases[] = {
        { "dev-parent", "dev-only-parent", { "Ada Lumen", "Bo Fenwick", "Cleo Marsh" } },
        { "dev-solo", "dev-only-solo", {} },
        { "dev-therapist", "dev-only-therapist", { "Dara Quill", "Eli Brook", "Fen Hollis", "Gia Moreau", "Hugo Pell", "Iris Vane", "Jonah Reed", "Kira Solberg" } },
    };
    for (const Case& c : cases) {
        const std::string token = SignIn(c.user, c.password);
        ASSERT_FALSE(token.empty()) << c.user;
        auto res = Client().Get("/api/supervisor/user?auth_token=" + token);
        ASSERT_TRUE(res);
        ASSERT_EQ(res->status, 200) << res->body;
        const json users = json::parse(res->body);
        ASSERT_TRUE(users.is_array());
        std::vector<std::string> names;
        for (const auto& u : users)
            names.push_back(u.at("displayName"));
        EXPECT_EQ(names, c.names) << c.user;
    }
    // An unknown, an empty and an absent token are all refused here, whereas a report may come
    // without one.
    for (const char* query : { "?auth_token=0123", "?auth_token=", "" }) {
        auto res = Client().Get(std::string("/api/supervisor/user") + query);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 401) << query;
    }
}

TEST_F(CorvaneServiceTest, ATokenExpires)
{
    const std::string token = SignIn("dev-parent", "dev-only-parent");
    // The same body is posted before and after the clock moves, so only the time can explain the
    // different answers.
    const std::string report = "sessionId=S-expiry&round=1&auth_token=" + token;
    EXPECT_EQ(Client().Get("/api/supervisor/user?auth_token=" + token)->status, 200);
    EXPECT_EQ(Client().Post("/api/gameplay/emotiongame/gems", report, kForm)->status, 200);
    // One second more than the 600 that tokenSeconds allows.
    s_clockOffset += 601;
    EXPECT_EQ(Client().Get("/api/supervisor/user?auth_token=" + token)->status, 401);
    EXPECT_EQ(Client().Post("/api/gameplay/emotiongame/gems", report, kForm)->status, 401);
    EXPECT_EQ(Client().Get("/api/supervisor/user?auth_token=" + SignIn("dev-parent", "dev-only-parent"))->status, 200)
        << "a new sign-in works again";
}

TEST_F(CorvaneServiceTest, ForgotWritesAnOutboxRowForAKnownNameOrAddress)
{
    const std::size_t before = s_service->Store().Outbox().size();
    struct Case {
        const char* body;
        int status;
    };
    // The second case asks by mail address, with %40 standing for the @.
    const Case cases[] = {
        { "username=dev-solo", 200 },
        { "username=dev-therapist%40corvane-dev.invalid", 200 },
        { "username=nobody", 400 },
        { "username=", 400 },
        { "", 400 },
    };
    for (const Case& c : cases) {
        auto res = Client().Post("/api/auth/forgot", c.body, kForm);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status) << c.body;
    }
    const auto outbox = s_service->Store().Outbox();
    // The two accepted requests add one row each and the three refused ones none. Rows come oldest
    // first, so before is the index of the first new one.
    ASSERT_EQ(outbox.size(), before + 2);
    EXPECT_EQ(outbox[before].address, "dev-solo@corvane-dev.invalid");
    EXPECT_EQ(outbox[before + 1].accountId, 1003);
    // The seeded passwords used here all start with dev-only, so this one search covers them.
    EXPECT_EQ(outbox[before].body.find("dev-only"), std::string::npos) << "no password in a mail";
}

TEST_F(CorvaneServiceTest, EveryReportRouteRecordsItsFieldsInOrderUnderTheAdultOfItsToken)
{
    const std::string token = SignIn("dev-parent", "dev-only-parent");
    struct Case {
        const char* method;
        std::string path;
        const char* type;
    };
    // Some paths are the beginning of others, as /api/gameplay is of
    // /api/gameplay/emotiongame/gems, so the types show that each goes to its own route. The PUT
    // paths carry the literal text {auth_token} in the query; it must not count as a token, since
    // the real one is in the body.
    const Case cases[] = {
        { "POST", "/api/gameplay/emotiongame", "Question" },
        { "POST", "/api/screenreport", "Image" },
        { "POST", "/api/gameplay", "Session" },
        { "POST", "/api/errorreport", "Error" },
        { "POST", "/api/mobile/contact", "Feedback" },
        { "POST", "/api/gameplay/emotiongame/prompts", "PromptEvent" },
        { "POST", "/api/gameplay/emotiongame/gems", "GemAwardEvent" },
        { "PUT", "/api/app_session/A%2F1/userId/2002?auth_token={auth_token}", "SetSessionUser" },
        { "PUT", "/api/device/glass-7/currentUser/2002?auth_token={auth_token}", "SetDeviceUser" },
    };
    // zeta before alpha would show any sorting by name. The escapes cover a space, a three-byte
    // UTF-8 character, a slash and angle brackets.
    const std::string body = "zeta=last%20first&alpha=%E2%9C%93&sessionId=A%2F1&mid=%3Cb%3E&auth_token=" + token;
    for (const Case& c : cases) {
        const std::int64_t since = LastReport();
        auto client = Client();
        auto res = std::string(c.method) == "PUT" ? client.Put(c.path, body, kForm) : client.Post(c.path, body, kForm);
        ASSERT_TRUE(res) << c.path;
        ASSERT_EQ(res->status, 200) << c.path << ": " << res->body;
        const json reports = ReportsSince(since).at("reports");
        ASSERT_EQ(reports.size(), 1u) << c.path;
        const json& r = reports[0];
        EXPECT_EQ(r.at("type"), c.type);
        EXPECT_EQ(r.at("method"), c.method);
        // Fields are compared as an array of pairs, because a JSON object would lose their order
        // here.
        EXPECT_EQ(r.at("fields"), json::parse(R"([["zeta","last first"],["alpha","✓"],["sessionId","A/1"],["mid","<b>"]])"))
            << c.path << ": in order, decoded, without the token";
        EXPECT_EQ(r.at("adult").at("username"), "dev-parent");
    }
    // The session id with a "/" reaches the path whole.
    const json last = ReportsSince(LastReport() - 2).at("reports");
    // The two PUT cases ran last, so going back two ids leaves their reports, the app_session one
    // first. Its %2F is decoded and the query is gone.
    EXPECT_EQ(last[0].at("path"), "/api/app_session/A/1/userId/2002");
}

TEST_F(CorvaneServiceTest, AReportWithoutATokenIsKeptWithoutAnAdultAndOneWithABadTokenIsRefused)
{
    const std::int64_t since = LastReport();
    EXPECT_EQ(Client().Post("/api/mobile/contact", "email=a%40b.c&subject=&message=hi", kForm)->status, 200);
    const json reports = ReportsSince(since).at("reports");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].at("adult").is_null());
    // Two plain strings in braces make a JSON array, so this is one name and value pair. The empty
    // subject is kept, not dropped.
    EXPECT_EQ(reports[0].at("fields")[1], json({ "subject", "" }));

    // As long as a real token but not one from a sign-in. It is tried in the body, in the query,
    // and in the body next to the unfilled placeholder.
    const std::string stale(64, 'a');
    EXPECT_EQ(Client().Post("/api/mobile/contact", "email=a%40b.c&auth_token=" + stale, kForm)->status, 401);
    EXPECT_EQ(Client().Put("/api/device/g/currentUser/1?auth_token=" + stale, "deviceId=g&userId=1", kForm)->status, 401);
    EXPECT_EQ(Client().Put("/api/device/g/currentUser/1?auth_token={auth_token}", "deviceId=g&auth_token=" + stale, kForm)->status,
              401);
    // Ids rise by one per stored report: the accepted post accounts for the one step, the three
    // refused requests for none.
    EXPECT_EQ(LastReport(), since + 1) << "nothing refused was stored";
}

TEST_F(CorvaneServiceTest, BadInputIsRefusedWithAReasonAndTheServiceGoesOn)
{
    const std::int64_t since = LastReport();
    struct Case {
        const char* method;
        const char* path;
        std::string body;
        const char* contentType;
        int status;
    };
    // The forms fail in different ways: %G1 is not hex, 1% ends inside an escape, and %C3%28
    // decodes to broken UTF-8, as C3 needs a continuation byte and 28 is none. Then come an empty
    // name and an empty body. The user ids in the paths are a word and a number too large for 32
    // bits, while the body holds a valid 7. The two-megabyte body is refused for its size.
    const Case cases[] = {
        { "POST", "/api/gameplay/emotiongame/prompts", R"({"round":1})", "application/json", 400 },
        { "POST", "/api/gameplay/emotiongame/prompts", "round=%G1", kForm, 400 },
        { "POST", "/api/gameplay/emotiongame/prompts", "round=1%", kForm, 400 },
        { "POST", "/api/gameplay/emotiongame/prompts", "round=%C3%28", kForm, 400 },
        { "POST", "/api/gameplay/emotiongame/prompts", "=1", kForm, 400 },
        { "POST", "/api/gameplay/emotiongame/prompts", "", kForm, 400 },
        { "PUT", "/api/app_session/S/userId/seven", "sessionId=S&userId=7", kForm, 400 },
        { "PUT", "/api/app_session/S/userId/99999999999", "sessionId=S&userId=7", kForm, 400 },
        { "POST", "/api/gameplay/emotiongame/prompts", std::string(2 * 1024 * 1024, 'a'), kForm, 413 },
        { "POST", "/api/no/such/route", "a=1", kForm, 404 },
        { "GET", "/dev/reports?since=abc", "", kForm, 400 },
    };
    for (const Case& c : cases) {
        auto client = Client();
        httplib::Result res = std::string(c.method) == "GET"   ? client.Get(c.path)
                              : std::string(c.method) == "PUT" ? client.Put(c.path, c.body, c.contentType)
                                                               : client.Post(c.path, c.body, c.contentType);
        // Cut to 40 characters so that the huge body does not flood the failure message.
        ASSERT_TRUE(res) << c.path << " " << c.body.substr(0, 40);
        EXPECT_EQ(res->status, c.status) << c.path << " " << c.body.substr(0, 40);
        EXPECT_FALSE(res->body.empty()) << "a short reason";
        EXPECT_LT(res->body.size(), 200u);
    }
    EXPECT_EQ(LastReport(), since);
    EXPECT_EQ(Client().Post("/api/gameplay/emotiongame/prompts", "round=1", kForm)->status, 200);
}

TEST_F(CorvaneServiceTest, TheResourceFolderServesItsFilesAndNothingOutsideIt)
{
    // An ordinary name inside the folder whose target lies outside, so looking at the name alone
    // would not reveal it. Creating it throws if the link exists already, which the fresh folder
    // of the suite rules out.
    fs::create_symlink(s_folder / "secret.txt", s_folder / "resources" / "link.txt");
    struct Case {
        const char* path;
        int status;
    };
    // A plain name that is not there gives 404, while a name that is not acceptable gives 400. The
    // parent folder is tried plain, wholly escaped and with only the slash escaped, as %2e%2e%2f
    // decodes to ../.
    const Case cases[] = {
        { "/mobile-app/public/resources/localizedText_English.json", 200 },
        { "/mobile-app/public/resources/promptData_English.json", 404 },
        { "/mobile-app/public/resources/../secret.txt", 400 },
        { "/mobile-app/public/resources/%2e%2e%2fsecret.txt", 400 },
        { "/mobile-app/public/resources/..%2Fsecret.txt", 400 },
        { "/mobile-app/public/resources/..", 400 },
        { "/mobile-app/public/resources/.hidden", 400 },
        { "/mobile-app/public/resources/", 400 },
        { "/mobile-app/public/resources/link.txt", 400 },
    };
    for (const Case& c : cases) {
        auto res = Client().Get(c.path);
        ASSERT_TRUE(res) << c.path;
        EXPECT_EQ(res->status, c.status) << c.path;
        EXPECT_EQ(res->body.find("secret-content"), std::string::npos) << c.path;
    }
    auto res = Client().Get("/mobile-app/public/resources/localizedText_English.json");
    EXPECT_EQ(res->body, R"({"items":[]})");
    EXPECT_EQ(res->get_header_value("Content-Type"), "application/json");
}

TEST_F(CorvaneServiceTest, ThePageEscapesWhatTheAppSentAndShowsNoSecret)
{
    const std::string token = SignIn("dev-therapist", "dev-only-therapist");
    // Ties the session, whose id decodes to <i>s, to child 3002. The prompt posted next names only
    // the session, so the page has to find the child through it.
    EXPECT_EQ(Client().Put("/api/app_session/%3Ci%3Es/userId/3002", "sessionId=%3Ci%3Es&userId=3002&auth_token=" + token, kForm)->status,
              200);
    EXPECT_EQ(Client().Post("/api/gameplay/emotiongame/prompts",
                            "sessionId=%3Ci%3Es&promptText=%3Cscript%3Ealert('x')%3C%2Fscript%3E%20%26%20%22q%22", kForm)
                  ->status,
              200);
    auto res = Client().Get("/");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200);
    const std::string& page = res->body;
    // The text sent, with each of the five special characters replaced: < > & and both kinds of
    // quote.
    EXPECT_NE(page.find("&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; &quot;q&quot;"), std::string::npos);
    EXPECT_NE(page.find("Session &lt;i&gt;s"), std::string::npos);
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_EQ(page.find("<i>"), std::string::npos);
    EXPECT_NE(page.find("Eli Brook"), std::string::npos) << "the session's child by name";
    // Argon2id password hashes in their usual text form start with this, so finding it would mean
    // a stored hash was shown.
    EXPECT_EQ(page.find("$argon2id"), std::string::npos);
    EXPECT_EQ(page.find(token), std::string::npos);
    EXPECT_EQ(page.find("dev-only"), std::string::npos);
}

TEST_F(CorvaneServiceTest, TheSummaryCountsTheReportsSinceAnIdPerRouteWithTheChildsName)
{
    const std::int64_t since = LastReport();
    EXPECT_EQ(Client().Get("/dev/last")->body, std::to_string(since) + "\n");
    // Links the session to child 2001, which is how the two prompts below, sent without a user id,
    // get the name Ada Lumen.
    ASSERT_EQ(Client().Put("/api/app_session/S-sum/userId/2001", "sessionId=S-sum&userId=2001", kForm)->status, 200);
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(Client().Post("/api/gameplay/emotiongame/prompts", "sessionId=S-sum&round=1", kForm)->status, 200);
    auto res = Client().Get("/dev/summary?since=" + std::to_string(since));
    ASSERT_TRUE(res);
    // One PUT and two prompts make three. Reports are grouped by route with its placeholders, not
    // by the actual path, and the prompts are listed first although they were sent later.
    EXPECT_EQ(res->body, "3 reports\n"
                         "  2 x POST api/gameplay/emotiongame/prompts  (Ada Lumen)\n"
                         "  1 x PUT api/app_session/{sessionId}/userId/{userId}  (Ada Lumen)\n");
    EXPECT_EQ(Client().Get("/dev/summary?since=x")->status, 400);
}

TEST_F(CorvaneServiceTest, ARestartKeepsAccountsAndReportsWithoutSeedingAgain)
{
    const fs::path db = s_folder / "restart.sqlite";
    // Uses its own database file and never calls Start, so it does not disturb the shared service;
    // the store is used directly.
    corvane::ServiceOptions options;
    options.dbPath = db.string();
    options.seedPath = CORVANE_DEV_SEED;
    options.logRequests = false;
    {
        // The inner block ends this service before the second one opens the same file, as a real
        // restart would.
        corvane::CorvaneService first(options);
        corvane::StoredReport report;
        report.type = "Feedback";
        report.route = report.path = "api/mobile/contact";
        report.method = "POST";
        report.fields = { { "message", "kept" } };
        first.Store().AddReport(report);
    }
    options.seedPath = (s_folder / "no-such-seed.json").string(); // not read: accounts exist
    corvane::CorvaneService second(options);
    // Still the fourteen seeded accounts, neither lost nor added twice.
    EXPECT_EQ(second.Store().Accounts().size(), 14u);
    ASSERT_EQ(second.Store().ReportsSince(0).size(), 1u);
    EXPECT_EQ(second.Store().ReportsSince(0)[0].Field("message"), "kept");
}

} // namespace
