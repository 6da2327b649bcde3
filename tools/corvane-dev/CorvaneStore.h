// The development service's data in one SQLite file: accounts and who supervises whom, sign-in
// tokens (only their hashes), the reports that arrived (with the idempotency key each came
// with) and the outbox of mails not sent. Every statement binds its values; one connection,
// guarded by a mutex, serves all request threads.
//
// Not a cache and not a schema migrator: a file from an older layout is refused at open.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

struct sqlite3;
struct sqlite3_stmt;

namespace corvane {

/// One account, adult or child; `children` lists the ids it supervises, in seed order.
struct Account {
    int id { 0 };
    std::string username;
    std::string email;
    std::string passwordHash; ///< crypto_pwhash_str form (Argon2id)
    std::string firstName;
    std::string lastName;
    std::string displayName;
    std::string accountType;
    std::string userClass;
    std::string organizationId;
    std::string schoolId;
    std::string createdAt;
    std::vector<std::string> roles;
    std::vector<int> children;
};

using Fields = std::vector<std::pair<std::string, std::string>>;

/// One report as it arrived.
struct StoredReport {
    std::int64_t id { 0 };
    std::string type;             ///< the report type the route belongs to ("PromptEvent")
    std::string route;            ///< the route's path template ("api/gameplay/emotiongame/prompts")
    std::string method;           ///< "POST" or "PUT"
    std::string path;             ///< the request's path, decoded, without the query
    Fields fields;                ///< in the order they came, without "auth_token"
    std::optional<int> adultId;   ///< the account of its token; none without a token
    std::int64_t arrivedAt { 0 }; ///< seconds since 1970 (UTC)

    /// The first field `name`, or "" when absent.
    std::string Field(const std::string& name) const;
};

struct OutboxMail {
    std::int64_t id { 0 };
    int accountId { 0 };
    std::string address;
    std::string subject;
    std::string body;
    std::int64_t createdAt { 0 };
};

class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class CorvaneStore {
public:
    /// Opens (creating when missing) the database at `path`; throws StoreError.
    explicit CorvaneStore(const std::string& path);
    ~CorvaneStore();
    CorvaneStore(const CorvaneStore&) = delete;
    CorvaneStore& operator=(const CorvaneStore&) = delete;

    /// True when no account exists yet.
    bool HasNoAccounts();
    /// Adds the accounts of a seed document, hashing each password; throws StoreError on a
    /// malformed seed (nothing is added then).
    void Seed(const nlohmann::json& seed);

    std::optional<Account> AccountById(int id);
    std::optional<Account> AccountByUsername(const std::string& username);
    /// The account whose user name or e-mail address is `text` exactly.
    std::optional<Account> AccountByNameOrEmail(const std::string& text);
    /// Every account, by id.
    std::vector<Account> Accounts();
    /// The accounts `adultId` supervises, in seed order.
    std::vector<Account> Children(int adultId);

    void AddToken(const std::string& tokenHash, int accountId, std::int64_t expiresAt);
    /// The account of a token that has not expired at `now`.
    std::optional<int> AccountOfToken(const std::string& tokenHash, std::int64_t now);

    /// Stores `report` (its id is ignored) and returns its id. A non-empty `idempotencyKey` seen
    /// before on the same route stores nothing and returns the id stored the first time.
    std::int64_t AddReport(const StoredReport& report, const std::string& idempotencyKey = {});
    /// The highest report id, 0 when none.
    std::int64_t LastReportId();
    /// Reports with an id above `since`, oldest first.
    std::vector<StoredReport> ReportsSince(std::int64_t since);

    void AddMail(const OutboxMail& mail);
    std::vector<OutboxMail> Outbox();

private:
    void Exec(const char* sql);
    std::vector<Account> QueryAccounts(const char* sql, const std::function<void(sqlite3_stmt*)>& bind);
    void FillChildren(Account& account);

    std::mutex m_mutex;
    sqlite3* m_db { nullptr };
};

} // namespace corvane
