/*
 * Renders the stored accounts and reports in three forms: an HTML page, a JSON document and a
 * plain-text summary. Html first builds one PageData with the lookups and the reports grouped by
 * session, then lets each function in kSections write its part to the same stream. The lookups
 * hold pointers into the caller's vectors, so those must stay unchanged until the call returns.
 * Reports are expected in ascending id order, as CorvaneStore::ReportsSince returns them: session
 * ends, the glass search and the newest-first lists all depend on it. No state is kept between
 * calls.
 */
#include "DevPage.h"

#include <algorithm>
#include <ctime>
#include <map>
#include <set>
#include <sstream>
#include <unordered_map>

#include "RightWrongChart.h"

namespace corvane {

namespace {

std::string When(std::int64_t seconds)
{
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm utc {};
    // gmtime_r fills the caller's struct, where gmtime would use a static buffer shared between
    // threads.
    gmtime_r(&t, &utc);
    char text[32];
    // For 0 seconds this gives "1970-01-01 00:00:00 UTC", 23 characters, which fits the buffer
    // with its NUL.
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &utc);
    return text;
}

/// The accounts by id, built once per view.
class AccountIndex {
public:
    // Stores addresses of the vector's elements, not copies, so the vector must outlive the index
    // and must not grow meanwhile. If an id occurred twice, emplace would keep the first account.
    explicit AccountIndex(const std::vector<Account>& accounts)
    {
        for (const auto& a : accounts)
            m_byId.emplace(a.id, &a);
    }
    const Account* Find(int id) const
    {
        const auto found = m_byId.find(id);
        return found == m_byId.end() ? nullptr : found->second;
    }

private:
    std::unordered_map<int, const Account*> m_byId;
};

/// The name of user `idText` (a decimal id), or the id itself when no account has it.
std::string NameOf(const AccountIndex& accounts, const std::string& idText)
{
    // The id is text from a report, so it may be anything. stoi throws on empty, non-numeric or
    // out-of-range text, and the empty handler lets those fall through to the "user ..." form. It
    // also stops quietly at the first non-digit: "7x" yields 7 with used at 1, and the comparison
    // with the size 2 keeps it from being shown as account 7.
    try {
        std::size_t used = 0;
        const int id = std::stoi(idText, &used);
        if (used == idText.size())
            if (const Account* a = accounts.Find(id))
                return a->displayName;
    } catch (const std::exception&) {
    }
    return "user " + idText;
}

/// The reports of one game session.
struct Session {
    std::string id;
    std::string userId; ///< from its session-user report, or its latest report naming a user
    std::vector<const StoredReport*> reports;
    std::int64_t first { 0 };
    std::int64_t last { 0 };
};

// Groups the reports by their "sessionId" field and returns the groups with the latest activity
// first. A group is created just when a report is about to be added, so front() and back() of its
// reports are valid wherever a Session is used.
std::vector<Session> Sessions(const std::vector<StoredReport>& reports)
{
    std::map<std::string, Session> byId;
    for (const auto& r : reports) {
        const std::string id = r.Field("sessionId");
        // Reports without a session are left to OtherReportsSection, which tests for the same
        // condition.
        if (id.empty())
            continue;
        Session& s = byId[id];
        if (s.reports.empty()) {
            s.id = id;
            s.first = r.arrivedAt;
        }
        s.reports.push_back(&r);
        // Overwritten by each report, so it ends as the arrival time of the last one in the input
        // order.
        s.last = r.arrivedAt;
        // An ordinary report fills the user just while none is known; a SetSessionUser report
        // replaces it. With user 5 from a first prompt, a later prompt naming 6 changes nothing,
        // but a SetSessionUser naming 7 does. A report with an empty user never clears a known
        // one.
        if (r.type == "SetSessionUser" || s.userId.empty())
            if (const std::string user = r.Field("userId"); !user.empty())
                s.userId = user;
    }
    std::vector<Session> sessions;
    for (auto& [id, s] : byId)
        sessions.push_back(std::move(s));
    // The map yields sessions by their id text, so they are reordered here by the id of their last
    // report, highest first.
    std::stable_sort(sessions.begin(), sessions.end(), [](const Session& a, const Session& b) {
        return a.reports.back()->id > b.reports.back()->id;
    });
    return sessions;
}

/// Which glass plays as which child, from the glass-assignment reports, so that a session's
/// glass is found without reading every report again.
class GlassIndex {
public:
    // Appending in input order keeps each child's list sorted by report id, which the binary
    // search in Of requires.
    explicit GlassIndex(const std::vector<StoredReport>& reports)
    {
        for (const auto& r : reports)
            if (r.type == "SetDeviceUser")
                m_byUser[r.Field("userId")].emplace_back(r.id, r.Field("deviceId"));
    }
    /// The glass last set to play as the session's child before its last report.
    std::string Of(const Session& session) const
    {
        const auto found = m_byUser.find(session.userId);
        if (found == m_byUser.end())
            return {};
        const auto& assigned = found->second; // by id, as the reports came
        // Finds the first assignment made after the session's last report; the one before it was
        // in force. With assignments at reports 3, 9 and 14 and a last report 10, the search stops
        // at 14 and the answer is the glass of 9. With a last report 2 it stops at the beginning,
        // and the result is empty.
        const auto after = std::upper_bound(assigned.begin(), assigned.end(), session.reports.back()->id,
                                            [](std::int64_t id, const auto& entry) { return id < entry.first; });
        return after == assigned.begin() ? std::string() : std::prev(after)->second;
    }

private:
    std::unordered_map<std::string, std::vector<std::pair<std::int64_t, std::string>>> m_byUser;
};

/// A report's fields as "name = value" lines, escaped.
std::string FieldsHtml(const StoredReport& r)
{
    std::string html = "<dl>";
    for (const auto& [key, value] : r.fields)
        html += "<dt>" + DevPage::Escape(key) + "</dt><dd>" + DevPage::Escape(value) + "</dd>";
    return html + "</dl>";
}

// Returns plain text, which the callers escape. An account id that is no longer found is still
// shown by its number.
std::string AdultOf(const AccountIndex& accounts, const StoredReport& r)
{
    if (!r.adultId)
        return "no token";
    const Account* a = accounts.Find(*r.adultId);
    return a ? a->username : "account " + std::to_string(*r.adultId);
}

/// What every section of the page reads, indexed once.
struct PageData {
    // These two are references, and the members below point into the same vectors. Html
    // initializes the struct by position, so the order of the members must match the list there.
    const std::vector<Account>& accounts;
    const std::vector<StoredReport>& reports;
    AccountIndex accountIndex;
    std::vector<Session> sessions;
    GlassIndex glasses;
};

void AccountsSection(std::ostream& page, const PageData& data)
{
    page << "<h2>Accounts</h2>\n<table><tr><th>id</th><th>user name</th><th>name</th><th>e-mail</th>"
            "<th>type</th><th>supervises</th></tr>\n";
    for (const auto& a : data.accounts) {
        std::string children;
        for (const int child : a.children) {
            const Account* c = data.accountIndex.Find(child);
            // A supervised id without an account is listed as its bare number.
            children += (children.empty() ? "" : ", ") + (c ? c->displayName : std::to_string(child));
        }
        page << "<tr><td>" << a.id << "</td><td>" << DevPage::Escape(a.username) << "</td><td>"
             << DevPage::Escape(a.displayName) << "</td><td>" << DevPage::Escape(a.email) << "</td><td>"
             << DevPage::Escape(a.accountType) << "</td><td>" << DevPage::Escape(children) << "</td></tr>\n";
    }
    page << "</table>\n";
}

void SessionsSection(std::ostream& page, const PageData& data)
{
    page << "<h2>Sessions</h2>\n";
    if (data.sessions.empty()) {
        page << "<p>No session has reported yet.</p>\n";
        return;
    }
    page << "<table><tr><th>session</th><th>child</th><th>glass</th><th>first report</th><th>last report</th>"
            "<th>reports</th></tr>\n";
    // The link target is built from the first report's id instead of the session id, which is free
    // text from a request. That number is unique and stays the same as more reports arrive.
    // SessionReportsSections must build the same anchor.
    for (const auto& s : data.sessions)
        page << "<tr><td><a href=\"#session-" << s.reports.front()->id << "\">" << DevPage::Escape(s.id)
             << "</a></td><td>"
             << DevPage::Escape(s.userId.empty() ? "unknown" : NameOf(data.accountIndex, s.userId)) << "</td><td>"
             << DevPage::Escape(data.glasses.Of(s)) << "</td><td>" << When(s.first) << "</td><td>" << When(s.last)
             << "</td><td>" << s.reports.size() << "</td></tr>\n";
    page << "</table>\n";
}

/// Per child, the right and wrong answers of each session the phone reported (its prompt events
/// say which), as a small chart.
void ChildrenSection(std::ostream& page, const PageData& data)
{
    std::map<std::string, std::vector<GameAnswers>> byChild;
    // Sessions are newest first; the chart reads oldest first.
    for (auto s = data.sessions.rbegin(); s != data.sessions.rend(); ++s) {
        GameAnswers game { s->id, 0, 0 };
        for (const StoredReport* r : s->reports)
            if (r->type == "PromptEvent") {
                const std::string answer = r->Field("promptClass");
                // The comparison adds 1 or 0, so a prompt event with any other class counts as
                // neither right nor wrong.
                game.right += answer == "CORRECT";
                game.wrong += answer == "INCORRECT";
            }
        // Sessions without a counted answer get no place in the chart, and a child with no other
        // sessions gets no row.
        if (game.right + game.wrong > 0)
            byChild[s->userId.empty() ? std::string("unknown") : NameOf(data.accountIndex, s->userId)].push_back(game);
    }
    page << "<h2>Children</h2>\n";
    if (byChild.empty()) {
        page << "<p>No answers have been reported yet.</p>\n";
        return;
    }
    page << "<table><tr><th>child</th><th>games</th><th>right and wrong per game</th></tr>\n";
    for (const auto& [child, games] : byChild)
        page << "<tr><td>" << DevPage::Escape(child) << "</td><td>" << games.size() << "</td><td>"
             << RightWrongChart::Svg(games) << "</td></tr>\n";
    page << "</table>\n";
}

void SessionReportsSections(std::ostream& page, const PageData& data)
{
    for (const auto& s : data.sessions) {
        page << "<section id=\"session-" << s.reports.front()->id << "\"><h3>Session " << DevPage::Escape(s.id)
             << "</h3>\n"
             << "<table><tr><th>#</th><th>arrived</th><th>report</th><th>token of</th><th>fields</th></tr>\n";
        for (const StoredReport* r : s.reports)
            page << "<tr><td>" << r->id << "</td><td>" << When(r->arrivedAt) << "</td><td>" << DevPage::Escape(r->type)
                 << "</td><td>" << DevPage::Escape(AdultOf(data.accountIndex, *r)) << "</td><td>" << FieldsHtml(*r)
                 << "</td></tr>\n";
        page << "</table></section>\n";
    }
}

void OtherReportsSection(std::ostream& page, const PageData& data)
{
    page << "<h2>Other reports</h2>\n<p>Feedback, glass assignments and reports without a session, newest "
            "first.</p>\n<table><tr><th>#</th><th>arrived</th><th>report</th><th>path</th><th>token of</th>"
            "<th>fields</th></tr>\n";
    // Takes exactly the reports that Sessions passed over, so each report is listed in full either
    // here or under its session.
    for (auto r = data.reports.rbegin(); r != data.reports.rend(); ++r)
        if (r->Field("sessionId").empty())
            page << "<tr><td>" << r->id << "</td><td>" << When(r->arrivedAt) << "</td><td>" << DevPage::Escape(r->type)
                 << "</td><td>" << DevPage::Escape(r->method + " " + r->path) << "</td><td>"
                 << DevPage::Escape(AdultOf(data.accountIndex, *r)) << "</td><td>" << FieldsHtml(*r) << "</td></tr>\n";
    page << "</table>\n";
}

/// The page's sections, top to bottom; a new view of the data is one more function here.
constexpr void (*kSections[])(std::ostream&, const PageData&) = {
    AccountsSection,
    SessionsSection,
    ChildrenSection,
    SessionReportsSections,
    OtherReportsSection,
};

// The pre-wrap rule keeps line breaks and runs of spaces in field values visible; the grid sets
// each name beside its value.
constexpr const char* kStyle =
    "body{font-family:sans-serif;margin:2em;color:#1a1a1a;background:#fff}"
    "table{border-collapse:collapse;margin-bottom:1.5em}td,th{border:1px solid #999;padding:4px 8px;"
    "text-align:left;vertical-align:top}th{background:#e8e8e8}dl{margin:0;display:grid;"
    "grid-template-columns:max-content auto;gap:0 1em}dt{font-weight:bold}dd{margin:0;white-space:pre-wrap}"
    "section{border-top:2px solid #555;margin-top:1.5em}";

} // namespace

// Goes through the text once, character by character, so the ampersand of an inserted entity is
// not escaped again. Quotes are replaced too, which makes the result usable inside attribute
// values. Bytes of multi-byte UTF-8 characters match no case and pass unchanged.
std::string DevPage::Escape(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string DevPage::Html(const std::vector<Account>& accounts, const std::vector<StoredReport>& reports, std::int64_t now)
{
    const PageData data { accounts, reports, AccountIndex(accounts), Sessions(reports), GlassIndex(reports) };
    std::ostringstream page;
    page << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>corvane-dev</title><style>"
         << kStyle << "</style></head><body>\n<h1>corvane-dev</h1>\n<p>A local development service. Made "
         << When(now) << "; " << reports.size() << " reports stored. Reload to see new ones.</p>\n";
    for (const auto section : kSections)
        section(page, data);
    page << "</body></html>\n";
    return page.str();
}

nlohmann::json DevPage::Json(const std::vector<Account>& accounts, const std::vector<StoredReport>& reports)
{
    const AccountIndex index(accounts);
    // Created as an array explicitly, because a default json value is null and an empty list would
    // be written as null.
    nlohmann::json list = nlohmann::json::array();
    std::int64_t last = 0;
    for (const auto& r : reports) {
        nlohmann::json fields = nlohmann::json::array();
        // Each field becomes a two-element array. An object would lose the order of the fields and
        // any repeated name.
        for (const auto& [key, value] : r.fields)
            fields.push_back({ key, value });
        // Stays null for a report without a token. An id without an account keeps its number and
        // gets an empty user name.
        nlohmann::json adult = nullptr;
        if (r.adultId) {
            const Account* a = index.Find(*r.adultId);
            adult = { { "id", *r.adultId }, { "username", a ? a->username : "" } };
        }
        list.push_back({ { "id", r.id }, { "type", r.type }, { "route", r.route }, { "method", r.method }, { "path", r.path }, { "fields", fields }, { "adult", adult }, { "arrivedAt", r.arrivedAt } });
        // Ends as the highest id in the list, or 0 when the list is empty.
        last = std::max(last, r.id);
    }
    return { { "reports", list }, { "last", last } };
}

// Counts the reports per method and route and names the children each line concerns. A line reads
// like "3 x PUT api/a (user 4, user 9)"; the map sorts the lines by method, then route.
std::string DevPage::Summary(const std::vector<Account>& accounts, const std::vector<StoredReport>& reports)
{
    const AccountIndex index(accounts);
    // Which child a report is about: its own user id, else its session's.
    std::map<std::string, std::string> userOfSession;
    for (const auto& s : Sessions(reports))
        userOfSession[s.id] = s.userId;
    struct Line {
        std::size_t count { 0 };
        std::set<std::string> children;
    };
    std::map<std::string, Line> lines;
    for (const auto& r : reports) {
        // Cuts the route at its query part, so templates that differ just after the "?" share a
        // line. Without a "?", find returns npos and substr keeps the whole route.
        Line& line = lines[r.method + " " + r.route.substr(0, r.route.find('?'))];
        ++line.count;
        std::string user = r.Field("userId");
        // A report with neither user nor session looks up the empty key, which operator[] creates
        // with an empty value, so no child is added.
        if (user.empty())
            user = userOfSession[r.Field("sessionId")];
        // Error reports are counted in their line but name no child. The set drops repeats and
        // sorts the names.
        if (!user.empty() && r.type != "Error")
            line.children.insert(NameOf(index, user));
    }
    std::ostringstream text;
    text << reports.size() << " reports\n";
    for (const auto& [route, line] : lines) {
        text << "  " << line.count << " x " << route;
        std::string names;
        for (const auto& name : line.children)
            names += (names.empty() ? "" : ", ") + name;
        if (!names.empty())
            text << "  (" << names << ")";
        text << "\n";
    }
    return text.str();
}

} // namespace corvane
