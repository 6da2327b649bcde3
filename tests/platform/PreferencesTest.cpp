#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sqlite3.h>
#include <string>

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

TEST_F(PreferencesTest, ADamagedKeyFileIsKeptAndTheProtectedAreaIsUnavailable)
{
    fs::create_directories(config);
    std::ofstream(config / ProtectedAreaKey::kKeyFileName) << "short\n";
    auto p = Open(data, config);
    EXPECT_FALSE(p->SetProtectedString("token", kSecret));
    EXPECT_FALSE(p->HasKey("token"));
    EXPECT_TRUE(t.log().Contains("is damaged or not this user's"));
    EXPECT_EQ(Slurp(config / ProtectedAreaKey::kKeyFileName), "short\n");
}

} // namespace
} // namespace velquin
