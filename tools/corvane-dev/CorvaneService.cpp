/*
 * Turns the app's HTTP calls into reads and writes of a CorvaneStore and fills in the answers. The
 * constructor prepares credentials, store, optional seed and server, and then ties each route to a
 * handler; after that either Bind() and Serve() are called in turn, or Start() does both with a
 * thread of its own. Handlers check their input first, answer the first failure through Refuse()
 * and return, and write to the store only after their checks have passed. Time is read through
 * Now(), so a replaced clock moves token expiry and report stamps together.
 */
#include "CorvaneService.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "Credentials.h"
#include "DevPage.h"
#include "FormBody.h"
#include "HttpServer.h"

namespace corvane {

namespace {

namespace fs = std::filesystem;

/// A report route of the app: its type, method, path template and the pattern its path must match.
struct ReportRoute {
    const char* type;
    const char* method;
    // Stored with the report in place of the concrete path, and the second half of the idempotency
    // key, so changing a template makes old keys unknown.
    const char* route;
    // A regular expression; its groups reach the handler as req.matches, and Report() expects the
    // user id in group 2 of the PUT patterns.
    const char* pattern;
};

// The session and device ids may hold a "/" (sent as %2F, decoded before matching).
constexpr ReportRoute kReportRoutes[] = {
    { "Question", "POST", "api/gameplay/emotiongame", "/api/gameplay/emotiongame" },
    { "Image", "POST", "api/screenreport", "/api/screenreport" },
    { "Session", "POST", "api/gameplay", "/api/gameplay" },
    { "Error", "POST", "api/errorreport", "/api/errorreport" },
    { "Feedback", "POST", "api/mobile/contact", "/api/mobile/contact" },
    { "PromptEvent", "POST", "api/gameplay/emotiongame/prompts", "/api/gameplay/emotiongame/prompts" },
    { "GemAwardEvent", "POST", "api/gameplay/emotiongame/gems", "/api/gameplay/emotiongame/gems" },
    { "SetSessionUser", "PUT", "api/app_session/{sessionId}/userId/{userId}?auth_token={auth_token}",
      "/api/app_session/(.+)/userId/([^/]+)" },
    { "SetDeviceUser", "PUT", "api/device/{deviceId}/currentUser/{userId}?auth_token={auth_token}",
      "/api/device/(.+)/currentUser/([^/]+)" },
};

// Only fills in the answer, so a handler must still return after calling it.
void Refuse(HttpResponse& res, int status, const std::string& reason)
{
    res.status = status;
    res.Set(reason + "\n", "text/plain; charset=utf-8");
}

// The whole text has to be consumed: "12a" stops before the end, "2147483648" is out of range, and
// a leading blank or "+" is not accepted by from_chars. "-5" passes.
bool IsInt32(const std::string& text)
{
    std::int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return !text.empty() && ec == std::errc {} && ptr == end;
}

/// True when `text` is well-formed UTF-8 (no overlong form, no surrogate, nothing above U+10FFFF).
bool IsUtf8(const std::string& text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        const unsigned char c = *p;
        std::size_t more = 0;
        // Bounds for the second byte only; later bytes may be anything from 80 to BF. The lead
        // byte narrows them to shut out overlong forms, surrogates and values that are too large.
        unsigned char low = 0x80, high = 0xBF;
        if (c < 0x80)
            more = 0;
        else if (c >= 0xC2 && c <= 0xDF)
            more = 1;
        else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            // E0 80 80 would spell U+0000 in three bytes, so after E0 the second byte starts at
            // A0, which gives U+0800, the first code point that needs three.
            low = c == 0xE0 ? 0xA0 : 0x80;
            // ED 9F BF is U+D7FF, the last code point before the surrogates.
            high = c == 0xED ? 0x9F : 0xBF;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            // F0 90 80 80 is U+10000, the first code point that needs four bytes.
            low = c == 0xF0 ? 0x90 : 0x80;
            // F4 8F BF BF is U+10FFFF, the last code point there is.
            high = c == 0xF4 ? 0x8F : 0xBF;
        } else
            return false;
        // The sequence needs more + 1 bytes. A text ending in E2 82 has 2 left while more is 2, so
        // it is refused before p[2] would be read past the end.
        if (static_cast<std::size_t>(end - p) <= more && more > 0)
            return false;
        for (std::size_t i = 1; i <= more; ++i) {
            const unsigned char next = p[i];
            if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF))
                return false;
        }
        p += more + 1;
    }
    return true;
}

/// `text` for a log line: control characters and bytes above 0x7E as \xHH.
std::string Printable(const std::string& text)
{
    std::string out;
    for (const unsigned char c : text) {
        if (c >= 0x20 && c < 0x7F)
            out += static_cast<char>(c);
        else {
            // Room for the backslash, the x, two digits and the closing NUL.
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

bool IsFormBody(const HttpRequest& req)
{
    // A prefix test, so a parameter such as "; charset=utf-8" may follow the type.
    return req.Header("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0;
}

/// The first field `name` of `fields`, or nothing.
std::optional<std::string> FieldOf(const Fields& fields, const std::string& name)
{
    for (const auto& [key, value] : fields)
        if (key == name)
            return value;
    return std::nullopt;
}

/// The "since" query field (0 when absent); nothing, after answering 400, when it is no number.
std::optional<std::int64_t> SinceOf(const HttpRequest& req, HttpResponse& res)
{
    // Zero selects every report, since the database numbers them from 1. "12" gives 12, while
    // "12x" leaves ptr at the x and is refused. A caller that gets nothing back must leave the
    // answer alone, as it already holds the 400.
    std::int64_t since = 0;
    if (req.HasParam("since")) {
        const std::string text = req.Param("since");
        const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), since);
        if (text.empty() || ec != std::errc {} || ptr != text.data() + text.size()) {
            Refuse(res, 400, "since must be a report id");
            return std::nullopt;
        }
    }
    return since;
}

/// The app's `User` record, keys in its field order.
nlohmann::ordered_json UserJson(const Account& a)
{
    // The ordered variant keeps keys as inserted, where plain nlohmann::json would sort them. The
    // account's passwordHash is left out on purpose of this record, which goes to clients.
    nlohmann::ordered_json user;
    user["id"] = a.id;
    user["firstName"] = a.firstName;
    user["lastName"] = a.lastName;
    user["displayName"] = a.displayName;
    user["username"] = a.username;
    user["email"] = a.email;
    user["profileImageURL"] = "";
    user["accountType"] = a.accountType;
    user["userClass"] = a.userClass;
    user["organizationId"] = a.organizationId;
    user["schoolId"] = a.schoolId;
    user["createdAt"] = a.createdAt;
    user["children"] = a.children;
    user["roles"] = a.roles;
    return user;
}

/// One file name of the folder: no separator, not hidden, not "." or "..".
bool IsPlainFileName(const std::string& name)
{
    // The explicit length 3 keeps the NUL among the searched characters; without it the string
    // would end before the NUL.
    return !name.empty() && name.front() != '.' && name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

std::string ContentTypeOf(const fs::path& file)
{
    const std::string extension = file.extension().string();
    if (extension == ".json")
        return "application/json";
    if (extension == ".html")
        return "text/html; charset=utf-8";
    return "text/plain; charset=utf-8";
}

} // namespace

CorvaneService::CorvaneService(ServiceOptions options) : m_options(std::move(options))
{
    // Comes ahead of the password hashing done by Seed() and for m_unknownUserHash below.
    Credentials::Init();
    m_store = std::make_unique<CorvaneStore>(m_options.dbPath);
    // Seeding is skipped once any account exists, so a restart on the same database neither needs
    // the seed file nor picks up later edits to it.
    if (!m_options.seedPath.empty() && m_store->HasNoAccounts()) {
        std::ifstream in(m_options.seedPath);
        if (!in)
            throw StoreError("cannot read the seed accounts " + m_options.seedPath);
        nlohmann::json seed;
        try {
            seed = nlohmann::json::parse(in);
        } catch (const nlohmann::json::exception& e) {
            throw StoreError("the seed accounts " + m_options.seedPath + " are not JSON: " + e.what());
        }
        m_store->Seed(seed);
    }
    // Verified against for an unknown name, so that a sign-in takes as long whether the name exists.
    m_unknownUserHash = Credentials::HashPassword(Credentials::NewToken());
    HttpLimits limits;
    limits.maxBody = kMaxBody;
    limits.idleTime = m_options.idleTime;
    limits.requestTime = m_options.requestTime;
    m_server = std::make_unique<HttpServer>(limits);
    // Runs last because it registers on m_server. The handlers capture this, so the service has to
    // stay at one address, which the deleted copy operations ensure.
    Routes();
}

CorvaneService::~CorvaneService() { Stop(); }

std::int64_t CorvaneService::Now() const
{
    if (m_options.clock)
        return m_options.clock();
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

int CorvaneService::Bind(const std::string& host, int port) { return m_server->Bind(host, port); }

bool CorvaneService::Serve() { return m_server->Serve(); }

void CorvaneService::Stop()
{
    // The server is stopped before the join, because the thread ends only when Serve() returns;
    // the other order would wait forever. Resetting m_thread afterwards lets the destructor call
    // this again after an explicit Stop().
    if (m_server)
        m_server->Stop();
    if (m_thread && m_thread->joinable())
        m_thread->join();
    m_thread.reset();
}

int CorvaneService::Start(const std::string& host, int port)
{
    // Binding happens on the caller's thread, so a failure is returned directly and no thread is
    // started for it.
    const int bound = Bind(host, port);
    if (bound > 0)
        m_thread = std::make_unique<std::thread>([this] { Serve(); });
    return bound;
}

void CorvaneService::Routes()
{
    HttpServer& s = *m_server;
    // Gives a plain text body to errors raised by the server itself and keeps their status. The 1
    // MiB in the 413 text repeats kMaxBody, so the two have to change together.
    s.SetErrorHandler([](HttpResponse& res) {
        if (res.status == 413)
            Refuse(res, 413, "the body is larger than 1 MiB");
        else if (res.status == 404)
            Refuse(res, 404, "no such route");
        else
            Refuse(res, res.status, "bad request");
    });
    if (m_options.logRequests)
        s.SetLogger([](const HttpRequest& req, const HttpResponse& res) {
            // The path only: the user-list call carries its token in the query.
            std::printf("corvane-dev: %s %s %d\n", Printable(req.method).c_str(), Printable(req.path).c_str(),
                        res.status);
            std::fflush(stdout);
        });

    s.Route("POST", "/api/auth/token", [this](const HttpRequest& req, HttpResponse& res) { SignIn(req, res); });
    s.Route("GET", "/api/supervisor/user", [this](const HttpRequest& req, HttpResponse& res) { Supervised(req, res); });
    s.Route("POST", "/api/auth/forgot", [this](const HttpRequest& req, HttpResponse& res) { Forgot(req, res); });
    // Capturing r by reference outlives the loop, because it refers to an element of
    // kReportRoutes, which has static storage.
    for (const ReportRoute& r : kReportRoutes)
        s.Route(r.method, r.pattern,
                [this, &r](const HttpRequest& req, HttpResponse& res) { Report(req, res, r.type, r.route); });
    // The group matches any text, slashes included; Resource() does the narrowing to one plain
    // file name.
    s.Route("GET", "/mobile-app/public/resources/(.*)",
            [this](const HttpRequest& req, HttpResponse& res) { Resource(req, res); });
    s.Route("GET", "/", [this](const HttpRequest&, HttpResponse& res) {
        res.Set(DevPage::Html(m_store->Accounts(), m_store->ReportsSince(0), Now()), "text/html; charset=utf-8");
    });
    // By default dump() throws on text that is not UTF-8; the replace handler writes U+FFFD
    // instead, so one odd value cannot cost the whole view.
    s.Route("GET", "/dev/reports", [this](const HttpRequest& req, HttpResponse& res) {
        if (const auto since = SinceOf(req, res))
            res.Set(DevPage::Json(m_store->Accounts(), m_store->ReportsSince(*since))
                        .dump(2, ' ', false, nlohmann::json::error_handler_t::replace),
                    "application/json");
    });
    s.Route("GET", "/dev/summary", [this](const HttpRequest& req, HttpResponse& res) {
        const auto since = SinceOf(req, res);
        if (since)
            res.Set(DevPage::Summary(m_store->Accounts(), m_store->ReportsSince(*since)), "text/plain; charset=utf-8");
    });
    // Made to pair with "since": read 41 here, use the app, then ask for since=41 to see reports
    // from 42 on.
    s.Route("GET", "/dev/last", [this](const HttpRequest&, HttpResponse& res) {
        res.Set(std::to_string(m_store->LastReportId()) + "\n", "text/plain; charset=utf-8");
    });
}

void CorvaneService::SignIn(const HttpRequest& req, HttpResponse& res)
{
    const FormBody form = FormBody::Parse(req.body);
    if (!IsFormBody(req) || !form.error.empty()) {
        Refuse(res, 400, form.error.empty() ? "a form-encoded body is expected" : form.error);
        return;
    }
    const auto username = FieldOf(form.fields, "username");
    const auto password = FieldOf(form.fields, "password");
    if (!username || !password || username->empty() || password->empty()) {
        Refuse(res, 400, "username and password are required");
        return;
    }
    const auto account = m_store->AccountByUsername(*username);
    // Verification runs before the account is tested, so both outcomes do the same hashing work.
    // The !account test below must stay, since a match with m_unknownUserHash belongs to nobody.
    // An unknown name and a wrong password also get the same answer.
    const bool verified = Credentials::VerifyPassword(account ? account->passwordHash : m_unknownUserHash, *password);
    if (!account || !verified) {
        Refuse(res, 401, "wrong user name or password");
        return;
    }
    // The token itself goes only into the answer; the store gets its hash, so lookups must hash
    // what the client sends.
    const std::string token = Credentials::NewToken();
    // With the default 86400 seconds, a sign-in at 1000000 expires at 1086400, and the token is
    // already refused in that second.
    m_store->AddToken(Credentials::TokenHash(token), account->id, Now() + m_options.tokenSeconds);
    nlohmann::ordered_json answer;
    answer["user"] = UserJson(*account);
    answer["token"] = token;
    res.Set(answer.dump(), "application/json");
}

void CorvaneService::Supervised(const HttpRequest& req, HttpResponse& res)
{
    const std::string token = req.Param("auth_token");
    // An empty token is refused without asking the store.
    const auto adult = token.empty() ? std::nullopt : m_store->AccountOfToken(Credentials::TokenHash(token), Now());
    if (!adult) {
        Refuse(res, 401, "unknown or expired token");
        return;
    }
    // Starts as an array so that an adult without children gets [] rather than null.
    nlohmann::ordered_json users = nlohmann::ordered_json::array();
    for (const Account& child : m_store->Children(*adult))
        users.push_back(UserJson(child));
    res.Set(users.dump(), "application/json");
}

void CorvaneService::Forgot(const HttpRequest& req, HttpResponse& res)
{
    const FormBody form = FormBody::Parse(req.body);
    if (!IsFormBody(req) || !form.error.empty()) {
        Refuse(res, 400, form.error.empty() ? "a form-encoded body is expected" : form.error);
        return;
    }
    const auto name = FieldOf(form.fields, "username");
    // The field is called "username" but may hold an e-mail address as well; an empty one is
    // treated like an unknown one.
    const auto account = name && !name->empty() ? m_store->AccountByNameOrEmail(*name) : std::nullopt;
    if (!account) {
        Refuse(res, 400, "unknown user name or e-mail address");
        return;
    }
    // The leading 0 is a placeholder id: AddMail() does not write it, and the database numbers the
    // row.
    m_store->AddMail({ 0, account->id, account->email, "Resetting your Corvane password",
                       "Hello " + account->displayName + ",\n\nsomeone asked to reset the password of " +
                           account->username + ". This development service sends no mail.\n",
                       Now() });
    res.Set("{}", "application/json");
}

void CorvaneService::Report(const HttpRequest& req, HttpResponse& res, const char* type, const char* route)
{
    const bool put = req.method == "PUT";
    // The app sends PUT bodies form-encoded too, whatever their content type says.
    if (!put && !IsFormBody(req)) {
        Refuse(res, 400, "a form-encoded body is expected");
        return;
    }
    const FormBody form = FormBody::Parse(req.body);
    if (!form.error.empty()) {
        Refuse(res, 400, form.error);
        return;
    }
    // Path, fields and key are all checked before anything is stored. For the fields this also
    // keeps AddReport() working, because its dump() throws on text that is not UTF-8.
    if (!IsUtf8(req.path)) {
        Refuse(res, 400, "the path is not UTF-8");
        return;
    }
    for (const auto& [key, value] : form.fields)
        if (!IsUtf8(key) || !IsUtf8(value)) {
            Refuse(res, 400, "a field is not UTF-8");
            return;
        }
    const std::string idempotencyKey = req.Header("Idempotency-Key");
    if (idempotencyKey.size() > 200 || !IsUtf8(idempotencyKey)) {
        Refuse(res, 400, "an Idempotency-Key is UTF-8 text of at most 200 bytes");
        return;
    }
    // Testing put first matters: the POST patterns have no groups, so matches[2] exists for the
    // PUT routes only.
    if (put && !IsInt32(req.matches[2])) {
        Refuse(res, 400, "the user id in the path must be a number");
        return;
    }
    std::string token;
    StoredReport report;
    // Splits the token from the data, so that it is not stored among the fields. The first
    // non-empty one wins: auth_token=&auth_token=abc&x=1 gives the token abc and the single field
    // x.
    for (const auto& [key, value] : form.fields) {
        if (key != "auth_token")
            report.fields.emplace_back(key, value);
        else if (token.empty())
            token = value;
    }
    // The query placeholder the app leaves as written is no token.
    if (token.empty() && req.HasParam("auth_token") && req.Param("auth_token") != "{auth_token}")
        token = req.Param("auth_token");
    // Counted after the token was taken out, so a body holding nothing but auth_token is refused
    // too.
    if (report.fields.empty()) {
        Refuse(res, 400, "a report needs fields");
        return;
    }
    // A report without a token is accepted and stored with no adult. One with an unknown or
    // expired token is refused instead of being filed as anonymous.
    if (!token.empty()) {
        report.adultId = m_store->AccountOfToken(Credentials::TokenHash(token), Now());
        if (!report.adultId) {
            Refuse(res, 401, "unknown or expired token");
            return;
        }
    }
    report.type = type;
    report.route = route;
    report.method = req.method;
    report.path = req.path;
    report.arrivedAt = Now();
    // For a repeated Idempotency-Key this is the id of the earlier report, which makes the answer
    // below the same as the first.
    const std::int64_t id = m_store->AddReport(report, idempotencyKey);
    res.Set("{\"id\":" + std::to_string(id) + "}", "application/json");
}

void CorvaneService::Resource(const HttpRequest& req, HttpResponse& res)
{
    const std::string name = req.matches[1];
    if (!IsPlainFileName(name)) {
        Refuse(res, 400, "a resource is named by one file name of the folder");
        return;
    }
    std::error_code ec;
    // canonical() resolves links in the folder path itself, so that the comparison below works on
    // two resolved paths. An empty setting skips the call.
    const fs::path folder = m_options.resourcesDir.empty() ? fs::path() : fs::canonical(m_options.resourcesDir, ec);
    if (folder.empty() || ec) {
        Refuse(res, 404, "no resource folder");
        return;
    }
    // A link inside the folder must not lead out of it either.
    const fs::path file = fs::weakly_canonical(folder / name, ec);
    // For the folder /srv/res, the file /srv/res/a.json gives a.json, while a link to /etc/x gives
    // ../../etc/x, whose first part is "..". A missing file still resolves, and is answered with
    // 404 further down.
    const fs::path inside = file.lexically_relative(folder);
    if (ec || inside.empty() || *inside.begin() == "..") {
        Refuse(res, 400, "the resource is outside the folder");
        return;
    }
    if (!fs::is_regular_file(file, ec)) {
        Refuse(res, 404, "no such resource");
        return;
    }
    // Binary mode sends the bytes unchanged, and the whole file is held in memory. An empty file
    // sets the failbit on text, but str() still yields the right empty body.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    res.Set(text.str(), ContentTypeOf(file));
}

} // namespace corvane
