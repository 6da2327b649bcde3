// The preference store on disk: one SQLite database, "preferences.sqlite3" in the data folder,
// readable by its owner only. Each write is one statement in its own transaction, with the
// rollback journal and full sync, so a crash or a kill leaves either the old or the new value,
// never half of one, and the database at rest is a single file.
//
// Protected values are sealed with libsodium's secretbox (XSalsa20-Poly1305, a fresh random
// nonce per write) under the key of ProtectedAreaKey, which lives outside the data folder; the
// key's name is sealed with the value, so a sealed value cannot be moved to another key. The key
// is fetched at the first protected read or write.
//
// A database that is damaged, or whose preference table has another layout, is warned about, moved aside ("preferences.sqlite3.damaged-<n>",
// never deleted) and replaced by an empty one; one that another program holds locked is warned
// about and left alone, and the run keeps its preferences in memory. Either way the app starts
// signed out.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/store/Preferences.h"
#include "platform/store/ProtectedAreaKey.h"

struct sqlite3;

namespace velquin::platform {

class SqlitePreferences : public Preferences {
public:
    static constexpr const char* kFileName = "preferences.sqlite3";

    /// Opens (or makes) the database in `dataFolder`; the key is obtained with `keyOptions`
    /// when first needed.
    SqlitePreferences(const std::filesystem::path& dataFolder, ProtectedAreaKey::Options keyOptions);
    ~SqlitePreferences() override;
    SqlitePreferences(const SqlitePreferences&) = delete;
    SqlitePreferences& operator=(const SqlitePreferences&) = delete;

    /// False when this run keeps its preferences in memory (the database could not be used).
    bool OnDisk() const { return m_db != nullptr; }

    std::string GetString(const std::string& key, const std::string& defaultValue) override;
    bool SetString(const std::string& key, const std::string& value) override;
    int GetInt(const std::string& key, int defaultValue) override;
    bool SetInt(const std::string& key, int value) override;
    std::string GetProtectedString(const std::string& key, const std::string& defaultValue) override;
    bool SetProtectedString(const std::string& key, const std::string& value) override;
    bool HasKey(const std::string& key) override;
    bool DeleteKey(const std::string& key) override;
    ProtectedAreaTrouble TakeProtectedAreaTrouble() override;

private:
    enum class Kind { Text = 0,
                      Integer = 1,
                      Sealed = 2 };
    struct Row {
        Kind kind;
        std::string text; ///< text, or the sealed bytes
        long long integer;
    };

    bool Open(const std::filesystem::path& file);
    void MoveAside(const std::filesystem::path& file);
    std::optional<Row> Read(const std::string& key);
    bool Write(const std::string& key, Kind kind, const std::string& text, long long integer);
    const ProtectedAreaKey::Bytes* Key();

    sqlite3* m_db { nullptr };
    MemoryPreferences m_memory; ///< used when m_db is null
    ProtectedAreaKey::Options m_keyOptions;
    bool m_keyTried { false };
    ProtectedAreaTrouble m_keyTrouble { ProtectedAreaTrouble::None };
    std::optional<ProtectedAreaKey::Bytes> m_key;
};

} // namespace velquin::platform
