/*
 * Keeps accounts, supervision links, sign-in tokens, reports and outbox mail in one SQLite
 * database over a single shared connection. The methods that query or insert hold m_mutex for the
 * whole of their database work, while Exec() and FillChildren() take no lock and count on the
 * caller's. Seed() and AddReport() write several rows in a transaction that is rolled back on any
 * exception. Account queries share QueryAccounts(), which ties their column order to
 * ReadAccount(). A statement that fails to prepare or run surfaces as StoreError.
 */
#include "CorvaneStore.h"

#include <map>
#include <set>

#include <sqlite3.h>

#include "Credentials.h"

namespace corvane {

namespace {

// Run at each opening, where IF NOT EXISTS leaves existing tables as they are; a changed column
// therefore does not reach an old database. AUTOINCREMENT keeps report ids rising without reuse,
// which reading "since" an id depends on. The idempotency key is a pair, so the same key on two
// routes stands for two reports.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS accounts(
  id INTEGER PRIMARY KEY, username TEXT NOT NULL UNIQUE, email TEXT NOT NULL,
  password_hash TEXT NOT NULL, first_name TEXT NOT NULL, last_name TEXT NOT NULL,
  display_name TEXT NOT NULL, account_type TEXT NOT NULL, user_class TEXT NOT NULL,
  organization_id TEXT NOT NULL, school_id TEXT NOT NULL, created_at TEXT NOT NULL,
  roles TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS supervision(
  adult_id INTEGER NOT NULL, child_id INTEGER NOT NULL, position INTEGER NOT NULL,
  PRIMARY KEY(adult_id, child_id));
CREATE TABLE IF NOT EXISTS tokens(
  token_hash TEXT PRIMARY KEY, account_id INTEGER NOT NULL, expires_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS reports(
  id INTEGER PRIMARY KEY AUTOINCREMENT, type TEXT NOT NULL, route TEXT NOT NULL,
  method TEXT NOT NULL, path TEXT NOT NULL, fields TEXT NOT NULL, adult_id INTEGER,
  arrived_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS idempotency(
  key TEXT NOT NULL, route TEXT NOT NULL, report_id INTEGER NOT NULL, PRIMARY KEY(key, route));
CREATE TABLE IF NOT EXISTS outbox(
  id INTEGER PRIMARY KEY AUTOINCREMENT, account_id INTEGER NOT NULL, address TEXT NOT NULL,
  subject TEXT NOT NULL, body TEXT NOT NULL, created_at INTEGER NOT NULL);
)sql";

// ReadAccount() reads these columns by position, and Children() repeats the list with a table
// prefix, so all three must change together. The blank at the end separates the clause that
// callers append.
constexpr const char* kAccountColumns =
    "SELECT id, username, email, password_hash, first_name, last_name, display_name, account_type, "
    "user_class, organization_id, school_id, created_at, roles FROM accounts ";

/// One prepared statement; finalized when it goes.
class Statement {
public:
    // When this throws, the destructor does not run, but SQLite leaves m_stmt null on a failed
    // prepare, so there is nothing to finalize.
    Statement(sqlite3* db, const char* sql) : m_db(db)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
            throw StoreError(std::string("cannot prepare a statement: ") + sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameters count from 1, whereas the columns read below count from 0. SQLITE_TRANSIENT makes
    // SQLite copy the bytes at once, so a temporary such as the result of dump() may be bound.
    Statement& Bind(int at, const std::string& text)
    {
        Check(sqlite3_bind_text(m_stmt, at, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
        return *this;
    }
    Statement& Bind(int at, std::int64_t value)
    {
        Check(sqlite3_bind_int64(m_stmt, at, value));
        return *this;
    }
    Statement& BindNull(int at)
    {
        Check(sqlite3_bind_null(m_stmt, at));
        return *this;
    }
    /// True while a row is there.
    bool Step()
    {
        // An INSERT has no rows and returns false on its first step, by which time it has run. A
        // broken constraint or a lock that outlasts the busy timeout ends in the exception.
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            throw StoreError(std::string("a statement failed: ") + sqlite3_errmsg(m_db));
        return false;
    }
    std::string Text(int column) const
    {
        // The text is fetched before its length, because sqlite3_column_bytes() then counts the
        // UTF-8 form just produced. Passing the length keeps embedded NULs, and a NULL column
        // becomes an empty string.
        const auto* text = sqlite3_column_text(m_stmt, column);
        return text ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, column)))
                    : std::string();
    }
    std::int64_t Int(int column) const { return sqlite3_column_int64(m_stmt, column); }
    bool IsNull(int column) const { return sqlite3_column_type(m_stmt, column) == SQLITE_NULL; }
    // For the bind callbacks of QueryAccounts(); ownership stays here, so a caller must not
    // finalize it.
    sqlite3_stmt* Raw() { return m_stmt; }

private:
    void Check(int rc)
    {
        if (rc != SQLITE_OK)
            throw StoreError(std::string("cannot bind a value: ") + sqlite3_errmsg(m_db));
    }
    sqlite3* m_db;
    sqlite3_stmt* m_stmt { nullptr };
};

// Leaves children empty, as they live in another table and are added by FillChildren().
Account ReadAccount(Statement& s)
{
    Account a;
    a.id = static_cast<int>(s.Int(0));
    a.username = s.Text(1);
    a.email = s.Text(2);
    a.passwordHash = s.Text(3);
    a.firstName = s.Text(4);
    a.lastName = s.Text(5);
    a.displayName = s.Text(6);
    a.accountType = s.Text(7);
    a.userClass = s.Text(8);
    a.organizationId = s.Text(9);
    a.schoolId = s.Text(10);
    a.createdAt = s.Text(11);
    // Roles are kept in one column as a JSON array of strings, written that way by Seed().
    a.roles = nlohmann::json::parse(s.Text(12)).get<std::vector<std::string>>();
    return a;
}

// The fallback serves an absent key only: an empty string that is present is returned as it is,
// and null or a number throws.
std::string Text(const nlohmann::json& record, const char* key, const std::string& fallback = {})
{
    if (!record.contains(key))
        return fallback;
    if (!record[key].is_string())
        throw StoreError(std::string("seed: \"") + key + "\" must be a string");
    return record[key].get<std::string>();
}

} // namespace

// The first of several fields with the same name wins. An absent field and an empty one look alike
// to the caller.
std::string StoredReport::Field(const std::string& name) const
{
    for (const auto& [key, value] : fields)
        if (key == name)
            return value;
    return {};
}

CorvaneStore::CorvaneStore(const std::string& path)
{
    // FULLMUTEX serializes single SQLite calls only. Transactions and the last inserted row id
    // belong to the connection and span several calls, which is why m_mutex is needed as well.
    if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        // SQLite may hand out a handle even when opening fails. Its message has to be copied
        // before the close, which does nothing for a null handle.
        const std::string why = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        sqlite3_close(m_db);
        throw StoreError("cannot open the database " + path + ": " + why);
    }
    // Waits up to five seconds for a lock held by another connection before giving up.
    sqlite3_busy_timeout(m_db, 5000);
    try {
        // WAL with NORMAL sync: a crash loses at most the last reports, never the file.
        Exec("PRAGMA journal_mode=WAL");
        Exec("PRAGMA synchronous=NORMAL");
        Exec(kSchema);
    } catch (...) {
        // A constructor that throws gets no destructor call, so the handle is closed here.
        sqlite3_close(m_db);
        throw;
    }
}

CorvaneStore::~CorvaneStore() { sqlite3_close(m_db); }

void CorvaneStore::Exec(const char* sql)
{
    // SQLite allocates the message, so it is copied into a string and released with sqlite3_free()
    // before the throw.
    char* error = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string why = error ? error : "unknown error";
        sqlite3_free(error);
        throw StoreError("database: " + why);
    }
}

bool CorvaneStore::HasNoAccounts()
{
    std::lock_guard lock(m_mutex);
    Statement s(m_db, "SELECT COUNT(*) FROM accounts");
    return s.Step() && s.Int(0) == 0;
}

void CorvaneStore::Seed(const nlohmann::json& seed)
{
    if (!seed.is_object() || !seed.contains("accounts") || !seed["accounts"].is_array())
        throw StoreError("seed: an object with an \"accounts\" array is expected");
    const std::string organization = Text(seed, "organizationId");
    const std::string school = Text(seed, "schoolId");
    const std::string createdAt = Text(seed, "createdAt");

    // Check and hash everything first, so that a bad seed adds nothing.
    struct Row {
        Account account;
        std::vector<std::string> children;
    };
    std::vector<Row> rows;
    std::set<std::string> names;
    std::set<int> ids;
    for (const auto& record : seed["accounts"]) {
        if (!record.is_object() || !record.contains("id") || !record["id"].is_number_integer())
            throw StoreError("seed: every account needs an integer \"id\"");
        Row row;
        Account& a = row.account;
        a.id = record["id"].get<int>();
        a.username = Text(record, "username");
        const std::string password = Text(record, "password");
        if (a.username.empty() || password.empty())
            throw StoreError("seed: every account needs a \"username\" and a \"password\"");
        // Names and ids must each be unique within the seed, as the accounts table demands;
        // catching it here gives a message that names the account.
        if (!names.insert(a.username).second || !ids.insert(a.id).second)
            throw StoreError("seed: the account " + a.username + " is there twice");
        a.email = Text(record, "email");
        a.firstName = Text(record, "firstName");
        a.lastName = Text(record, "lastName");
        // Without a display name, the first and last names are joined with a blank.
        a.displayName = Text(record, "displayName", a.firstName + " " + a.lastName);
        a.accountType = Text(record, "accountType");
        a.userClass = Text(record, "userClass");
        // An account's own value goes before the one given for the whole seed; the same holds for
        // the school and the creation date.
        a.organizationId = Text(record, "organizationId", organization);
        a.schoolId = Text(record, "schoolId", school);
        a.createdAt = Text(record, "createdAt", createdAt);
        try {
            // A missing list counts as empty; a value of the wrong type makes get() throw, which
            // is turned into a StoreError.
            a.roles = record.value("roles", nlohmann::json::array()).get<std::vector<std::string>>();
            row.children = record.value("children", nlohmann::json::array()).get<std::vector<std::string>>();
        } catch (const nlohmann::json::exception&) {
            throw StoreError("seed: \"roles\" and \"children\" of " + a.username + " must be arrays of strings");
        }
        a.passwordHash = Credentials::HashPassword(password);
        rows.push_back(std::move(row));
    }
    // Children are named by user name but linked by id. The map is built after all records are
    // read, so an adult may name a child that comes later in the seed.
    std::map<std::string, int> idOf;
    for (const auto& row : rows)
        idOf[row.account.username] = row.account.id;
    for (const auto& row : rows)
        for (const auto& child : row.children)
            if (!idOf.count(child))
                throw StoreError("seed: " + row.account.username + " supervises " + child + ", who is not an account");

    // Taken only now, so that the password hashing above does not hold up other users of the
    // store.
    std::lock_guard lock(m_mutex);
    // One transaction for all accounts and links: if any insert fails, the database still has no
    // accounts and a later start can seed it again.
    Exec("BEGIN");
    try {
        for (const auto& row : rows) {
            const Account& a = row.account;
            Statement s(m_db, "INSERT INTO accounts(id, username, email, password_hash, first_name, last_name, "
                              "display_name, account_type, user_class, organization_id, school_id, created_at, roles) "
                              "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)");
            s.Bind(1, static_cast<std::int64_t>(a.id)).Bind(2, a.username).Bind(3, a.email).Bind(4, a.passwordHash);
            s.Bind(5, a.firstName).Bind(6, a.lastName).Bind(7, a.displayName).Bind(8, a.accountType);
            s.Bind(9, a.userClass).Bind(10, a.organizationId).Bind(11, a.schoolId).Bind(12, a.createdAt);
            s.Bind(13, nlohmann::json(a.roles).dump());
            s.Step();
            // Keeps the order of the seed's list, which FillChildren() and Children() sort by. A
            // child listed twice breaks the primary key of supervision and so rolls back the whole
            // seed.
            std::int64_t position = 0;
            for (const auto& child : row.children) {
                Statement link(m_db, "INSERT INTO supervision(adult_id, child_id, position) VALUES(?1, ?2, ?3)");
                link.Bind(1, static_cast<std::int64_t>(a.id)).Bind(2, static_cast<std::int64_t>(idOf[child]));
                link.Bind(3, position++);
                link.Step();
            }
        }
        Exec("COMMIT");
    } catch (...) {
        Exec("ROLLBACK");
        throw;
    }
}

// The SQL must select the columns in the order of kAccountColumns. The callback binds its
// parameters and may be empty when there are none.
std::vector<Account> CorvaneStore::QueryAccounts(const char* sql, const std::function<void(sqlite3_stmt*)>& bind)
{
    std::lock_guard lock(m_mutex);
    Statement s(m_db, sql);
    if (bind)
        bind(s.Raw());
    std::vector<Account> accounts;
    while (s.Step())
        accounts.push_back(ReadAccount(s));
    // Runs one more query per account, still under the lock taken above, which FillChildren() does
    // not take itself.
    for (auto& a : accounts)
        FillChildren(a);
    return accounts;
}

void CorvaneStore::FillChildren(Account& account)
{
    Statement s(m_db, "SELECT child_id FROM supervision WHERE adult_id = ?1 ORDER BY position");
    s.Bind(1, static_cast<std::int64_t>(account.id));
    while (s.Step())
        account.children.push_back(static_cast<int>(s.Int(0)));
}

std::optional<Account> CorvaneStore::AccountById(int id)
{
    // The temporary string behind c_str() lives until the full expression ends, so it lasts for
    // the whole call.
    auto found = QueryAccounts((std::string(kAccountColumns) + "WHERE id = ?1").c_str(),
                               [id](sqlite3_stmt* s) { sqlite3_bind_int64(s, 1, id); });
    return found.empty() ? std::nullopt : std::optional<Account>(found.front());
}

std::optional<Account> CorvaneStore::AccountByUsername(const std::string& username)
{
    auto found = QueryAccounts((std::string(kAccountColumns) + "WHERE username = ?1").c_str(), [&](sqlite3_stmt* s) {
        sqlite3_bind_text(s, 1, username.data(), static_cast<int>(username.size()), SQLITE_TRANSIENT);
    });
    return found.empty() ? std::nullopt : std::optional<Account>(found.front());
}

std::optional<Account> CorvaneStore::AccountByNameOrEmail(const std::string& text)
{
    // One bound value serves both uses of ?1. E-mail addresses are not unique in the schema, so
    // several accounts may match; sorting by id makes the lowest one win each time.
    auto found = QueryAccounts((std::string(kAccountColumns) + "WHERE username = ?1 OR email = ?1 ORDER BY id").c_str(),
                               [&](sqlite3_stmt* s) {
                                   sqlite3_bind_text(s, 1, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
                               });
    return found.empty() ? std::nullopt : std::optional<Account>(found.front());
}

std::vector<Account> CorvaneStore::Accounts()
{
    return QueryAccounts((std::string(kAccountColumns) + "ORDER BY id").c_str(), nullptr);
}

std::vector<Account> CorvaneStore::Children(int adultId)
{
    // The inner join passes over links whose child has no account row. The result follows the
    // position in the seed, not the id.
    return QueryAccounts("SELECT a.id, a.username, a.email, a.password_hash, a.first_name, a.last_name, "
                         "a.display_name, a.account_type, a.user_class, a.organization_id, a.school_id, "
                         "a.created_at, a.roles FROM supervision s JOIN accounts a ON a.id = s.child_id "
                         "WHERE s.adult_id = ?1 ORDER BY s.position",
                         [adultId](sqlite3_stmt* s) { sqlite3_bind_int64(s, 1, adultId); });
}

void CorvaneStore::AddToken(const std::string& tokenHash, int accountId, std::int64_t expiresAt)
{
    std::lock_guard lock(m_mutex);
    // token_hash is the primary key, so adding the same hash a second time throws.
    Statement s(m_db, "INSERT INTO tokens(token_hash, account_id, expires_at) VALUES(?1, ?2, ?3)");
    s.Bind(1, tokenHash).Bind(2, static_cast<std::int64_t>(accountId)).Bind(3, expiresAt);
    s.Step();
}

std::optional<int> CorvaneStore::AccountOfToken(const std::string& tokenHash, std::int64_t now)
{
    std::lock_guard lock(m_mutex);
    // The comparison is strict: a token that expires at 1000 works at 999 and no longer at 1000.
    // Unknown and expired tokens are not told apart.
    Statement s(m_db, "SELECT account_id FROM tokens WHERE token_hash = ?1 AND expires_at > ?2");
    s.Bind(1, tokenHash).Bind(2, now);
    if (!s.Step())
        return std::nullopt;
    return static_cast<int>(s.Int(0));
}

std::int64_t CorvaneStore::AddReport(const StoredReport& report, const std::string& idempotencyKey)
{
    // Pairs rather than a JSON object, because a form may repeat a name and its order counts:
    // a=1&a=2 becomes [["a","1"],["a","2"]]. ReportsSince() reads the same shape back.
    nlohmann::json fields = nlohmann::json::array();
    for (const auto& [key, value] : report.fields)
        fields.push_back({ key, value });
    // Held from the key lookup to the commit, so two simultaneous sends with one key cannot both
    // find it unused.
    std::lock_guard lock(m_mutex);
    // Without a key each send is a new report. With one, the stored id is returned and the new
    // fields are not compared with the first ones.
    if (!idempotencyKey.empty()) {
        Statement seen(m_db, "SELECT report_id FROM idempotency WHERE key = ?1 AND route = ?2");
        seen.Bind(1, idempotencyKey).Bind(2, report.route);
        if (seen.Step())
            return seen.Int(0);
    }
    // Report and key are committed together; a key lost on its own would let a resend be stored
    // twice.
    Exec("BEGIN");
    try {
        Statement s(m_db, "INSERT INTO reports(type, route, method, path, fields, adult_id, arrived_at) "
                          "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)");
        s.Bind(1, report.type).Bind(2, report.route).Bind(3, report.method).Bind(4, report.path);
        s.Bind(5, fields.dump());
        // No adult is stored as NULL, which ReportsSince() turns back into an empty value.
        if (report.adultId)
            s.Bind(6, static_cast<std::int64_t>(*report.adultId));
        else
            s.BindNull(6);
        s.Bind(7, report.arrivedAt);
        s.Step();
        // Read before the next insert, since a row added to idempotency would replace the
        // connection's last row id.
        const std::int64_t id = sqlite3_last_insert_rowid(m_db);
        if (!idempotencyKey.empty()) {
            Statement key(m_db, "INSERT INTO idempotency(key, route, report_id) VALUES(?1, ?2, ?3)");
            key.Bind(1, idempotencyKey).Bind(2, report.route).Bind(3, id);
            key.Step();
        }
        Exec("COMMIT");
        return id;
    } catch (...) {
        Exec("ROLLBACK");
        throw;
    }
}

std::int64_t CorvaneStore::LastReportId()
{
    std::lock_guard lock(m_mutex);
    // MAX() over an empty table is NULL; COALESCE turns it into 0, which fits as the "since" value
    // for everything still to come.
    Statement s(m_db, "SELECT COALESCE(MAX(id), 0) FROM reports");
    return s.Step() ? s.Int(0) : 0;
}

std::vector<StoredReport> CorvaneStore::ReportsSince(std::int64_t since)
{
    std::lock_guard lock(m_mutex);
    // The given id itself is left out: 7 starts with report 8.
    Statement s(m_db, "SELECT id, type, route, method, path, fields, adult_id, arrived_at FROM reports "
                      "WHERE id > ?1 ORDER BY id");
    s.Bind(1, since);
    std::vector<StoredReport> reports;
    while (s.Step()) {
        StoredReport r;
        r.id = s.Int(0);
        r.type = s.Text(1);
        r.route = s.Text(2);
        r.method = s.Text(3);
        r.path = s.Text(4);
        // at() throws when an entry is not a pair, so a row in another shape ends the whole read.
        for (const auto& pair : nlohmann::json::parse(s.Text(5)))
            r.fields.emplace_back(pair.at(0).get<std::string>(), pair.at(1).get<std::string>());
        // SQLite reads NULL as the integer 0, so without this test a report with no adult would
        // seem to belong to account 0.
        if (!s.IsNull(6))
            r.adultId = static_cast<int>(s.Int(6));
        r.arrivedAt = s.Int(7);
        reports.push_back(std::move(r));
    }
    return reports;
}

void CorvaneStore::AddMail(const OutboxMail& mail)
{
    std::lock_guard lock(m_mutex);
    // The id of the given mail is ignored, as the table numbers its rows itself.
    Statement s(m_db, "INSERT INTO outbox(account_id, address, subject, body, created_at) VALUES(?1, ?2, ?3, ?4, ?5)");
    s.Bind(1, static_cast<std::int64_t>(mail.accountId)).Bind(2, mail.address).Bind(3, mail.subject);
    s.Bind(4, mail.body).Bind(5, mail.createdAt);
    s.Step();
}

std::vector<OutboxMail> CorvaneStore::Outbox()
{
    std::lock_guard lock(m_mutex);
    // The columns stand in the order of OutboxMail's members, because the rows below are built by
    // position.
    Statement s(m_db, "SELECT id, account_id, address, subject, body, created_at FROM outbox ORDER BY id");
    std::vector<OutboxMail> mails;
    while (s.Step())
        mails.push_back({ s.Int(0), static_cast<int>(s.Int(1)), s.Text(2), s.Text(3), s.Text(4), s.Int(5) });
    return mails;
}

} // namespace corvane
