/*
 * Keeps preferences as rows of one SQLite table, each tagged with the kind of value it holds. The
 * constructor opens and checks the file; if that fails, m_db stays null and reads, writes and
 * deletes go to m_memory for the whole run. Otherwise the typed getters and setters go through
 * Read and Write. Protected values take the same path as sealed bytes, under a secret that Key
 * fetches once and the destructor wipes.
 */
#include "platform/store/SqlitePreferences.h"

#include <sys/stat.h>

#include <chrono>
#include <utility>
#include <vector>

#include <sodium.h>
#include <sqlite3.h>

#include "platform/app/Log.h"

namespace velquin::platform {

namespace fs = std::filesystem;

namespace {

void Warn(const std::string& text) { GetLog().Write("\nDEVELOPER WARNING: Preferences: " + text); }

// A prepared statement that finalizes itself.
class Statement {
public:
    Statement(sqlite3* db, const char* sql)
    {
        // A failed prepare leaves a null statement, which callers test before they bind or step;
        // finalizing null does nothing.
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
            m_stmt = nullptr;
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    explicit operator bool() const { return m_stmt != nullptr; }
    sqlite3_stmt* get() const { return m_stmt; }
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the string need not outlive
    // it.
    void Text(int i, const std::string& s) { sqlite3_bind_text(m_stmt, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT); }
    void Blob(int i, const std::string& s) { sqlite3_bind_blob(m_stmt, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT); }
    void Int(int i, long long v) { sqlite3_bind_int64(m_stmt, i, v); }

private:
    sqlite3_stmt* m_stmt { nullptr };
};

/// True when the preference table has exactly the columns this store reads and writes.
bool HasOurLayout(sqlite3* db)
{
    Statement columns(db, "SELECT name FROM pragma_table_info('preferences') ORDER BY cid;");
    if (!columns)
        return false;
    std::vector<std::string> names;
    while (sqlite3_step(columns.get()) == SQLITE_ROW)
        names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(columns.get(), 0)));
    // The order counts as well: the same columns in another order, or one extra, make the layout
    // foreign.
    return names == std::vector<std::string> { "key", "kind", "text", "integer" };
}

// The low byte of an SQLite result is its primary code, so extended codes match too:
// SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xFF is 5, SQLITE_BUSY.
bool IsLocked(int code) { return (code & 0xFF) == SQLITE_BUSY || (code & 0xFF) == SQLITE_LOCKED; }

} // namespace

SqlitePreferences::SqlitePreferences(const fs::path& dataFolder, ProtectedAreaKey::Options keyOptions)
    : m_keyOptions(std::move(keyOptions))
{
    const fs::path file = dataFolder / kFileName;
    if (!Open(file))
        Warn("this run keeps its preferences in memory: nothing it stores outlives it.");
}

SqlitePreferences::~SqlitePreferences()
{
    sqlite3_close(m_db);
    if (m_key)
        sodium_memzero(m_key->data(), m_key->size());
}

// Makes up to two passes: the first may move a bad file aside, so that the second can start on a
// fresh one. A locked file ends the attempt at once, because another program is using it. m_db is
// set only after the open, the integrity check and the layout check have passed; on the other
// paths the handle is closed here.
bool SqlitePreferences::Open(const fs::path& file)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        sqlite3* db = nullptr;
        int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW,
                                 nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_busy_timeout(db, 200);
            ::chmod(file.c_str(), 0600);
            // One statement: a damaged file fails here (not a database) or in the check.
            rc = sqlite3_exec(db,
                              "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL;"
                              "CREATE TABLE IF NOT EXISTS preferences (key TEXT PRIMARY KEY NOT NULL,"
                              " kind INTEGER NOT NULL, text BLOB, integer INTEGER);",
                              nullptr, nullptr, nullptr);
        }
        bool checked = false;
        if (rc == SQLITE_OK) {
            // Scoped to this block so that it is finalized before any sqlite3_close below, which
            // refuses a connection with live statements. A sound file yields the single row "ok";
            // otherwise the first row names a problem.
            Statement check(db, "PRAGMA quick_check;");
            rc = check ? sqlite3_step(check.get()) : sqlite3_errcode(db);
            checked = rc == SQLITE_ROW &&
                      std::string(reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0))) == "ok";
            // A row means the check ran, whatever it found; from here the verdict is in checked
            // alone.
            if (rc == SQLITE_ROW)
                rc = SQLITE_OK;
        }
        // CREATE TABLE IF NOT EXISTS leaves an existing table as it is, so another layout gets
        // this far without an error.
        if (rc == SQLITE_OK && checked && !HasOurLayout(db)) {
            sqlite3_close(db);
            if (attempt == 0) {
                Warn("the database " + file.string() +
                     " holds a preference table of another layout; it is moved aside and the app starts signed out.");
                MoveAside(file);
                continue;
            }
            Warn("no database of this layout can be made at " + file.string() + ".");
            return false;
        }
        if (rc == SQLITE_OK && checked) {
            m_db = db;
            return true;
        }
        // Copied before the close, because the message belongs to the handle. A failed open
        // usually still gives a handle, which must be closed too.
        const std::string reason = db ? sqlite3_errmsg(db) : "cannot open";
        sqlite3_close(db);
        if (IsLocked(rc)) {
            Warn("the database " + file.string() + " is locked by another program (" + reason +
                 "); it is left as it is and the app starts signed out.");
            return false;
        }
        if (attempt == 0) {
            Warn("the database " + file.string() + " is damaged (" + (checked || rc != SQLITE_OK ? reason : "check failed") +
                 "); it is moved aside and the app starts signed out.");
            MoveAside(file);
        }
    }
    Warn("no database can be made at " + file.string() + ".");
    return false;
}

// The side files go along, because a rollback journal left behind could be replayed into the new
// database of the same name. They share one stamp, so the pieces of a move can be matched: with
// stamp 7, "preferences.sqlite3-journal" becomes "preferences.sqlite3-journal.damaged-7".
void SqlitePreferences::MoveAside(const fs::path& file)
{
    const auto stamp = std::chrono::system_clock::now().time_since_epoch().count();
    for (const char* suffix : { "", "-journal", "-wal", "-shm" }) {
        const fs::path from = fs::path(file.string() + suffix);
        std::error_code ec;
        if (!fs::exists(from, ec))
            continue;
        const fs::path to = fs::path(file.string() + suffix + ".damaged-" + std::to_string(stamp));
        fs::rename(from, to, ec);
        if (ec)
            Warn("cannot move " + from.string() + " aside: " + ec.message());
        else
            Warn("moved " + from.string() + " to " + to.string() + ".");
    }
}

// Gives nothing both for a missing key, silently, and for an SQLite failure, after a warning;
// callers treat the two alike.
std::optional<SqlitePreferences::Row> SqlitePreferences::Read(const std::string& key)
{
    Statement s(m_db, "SELECT kind, text, integer FROM preferences WHERE key = ?1;");
    if (!s) {
        Warn("cannot read \"" + key + "\": " + sqlite3_errmsg(m_db));
        return std::nullopt;
    }
    s.Text(1, key);
    const int rc = sqlite3_step(s.get());
    if (rc == SQLITE_DONE)
        return std::nullopt;
    if (rc != SQLITE_ROW) {
        Warn("cannot read \"" + key + "\": " + sqlite3_errmsg(m_db));
        return std::nullopt;
    }
    Row row { static_cast<Kind>(sqlite3_column_int(s.get(), 0)), {}, sqlite3_column_int64(s.get(), 2) };
    // The pointer is null for SQL NULL and for an empty blob, and text then stays empty. The
    // length comes from SQLite, so NUL bytes inside sealed values survive.
    if (const void* bytes = sqlite3_column_blob(s.get(), 1))
        row.text.assign(static_cast<const char*>(bytes), static_cast<std::size_t>(sqlite3_column_bytes(s.get(), 1)));
    return row;
}

bool SqlitePreferences::Write(const std::string& key, Kind kind, const std::string& text, long long integer)
{
    Statement s(m_db, "INSERT INTO preferences (key, kind, text, integer) VALUES (?1, ?2, ?3, ?4)"
                      " ON CONFLICT(key) DO UPDATE SET kind = ?2, text = ?3, integer = ?4;");
    if (s) {
        s.Text(1, key);
        s.Int(2, static_cast<int>(kind));
        // Only one value column is bound, and an unbound parameter is NULL, so a change of kind
        // also clears the old value: "b" written over the integer 5 leaves integer NULL.
        if (kind == Kind::Integer)
            s.Int(4, integer);
        else
            s.Blob(3, text);
        if (sqlite3_step(s.get()) == SQLITE_DONE)
            return true;
    }
    Warn("cannot write \"" + key + "\": " + sqlite3_errmsg(m_db));
    return false;
}

std::string SqlitePreferences::GetString(const std::string& key, const std::string& defaultValue)
{
    if (!m_db)
        return m_memory.GetString(key, defaultValue);
    const auto row = Read(key);
    // Another kind is not converted: after SetInt("a", 5), GetString("a", "x") gives "x".
    return row && row->kind == Kind::Text ? row->text : defaultValue;
}

bool SqlitePreferences::SetString(const std::string& key, const std::string& value)
{
    return m_db ? Write(key, Kind::Text, value, 0) : m_memory.SetString(key, value);
}

int SqlitePreferences::GetInt(const std::string& key, int defaultValue)
{
    if (!m_db)
        return m_memory.GetInt(key, defaultValue);
    const auto row = Read(key);
    return row && row->kind == Kind::Integer ? static_cast<int>(row->integer) : defaultValue;
}

bool SqlitePreferences::SetInt(const std::string& key, int value)
{
    return m_db ? Write(key, Kind::Integer, {}, value) : m_memory.SetInt(key, value);
}

// Obtain is called at most once per object, even when it fails, because m_keyTried is set first.
// The returned pointer aims into m_key, so it must not outlive this object.
const ProtectedAreaKey::Bytes* SqlitePreferences::Key()
{
    if (!m_keyTried) {
        m_keyTried = true;
        m_key = ProtectedAreaKey::Obtain(m_keyOptions, &m_keyTrouble);
    }
    return m_key ? &*m_key : nullptr;
}

std::string SqlitePreferences::GetProtectedString(const std::string& key, const std::string& defaultValue)
{
    if (!m_db)
        return m_memory.GetProtectedString(key, defaultValue);
    const auto row = Read(key);
    // Tested before Key(), so a key without a sealed value does not cause the secret to be
    // fetched.
    if (!row || row->kind != Kind::Sealed)
        return defaultValue;
    const auto* secret = Key();
    const std::string& sealed = row->text;
    // The sealed bytes are a 24-byte nonce, a 16-byte tag and the encrypted text. Fewer than 40
    // bytes must stop here, or the unsigned size of plain below would wrap around. For key "a" and
    // value "xyz", sealed has 45 bytes, the box 21 and plain 5.
    if (!secret || sealed.size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) {
        Warn("the protected value of \"" + key + "\" cannot be opened here; it is ignored.");
        return defaultValue;
    }
    const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.data());
    const auto* box = nonce + crypto_secretbox_NONCEBYTES;
    const std::size_t boxBytes = sealed.size() - crypto_secretbox_NONCEBYTES;
    std::string plain(boxBytes - crypto_secretbox_MACBYTES, '\0');
    const bool opened = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), box, boxBytes,
                                                   nonce, secret->data()) == 0;
    // Sealed as the key's name, a NUL, then the value.
    const std::string prefix = key + '\0';
    if (!opened || plain.compare(0, prefix.size(), prefix) != 0) {
        sodium_memzero(plain.data(), plain.size());
        Warn("the protected value of \"" + key + "\" does not open with this user's key (a copied data folder, or a "
                                                 "new key); it is ignored.");
        return defaultValue;
    }
    std::string value = plain.substr(prefix.size());
    sodium_memzero(plain.data(), plain.size());
    return value;
}

bool SqlitePreferences::SetProtectedString(const std::string& key, const std::string& value)
{
    if (!m_db)
        return m_memory.SetProtectedString(key, value);
    const auto* secret = Key();
    if (!secret) {
        Warn("\"" + key + "\" is not stored: the protected area is not available.");
        return false;
    }
    std::string plain = key + '\0' + value;
    std::string sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(sealed.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(plain.data()),
                          plain.size(), nonce, secret->data());
    // The readable copy is wiped before the write, so this holds whether or not the write
    // succeeds.
    sodium_memzero(plain.data(), plain.size());
    return Write(key, Kind::Sealed, sealed, 0);
}

ProtectedAreaTrouble SqlitePreferences::TakeProtectedAreaTrouble()
{
    if (!m_db)
        return ProtectedAreaTrouble::None;
    // Fetches the key if nothing has yet, so the answer does not depend on an earlier protected
    // read or write. Later calls get None.
    Key();
    return std::exchange(m_keyTrouble, ProtectedAreaTrouble::None);
}

bool SqlitePreferences::HasKey(const std::string& key)
{
    // A row of any kind counts, and a sealed one is not opened, so true does not promise a
    // readable value.
    return m_db ? Read(key).has_value() : m_memory.HasKey(key);
}

bool SqlitePreferences::DeleteKey(const std::string& key)
{
    if (!m_db)
        return m_memory.DeleteKey(key);
    Statement s(m_db, "DELETE FROM preferences WHERE key = ?1;");
    if (s) {
        s.Text(1, key);
        // Deleting a key that is not there also ends in SQLITE_DONE and counts as success.
        if (sqlite3_step(s.get()) == SQLITE_DONE)
            return true;
    }
    Warn("cannot delete \"" + key + "\": " + sqlite3_errmsg(m_db));
    return false;
}

} // namespace velquin::platform
