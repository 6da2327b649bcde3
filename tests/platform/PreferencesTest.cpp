#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sqlite3.h>
#include <string>
#include <vector>

#include "platform/store/Preferences.h"
#include "platform/store/SqlitePreferences.h"
#include "support/TestEngine.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;
using platform::ProtectedAreaKey;
using platform::SqlitePreferences;

constexpr const char* kSecret = "tok-3f9a-SECRET-7c21";

std::string Slurp(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), {} };
}

// True when `text` occurs in the bytes of any file under `dir`.
bool AnyFileHolds(const fs::path& dir, const std::string& text)
{
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (entry.is_regular_file() && Slurp(entry.path()).find(text) != std::string::npos)
            return true;
    return false;
}

class PreferencesTest : public ::testing::Test {
protected:
    PreferencesTest()
    {
        fs::remove_all(root);
        fs::create_directories(data);
    }
    ~PreferencesTest() override { fs::remove_all(root); }

    ProtectedAreaKey::Options Key(const fs::path& config) const { return { .configFolder = config, .keyName = data }; }
    std::unique_ptr<SqlitePreferences> Open(const fs::path& dataFolder, const fs::path& config)
    {
        return std::make_unique<SqlitePreferences>(dataFolder, Key(config));
    }

    testing::TestEngine t;
    fs::path root { fs::temp_directory_path() / ("velquin-prefs-" + std::to_string(::getpid()) + "-" +
                                                 ::testing::UnitTest::GetInstance()->current_test_info()->name()) };
    fs::path data { root / "data" };
    fs::path config { root / "config" };
};

// Values of each kind outlive the store; a key holds one kind at a time; reads of another kind,
// or of a missing key, give the default.
TEST_F(PreferencesTest, ValuesOutliveTheStoreAndKeepTheirKind)
{
    {
        auto p = Open(data, config);
        ASSERT_TRUE(p->OnDisk());
        EXPECT_TRUE(p->SetString("userAsJSON", R"({"id":1})"));
        EXPECT_TRUE(p->SetInt("numUsers", 3));
        EXPECT_TRUE(p->SetProtectedString("token", kSecret));
        EXPECT_TRUE(p->SetString("gone", "x"));
        EXPECT_TRUE(p->DeleteKey("gone"));
    }
    auto p = Open(data, config);
    EXPECT_EQ(p->GetString("userAsJSON", "none"), R"({"id":1})");
    EXPECT_EQ(p->GetInt("numUsers", 0), 3);
    EXPECT_EQ(p->GetProtectedString("token", "null"), kSecret);
    struct Case {
        const char* key;
        bool has;
        const char* text;
        int integer;
        const char* protectedText;
    };
    for (const Case c : { Case { "userAsJSON", true, R"({"id":1})", -1, "null" },
                          Case { "numUsers", true, "none", 3, "null" }, Case { "token", true, "none", -1, kSecret },
                          Case { "gone", false, "none", -1, "null" } }) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(p->HasKey(c.key), c.has);
        EXPECT_EQ(p->GetString(c.key, "none"), c.text);
        EXPECT_EQ(p->GetInt(c.key, -1), c.integer);
        EXPECT_EQ(p->GetProtectedString(c.key, "null"), c.protectedText);
    }
    EXPECT_TRUE(p->DeleteKey("token"));
    EXPECT_FALSE(p->HasKey("token"));
}

// The token is in no file of the data folder in the clear; the key lives outside it, readable
// by its owner only; a copy of the data folder with another user's key opens nothing.
TEST_F(PreferencesTest, ACopyOfTheDataFolderAloneNeverRevealsTheToken)
{
    Open(data, config)->SetProtectedString("token", kSecret);
    EXPECT_FALSE(AnyFileHolds(data, kSecret));
    struct stat st { };
    ASSERT_EQ(::stat((config / ProtectedAreaKey::kKeyFileName).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((data / SqlitePreferences::kFileName).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);

    const fs::path copy = root / "copy";
    fs::copy(data, copy, fs::copy_options::recursive);
    auto stolen = Open(copy, root / "other-config");
    EXPECT_EQ(stolen->GetProtectedString("token", "null"), "null");
    EXPECT_TRUE(t.log().Contains("does not open with this user's key"));
    EXPECT_EQ(Open(copy, config)->GetProtectedString("token", "null"), kSecret);
}

// Each seal draws a fresh nonce: the same value sealed twice, under one key name or two, never
// gives the same bytes (a fixed nonce would, and would let the value be told from its seal).
TEST_F(PreferencesTest, TwoSealsOfTheSameValueDiffer)
{
    const auto sealedBytes = [&](const std::string& key) {
        sqlite3* db = nullptr;
        std::string bytes;
        if (sqlite3_open((data / SqlitePreferences::kFileName).c_str(), &db) == SQLITE_OK) {
            sqlite3_stmt* s = nullptr;
            sqlite3_prepare_v2(db, "SELECT text FROM preferences WHERE key = ?1;", -1, &s, nullptr);
            sqlite3_bind_text(s, 1, key.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(s) == SQLITE_ROW)
                bytes.assign(static_cast<const char*>(sqlite3_column_blob(s, 0)),
                             static_cast<std::size_t>(sqlite3_column_bytes(s, 0)));
            sqlite3_finalize(s);
        }
        sqlite3_close(db);
        return bytes;
    };
    auto p = Open(data, config);
    ASSERT_TRUE(p->SetProtectedString("token", kSecret));
    const std::string first = sealedBytes("token");
    ASSERT_TRUE(p->SetProtectedString("token", kSecret));
    const std::string second = sealedBytes("token");
    ASSERT_TRUE(p->SetProtectedString("other", kSecret));
    const std::string other = sealedBytes("other");
    ASSERT_FALSE(first.empty());
    EXPECT_NE(first, second);
    EXPECT_NE(first.substr(0, 24), second.substr(0, 24)) << "the nonce is drawn again";
    EXPECT_NE(first.substr(0, 24), other.substr(0, 24));
    EXPECT_EQ(p->GetProtectedString("token", ""), kSecret);
}

TEST_F(PreferencesTest, ADamagedDatabaseIsMovedAsideAndAFreshOneStartsEmpty)
{
    Open(data, config)->SetProtectedString("token", kSecret);
    std::ofstream(data / SqlitePreferences::kFileName, std::ios::trunc) << "this is not a database, just words";
    auto p = Open(data, config);
    EXPECT_TRUE(p->OnDisk());
    EXPECT_EQ(p->GetProtectedString("token", "null"), "null");
    EXPECT_TRUE(t.log().Contains("is damaged"));
    int aside = 0;
    for (const auto& entry : fs::directory_iterator(data))
        if (entry.path().filename().string().rfind("preferences.sqlite3.damaged-", 0) == 0) {
            ++aside;
            EXPECT_EQ(Slurp(entry.path()), "this is not a database, just words");
        }
    EXPECT_EQ(aside, 1);
    EXPECT_TRUE(p->SetInt("numUsers", 2));
}

TEST_F(PreferencesTest, ALockedDatabaseIsLeftAloneAndTheRunKeepsItsPreferencesInMemory)
{
    Open(data, config)->SetInt("numUsers", 4);
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open((data / SqlitePreferences::kFileName).c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
    {
        auto p = Open(data, config);
        EXPECT_FALSE(p->OnDisk());
        EXPECT_TRUE(t.log().Contains("is locked by another program"));
        EXPECT_EQ(p->GetInt("numUsers", 0), 0);
        EXPECT_TRUE(p->SetInt("numUsers", 9));
        EXPECT_EQ(p->GetInt("numUsers", 0), 9);
    }
    sqlite3_exec(holder, "ROLLBACK;", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    EXPECT_EQ(Open(data, config)->GetInt("numUsers", 0), 4);
}

// A key file that gives no key is moved aside as it was (never lost) and a new key is made, so
// that "Remember me" works again; the store says so once, for the adult to be told.
TEST_F(PreferencesTest, AKeyFileThatGivesNoKeyIsMovedAsideAndANewKeyIsMade)
{
    const bool asRoot = ::getuid() == 0;
    struct Case {
        const char* what;
        std::function<void(const fs::path& file)> spoil;
        bool keptAside; ///< the bad file itself is there, moved aside
    };
    const fs::path elsewhere = root / "elsewhere.key";
    const Case cases[] = {
        { "damaged", [](const fs::path& f) { std::ofstream(f) << "short\n"; }, true },
        { "empty", [](const fs::path& f) { std::ofstream(f).flush(); }, true },
        { "a symbolic link",
          [&](const fs::path& f) {
              std::ofstream(elsewhere) << std::string(64, 'a') << "\n";
              fs::create_symlink(elsewhere, f);
          },
          true },
        { "a folder", [](const fs::path& f) { fs::create_directories(f); }, true },
        { "unreadable (as a user)",
          [](const fs::path& f) {
              std::ofstream(f) << std::string(64, 'b') << "\n";
              fs::permissions(f, fs::perms::none);
          },
          !asRoot },
        { "another user's (as root)",
          [](const fs::path& f) {
              std::ofstream(f) << std::string(64, 'c') << "\n";
              [[maybe_unused]] const int changed = ::chown(f.c_str(), 65534, 65534);
          },
          asRoot },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(config);
        fs::create_directories(config);
        const fs::path file = config / ProtectedAreaKey::kKeyFileName;
        c.spoil(file);
        auto p = Open(data, config);
        if (!c.keptAside) {
            // Root reads any file, and a user cannot give a file away: this case is not shown here.
            EXPECT_TRUE(p->SetProtectedString("token", kSecret));
            continue;
        }
        EXPECT_TRUE(p->SetProtectedString("token", kSecret));
        EXPECT_EQ(p->GetProtectedString("token", ""), kSecret);
        EXPECT_EQ(p->TakeProtectedAreaTrouble(), platform::ProtectedAreaTrouble::Replaced);
        EXPECT_EQ(p->TakeProtectedAreaTrouble(), platform::ProtectedAreaTrouble::None) << "told once";
        EXPECT_TRUE(t.log().Contains("is moved to"));
        int aside = 0;
        for (const auto& entry : fs::directory_iterator(config))
            aside += entry.path().filename().string().rfind(std::string(ProtectedAreaKey::kKeyFileName) + ".damaged-", 0) == 0;
        EXPECT_EQ(aside, 1);
        // The new key opens the value in the next run, and nothing is to be told then.
        p.reset();
        auto again = Open(data, config);
        EXPECT_EQ(again->GetProtectedString("token", ""), kSecret);
        EXPECT_EQ(again->TakeProtectedAreaTrouble(), platform::ProtectedAreaTrouble::None);
    }
}

// The config folder's mode is never changed: a private folder of this user holds the key, a
// shared one (as /tmp) gets a private folder of our own inside it, and a planted one is refused.
TEST_F(PreferencesTest, TheConfigFolderKeepsItsModeAndASharedOneGetsAFolderOfOurOwn)
{
    const fs::path own = config / ("velquin-" + std::to_string(::getuid()));
    const auto mode = [](const fs::path& folder) {
        struct stat st { };
        ::stat(folder.c_str(), &st);
        return st.st_mode & 07777;
    };
    {
        fs::create_directories(config);
        ::chmod(config.c_str(), 0750);
        EXPECT_TRUE(Open(data, config)->SetProtectedString("token", kSecret));
        EXPECT_EQ(mode(config), 0750u);
        EXPECT_TRUE(fs::exists(config / ProtectedAreaKey::kKeyFileName));
        EXPECT_FALSE(fs::exists(own));
    }
    fs::remove_all(root);
    fs::create_directories(data);
    {
        fs::create_directories(config);
        ::chmod(config.c_str(), 01777);
        auto p = Open(data, config);
        EXPECT_TRUE(p->SetProtectedString("token", kSecret));
        EXPECT_EQ(mode(config), 01777u) << "a shared folder stays shared";
        EXPECT_EQ(mode(own), 0700u);
        EXPECT_TRUE(fs::exists(own / ProtectedAreaKey::kKeyFileName));
        EXPECT_FALSE(fs::exists(config / ProtectedAreaKey::kKeyFileName));
        EXPECT_EQ(p->TakeProtectedAreaTrouble(), platform::ProtectedAreaTrouble::None);
    }
    fs::remove_all(root);
    fs::create_directories(data);
    {
        // Someone else made "our" folder first, as a link to theirs.
        fs::create_directories(config);
        fs::create_directories(root / "planted");
        ::chmod(config.c_str(), 01777);
        fs::create_directory_symlink(root / "planted", own);
        auto p = Open(data, config);
        EXPECT_FALSE(p->SetProtectedString("token", kSecret));
        EXPECT_TRUE(fs::is_empty(root / "planted"));
        EXPECT_TRUE(t.log().Contains("is not a private folder of this user"));
        EXPECT_EQ(p->TakeProtectedAreaTrouble(), platform::ProtectedAreaTrouble::Unavailable);
        EXPECT_EQ(p->TakeProtectedAreaTrouble(), platform::ProtectedAreaTrouble::None);
    }
}

// A preference table of another layout (an older or foreign program's) is moved aside as it
// was, and the store starts fresh.
TEST_F(PreferencesTest, APreferenceTableOfAnotherLayoutIsMovedAsideAndAFreshOneStarts)
{
    const fs::path file = data / SqlitePreferences::kFileName;
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE preferences (key TEXT PRIMARY KEY, value TEXT);"
                           "INSERT INTO preferences VALUES ('numUsers', '3');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    auto p = Open(data, config);
    EXPECT_TRUE(p->OnDisk());
    EXPECT_TRUE(t.log().Contains("of another layout"));
    EXPECT_TRUE(p->SetInt("numUsers", 4));
    EXPECT_EQ(p->GetInt("numUsers", 0), 4);
    std::vector<fs::path> aside;
    for (const auto& entry : fs::directory_iterator(data))
        if (entry.path().filename().string().rfind(std::string(SqlitePreferences::kFileName) + ".damaged-", 0) == 0)
            aside.push_back(entry.path());
    ASSERT_EQ(aside.size(), 1u);
    ASSERT_EQ(sqlite3_open(aside.front().c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "SELECT value FROM preferences WHERE key = 'numUsers';", nullptr, nullptr, nullptr),
              SQLITE_OK)
        << "the old table is kept as it was";
    sqlite3_close(db);
}

} // namespace
} // namespace velquin
