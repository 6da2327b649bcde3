/*
 * Checks how the application's language is chosen and which texts are packed for it. A language is
 * followed from its name, a locale string, the environment or the command-line flag to a
 * SystemLanguage value, and the base address for remote texts through its three sources. The last
 * test loads five packed files and measures four of them against English. The environment is
 * changed through ScopedEnv, because the whole process shares it and a leftover value would leak
 * into later tests.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <set>
#include <string>

#include "foundation/Settings.h"
#include "localization/LocalizationManager.h"
#include "platform/app/SystemLanguage.h"
#include "platform/store/Resources.h"
#include "support/TestEngine.h"

#include <nlohmann/json.hpp>

namespace velquin {
namespace {

using platform::SystemLanguage;

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
public:
    // Keeps the pointer in name, not a copy, so name must outlive the object; the tests pass
    // string literals. A null value removes the variable, while an empty string sets it to empty,
    // and the tests need both cases.
    ScopedEnv(const char* name, const char* value) : m_name(name)
    {
        // The old value is copied before setenv runs, since that call may change or replace the
        // buffer getenv returned.
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv()
    {
        // An empty m_old means the variable did not exist, so it is removed rather than set to an
        // empty string.
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

TEST(LanguageSystemLanguageTest, NamesRoundTripAndUnknownNamesAreRefused)
{
    std::set<std::string> names;
    // Counts through the enum by number, which relies on Unknown being the last value and on the
    // values running from 0 without gaps.
    for (int i = 0; i <= static_cast<int>(SystemLanguage::Unknown); ++i) {
        const auto language = static_cast<SystemLanguage>(i);
        const std::string name(platform::SystemLanguageName(language));
        EXPECT_EQ(platform::ParseSystemLanguage(name), language) << name;
        names.insert(name);
    }
    // A set drops duplicates, so 43 means the loop met 43 different names; adding a language means
    // changing this number.
    EXPECT_EQ(names.size(), 43u);
    EXPECT_EQ(platform::SystemLanguageName(SystemLanguage::Afrikaans), "Afrikaans");
    EXPECT_EQ(platform::SystemLanguageName(SystemLanguage::Vietnamese), "Vietnamese");
    // Names match by exact spelling: other case, an added space or an empty string gives nullopt,
    // not Unknown.
    for (const char* bad : { "english", "ENGLISH", "", "Chinese Simplified", "Klingon" })
        EXPECT_EQ(platform::ParseSystemLanguage(bad), std::nullopt) << bad;
}

TEST(LanguageSystemLanguageTest, LocalesMapToLanguages)
{
    struct Case {
        const char* locale;
        SystemLanguage language;
    };
    // In these cases the language part decides, whatever the region, encoding or modifier. Chinese
    // is the exception: zh_TW, zh_HK and zh-Hant give the traditional form, plain zh the
    // simplified one, and in zh-Hans-HK the script outranks the region. Both _ and - work as
    // separators.
    for (Case c : { Case { "en_US.UTF-8", SystemLanguage::English }, Case { "de_DE.UTF-8", SystemLanguage::German },
                    Case { "fr_CA", SystemLanguage::French }, Case { "es_MX.utf8", SystemLanguage::Spanish },
                    Case { "pt-BR", SystemLanguage::Portuguese }, Case { "nb_NO.UTF-8", SystemLanguage::Norwegian },
                    Case { "sr_RS@latin", SystemLanguage::SerboCroatian }, Case { "he_IL", SystemLanguage::Hebrew },
                    Case { "zh_CN.UTF-8", SystemLanguage::ChineseSimplified },
                    Case { "zh_SG", SystemLanguage::ChineseSimplified }, Case { "zh", SystemLanguage::ChineseSimplified },
                    Case { "zh-Hans-HK", SystemLanguage::ChineseSimplified },
                    Case { "zh_TW.UTF-8", SystemLanguage::ChineseTraditional },
                    Case { "zh_HK.Big5-HKSCS", SystemLanguage::ChineseTraditional },
                    Case { "zh-Hant", SystemLanguage::ChineseTraditional },
                    Case { "C", SystemLanguage::Unknown }, Case { "POSIX", SystemLanguage::Unknown },
                    Case { "C.UTF-8", SystemLanguage::Unknown }, Case { "", SystemLanguage::Unknown },
                    Case { "xx_YY", SystemLanguage::Unknown }, Case { "ja_JP.eucJP", SystemLanguage::Japanese } }) {
        EXPECT_EQ(platform::SystemLanguageFromLocale(c.locale), c.language) << c.locale;
    }
}

TEST(LanguageSystemLanguageTest, EnvironmentIsReadInLocaleOrder)
{
    {
        ScopedEnv all("LC_ALL", "fr_FR.UTF-8"), messages("LC_MESSAGES", "de_DE"), lang("LANG", "es_ES");
        EXPECT_EQ(platform::SystemLanguageFromEnvironment(), SystemLanguage::French);
    }
    {
        // An empty LC_ALL counts as not set, so the search moves on to LC_MESSAGES.
        ScopedEnv all("LC_ALL", ""), messages("LC_MESSAGES", "de_DE"), lang("LANG", "es_ES");
        EXPECT_EQ(platform::SystemLanguageFromEnvironment(), SystemLanguage::German);
    }
    {
        ScopedEnv all("LC_ALL", nullptr), messages("LC_MESSAGES", nullptr), lang("LANG", "zh_TW.UTF-8");
        EXPECT_EQ(platform::SystemLanguageFromEnvironment(), SystemLanguage::ChineseTraditional);
    }
    {
        ScopedEnv all("LC_ALL", nullptr), messages("LC_MESSAGES", nullptr), lang("LANG", nullptr);
        EXPECT_EQ(platform::SystemLanguageFromEnvironment(), SystemLanguage::Unknown);
    }
}

TEST(LanguageSystemLanguageTest, HostTakesTheLanguageFlagOverTheEnvironment)
{
    testing::TestEngine t;
    // LANG is fixed to French so that an answer from the environment can be told from one taken
    // from the flag.
    ScopedEnv all("LC_ALL", nullptr), messages("LC_MESSAGES", nullptr), lang("LANG", "fr_FR.UTF-8");
    EXPECT_EQ(platform::HostSystemLanguageName(""), "French");
    EXPECT_EQ(platform::HostSystemLanguageName("German"), "German");
    EXPECT_EQ(platform::HostSystemLanguageName("ChineseTraditional"), "ChineseTraditional");
    // Unknown is a valid name here and is kept; it does not fall back to the environment.
    EXPECT_EQ(platform::HostSystemLanguageName("Unknown"), "Unknown");
    EXPECT_EQ(platform::HostSystemLanguageName("es_AR"), "Spanish");
    EXPECT_FALSE(t.log().Contains("WARNING"));
    EXPECT_EQ(platform::HostSystemLanguageName("Klingon"), "French");
    EXPECT_TRUE(t.log().Contains("\nDEVELOPER WARNING: --language Klingon names no system language"))
        << t.log().Joined();
}

TEST(LanguageSettingsTest, RemoteResourceBaseComesFromTheHostTheEnvironmentOrTheBuiltInValue)
{
    testing::TestEngine t;
    {
        ScopedEnv env("VELQUIN_RESOURCE_BASE", nullptr);
        EXPECT_EQ(Settings::RemoteResourceBase(), "https://resources.invalid/mobile-app/public/resources/");
        EXPECT_EQ(LocalizationManager::REMOTE_STRING_RESOURCES_BASE_URL(), Settings::RemoteResourceBase());
    }
    {
        ScopedEnv env("VELQUIN_RESOURCE_BASE", "http://127.0.0.1:9/files");
        EXPECT_EQ(Settings::RemoteResourceBase(), "http://127.0.0.1:9/files/");
        // A value set by the host wins over the environment variable, and it gets a missing final
        // slash just as the variable does.
        Settings::SetRemoteResourceBase("https://cdn.example.test/mobile-app/public/resources");
        EXPECT_EQ(Settings::RemoteResourceBase(), "https://cdn.example.test/mobile-app/public/resources/");
        // An empty string takes the host's value away again, so the environment variable counts
        // once more.
        Settings::SetRemoteResourceBase("");
        EXPECT_EQ(Settings::RemoteResourceBase(), "http://127.0.0.1:9/files/");
    }
}

// The packed texts: every file parses, all five hold the same keys, every key the code looks up
// is there, and placeholders survive translation.
TEST(LanguagePackedTextsTest, EveryLanguageHoldsEveryKey)
{
    testing::TestEngine t;
    const char* codeKeys[] = {
        "skip_round_text",
        "next_round_text",
        "next_round_timed",
        "game_summary_gem_label",
        "game_summary_time_label",
        "game_summary_accuracy_label",
        "pairmobile_searching_text",
        "pairmobile_ready_text",
        "pairmobile_connecting_text",
        "signin_error_msg",
        "check_internet",
        "forgot_passowrd_error_msg",
        "forgot_password_success_msg",
        "confirm_sign_out_msg",
        "signed_in_as_text",
    };
    // Parses one packed file with a LocalizationManager that belongs to no object and returns a
    // copy of its table. ASSERT cannot be used here, because it returns without a value. A missing
    // file fails the checks without a crash: text && skips the dereference, and value_or gives an
    // empty string, which is not valid JSON.
    auto load = [](const std::string& language) {
        LocalizationManager parser;
        std::string error;
        auto text = platform::Resources::LoadText("LocalizedText/localizedText_" + language);
        EXPECT_TRUE(text) << language;
        EXPECT_TRUE(text && parser.LoadJsonData(*text, &error)) << language << ": " << error;
        EXPECT_TRUE(nlohmann::json::accept(text.value_or(""))) << language;
        return parser.localizedText;
    };
    const auto english = load("English");
    for (const char* key : codeKeys)
        EXPECT_TRUE(english.count(key)) << key;
    EXPECT_EQ(english.at("next_round_timed"), "NEXT ROUND (%s)");
    EXPECT_EQ(english.at("signed_in_as_text"), "Signed in as ");

    for (const char* language : { "Spanish", "French", "German", "Chinese" }) {
        SCOPED_TRACE(language);
        const auto texts = load(language);
        // Equal sizes together with the key search below prove equal key sets: the search finds
        // missing keys, the size finds extra ones.
        EXPECT_EQ(texts.size(), english.size());
        for (const auto& [key, value] : english) {
            auto found = texts.find(key);
            ASSERT_NE(found, texts.end()) << key;
            EXPECT_FALSE(found->second.empty()) << key;
            // Compares only whether %s occurs, so a translation may move the placeholder but not
            // lose or gain it.
            EXPECT_EQ(found->second.find("%s") != std::string::npos, value.find("%s") != std::string::npos) << key;
        }
        EXPECT_NE(texts.at("skip_round_text"), english.at("skip_round_text"));
    }
    EXPECT_FALSE(t.log().Contains("WARNING")) << t.log().Joined();
}

} // namespace
} // namespace velquin
