#include "CorvaneService.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <httplib.h>

#include "Credentials.h"
#include "DevPage.h"
#include "FormBody.h"

namespace corvane {

namespace {

namespace fs = std::filesystem;

/// A report route of the app: its type, method, path template and the pattern httplib matches.
struct ReportRoute {
    const char* type;
    const char* method;
    const char* route;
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

void Refuse(httplib::Response& res, int status, const std::string& reason)
{
    res.status = status;
    res.set_content(reason + "\n", "text/plain; charset=utf-8");
}

bool IsInt32(const std::string& text)
{
    std::int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return !text.empty() && ec == std::errc {} && ptr == end;
}

bool IsFormBody(const httplib::Request& req)
{
    return req.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0;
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
std::optional<std::int64_t> SinceOf(const httplib::Request& req, httplib::Response& res)
{
    std::int64_t since = 0;
    if (req.has_param("since")) {
        const std::string text = req.get_param_value("since");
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
    Credentials::Init();
    m_store = std::make_unique<CorvaneStore>(m_options.dbPath);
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
    m_server = std::make_unique<httplib::Server>();
    Routes();
}

CorvaneService::~CorvaneService() { Stop(); }

std::int64_t CorvaneService::Now() const
{
    if (m_options.clock)
        return m_options.clock();
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

int CorvaneService::Bind(const std::string& host, int port)
{
    if (port == 0)
        return m_server->bind_to_any_port(host);
    return m_server->bind_to_port(host, port) ? port : -1;
}

bool CorvaneService::Serve() { return m_server->listen_after_bind(); }

void CorvaneService::Stop()
{
    if (m_server)
        m_server->stop();
    if (m_thread && m_thread->joinable())
        m_thread->join();
    m_thread.reset();
}

int CorvaneService::Start(const std::string& host, int port)
{
    const int bound = Bind(host, port);
    if (bound > 0)
        m_thread = std::make_unique<std::thread>([this] { Serve(); });
    return bound;
}

void CorvaneService::Routes()
{
    httplib::Server& s = *m_server;
    s.set_tcp_nodelay(true);
    s.set_payload_max_length(kMaxBody);
    s.set_keep_alive_max_count(1000000);
    s.set_keep_alive_timeout(5);
    s.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr error) {
        std::string why = "unknown";
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            why = e.what();
        } catch (...) {
        }
        Refuse(res, 500, "internal error: " + why);
    });
    s.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty())
            return;
        if (res.status == 413)
            Refuse(res, 413, "the body is larger than 1 MiB");
        else if (res.status == 404)
            Refuse(res, 404, "no such route");
        else
            Refuse(res, res.status, "bad request");
    });
    if (m_options.logRequests)
        s.set_logger([](const httplib::Request& req, const httplib::Response& res) {
            // The path only: the user-list call carries its token in the query.
            std::printf("corvane-dev: %s %s %d\n", req.method.c_str(), req.path.c_str(), res.status);
            std::fflush(stdout);
        });

    s.Post("/api/auth/token", [this](const httplib::Request& req, httplib::Response& res) { SignIn(req, res); });
    s.Get("/api/supervisor/user", [this](const httplib::Request& req, httplib::Response& res) { Supervised(req, res); });
    s.Post("/api/auth/forgot", [this](const httplib::Request& req, httplib::Response& res) { Forgot(req, res); });
    for (const ReportRoute& r : kReportRoutes) {
        auto handler = [this, &r](const httplib::Request& req, httplib::Response& res) { Report(req, res, r.type, r.route); };
        if (std::string(r.method) == "PUT")
            s.Put(r.pattern, handler);
        else
            s.Post(r.pattern, handler);
    }
    s.Get("/mobile-app/public/resources/(.*)", [this](const httplib::Request& req, httplib::Response& res) {
        Resource(req, res);
    });
    s.Get("/", [this](const httplib::Request&, httplib::Response& res) {
        res.set_content(DevPage::Html(m_store->Accounts(), m_store->ReportsSince(0), Now()), "text/html; charset=utf-8");
    });
    s.Get("/dev/reports", [this](const httplib::Request& req, httplib::Response& res) {
        if (const auto since = SinceOf(req, res))
            res.set_content(DevPage::Json(m_store->Accounts(), m_store->ReportsSince(*since)).dump(2),
                            "application/json");
    });
    s.Get("/dev/summary", [this](const httplib::Request& req, httplib::Response& res) {
        const auto since = SinceOf(req, res);
        if (since)
            res.set_content(DevPage::Summary(m_store->Accounts(), m_store->ReportsSince(*since)),
                            "text/plain; charset=utf-8");
    });
    s.Get("/dev/last", [this](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::to_string(m_store->LastReportId()) + "\n", "text/plain; charset=utf-8");
    });
}

void CorvaneService::SignIn(const httplib::Request& req, httplib::Response& res)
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
    if (!account || !Credentials::VerifyPassword(account->passwordHash, *password)) {
        Refuse(res, 401, "wrong user name or password");
        return;
    }
    const std::string token = Credentials::NewToken();
    m_store->AddToken(Credentials::TokenHash(token), account->id, Now() + m_options.tokenSeconds);
    nlohmann::ordered_json answer;
    answer["user"] = UserJson(*account);
    answer["token"] = token;
    res.set_content(answer.dump(), "application/json");
}

void CorvaneService::Supervised(const httplib::Request& req, httplib::Response& res)
{
    const std::string token = req.get_param_value("auth_token");
    const auto adult = token.empty() ? std::nullopt : m_store->AccountOfToken(Credentials::TokenHash(token), Now());
    if (!adult) {
        Refuse(res, 401, "unknown or expired token");
        return;
    }
    nlohmann::ordered_json users = nlohmann::ordered_json::array();
    for (const Account& child : m_store->Children(*adult))
        users.push_back(UserJson(child));
    res.set_content(users.dump(), "application/json");
}

void CorvaneService::Forgot(const httplib::Request& req, httplib::Response& res)
{
    const FormBody form = FormBody::Parse(req.body);
    if (!IsFormBody(req) || !form.error.empty()) {
        Refuse(res, 400, form.error.empty() ? "a form-encoded body is expected" : form.error);
        return;
    }
    const auto name = FieldOf(form.fields, "username");
    const auto account = name && !name->empty() ? m_store->AccountByNameOrEmail(*name) : std::nullopt;
    if (!account) {
        Refuse(res, 400, "unknown user name or e-mail address");
        return;
    }
    m_store->AddMail({ 0, account->id, account->email, "Resetting your Corvane password",
                       "Hello " + account->displayName + ",\n\nsomeone asked to reset the password of " +
                           account->username + ". This development service sends no mail.\n",
                       Now() });
    res.set_content("{}", "application/json");
}

void CorvaneService::Report(const httplib::Request& req, httplib::Response& res, const char* type, const char* route)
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
    if (put && !IsInt32(req.matches[2].str())) {
        Refuse(res, 400, "the user id in the path must be a number");
        return;
    }
    std::string token;
    StoredReport report;
    for (const auto& [key, value] : form.fields) {
        if (key != "auth_token")
            report.fields.emplace_back(key, value);
        else if (token.empty())
            token = value;
    }
    // The query placeholder the app leaves as written is no token.
    if (token.empty() && req.has_param("auth_token") && req.get_param_value("auth_token") != "{auth_token}")
        token = req.get_param_value("auth_token");
    if (report.fields.empty()) {
        Refuse(res, 400, "a report needs fields");
        return;
    }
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
    const std::int64_t id = m_store->AddReport(report);
    res.set_content("{\"id\":" + std::to_string(id) + "}", "application/json");
}

void CorvaneService::Resource(const httplib::Request& req, httplib::Response& res)
{
    const std::string name = req.matches[1].str();
    if (!IsPlainFileName(name)) {
        Refuse(res, 400, "a resource is named by one file name of the folder");
        return;
    }
    std::error_code ec;
    const fs::path folder = m_options.resourcesDir.empty() ? fs::path() : fs::canonical(m_options.resourcesDir, ec);
    if (folder.empty() || ec) {
        Refuse(res, 404, "no resource folder");
        return;
    }
    // A link inside the folder must not lead out of it either.
    const fs::path file = fs::weakly_canonical(folder / name, ec);
    const fs::path inside = file.lexically_relative(folder);
    if (ec || inside.empty() || *inside.begin() == "..") {
        Refuse(res, 400, "the resource is outside the folder");
        return;
    }
    if (!fs::is_regular_file(file, ec)) {
        Refuse(res, 404, "no such resource");
        return;
    }
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    res.set_content(text.str(), ContentTypeOf(file));
}

} // namespace corvane
