/*
 * Maps between language names, locale strings and the SystemLanguage enum by means of two constant
 * tables. HostSystemLanguageName is the host's way in: it tries the flag as a name, then as a
 * locale, and falls back to the environment's locale variables. Its result is a name, which
 * CurrentSystemLanguage later parses back from App().systemLanguage. Whatever cannot be matched
 * ends as Unknown rather than as an error.
 */
#include "platform/app/SystemLanguage.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <utility>

#include "platform/app/App.h"
#include "platform/app/Log.h"

namespace velquin::platform {

namespace {

// Indexed by the enum's value, so the order must be exactly that of SystemLanguage. The size
// follows from Unknown being the last enumerator; a new language needs its name at the same
// position here.
constexpr std::array<std::string_view, static_cast<std::size_t>(SystemLanguage::Unknown) + 1> kNames = {
    "Afrikaans",
    "Arabic",
    "Basque",
    "Belarusian",
    "Bulgarian",
    "Catalan",
    "Chinese",
    "Czech",
    "Danish",
    "Dutch",
    "English",
    "Estonian",
    "Faroese",
    "Finnish",
    "French",
    "German",
    "Greek",
    "Hebrew",
    "Hungarian",
    "Icelandic",
    "Indonesian",
    "Italian",
    "Japanese",
    "Korean",
    "Latvian",
    "Lithuanian",
    "Norwegian",
    "Polish",
    "Portuguese",
    "Romanian",
    "Russian",
    "SerboCroatian",
    "Slovak",
    "Slovenian",
    "Spanish",
    "Swedish",
    "Thai",
    "Turkish",
    "Ukrainian",
    "Vietnamese",
    "ChineseSimplified",
    "ChineseTraditional",
    "Unknown",
};

// ISO 639 codes (old ones too: "iw", "in") of the listed languages. Chinese is decided apart.
constexpr std::pair<std::string_view, SystemLanguage> kCodes[] = {
    { "af", SystemLanguage::Afrikaans },
    { "ar", SystemLanguage::Arabic },
    { "eu", SystemLanguage::Basque },
    { "be", SystemLanguage::Belarusian },
    { "bg", SystemLanguage::Bulgarian },
    { "ca", SystemLanguage::Catalan },
    { "cs", SystemLanguage::Czech },
    { "da", SystemLanguage::Danish },
    { "nl", SystemLanguage::Dutch },
    { "en", SystemLanguage::English },
    { "et", SystemLanguage::Estonian },
    { "fo", SystemLanguage::Faroese },
    { "fi", SystemLanguage::Finnish },
    { "fr", SystemLanguage::French },
    { "de", SystemLanguage::German },
    { "el", SystemLanguage::Greek },
    { "he", SystemLanguage::Hebrew },
    { "iw", SystemLanguage::Hebrew },
    { "hu", SystemLanguage::Hungarian },
    { "is", SystemLanguage::Icelandic },
    { "id", SystemLanguage::Indonesian },
    { "in", SystemLanguage::Indonesian },
    { "it", SystemLanguage::Italian },
    { "ja", SystemLanguage::Japanese },
    { "ko", SystemLanguage::Korean },
    { "lv", SystemLanguage::Latvian },
    { "lt", SystemLanguage::Lithuanian },
    { "no", SystemLanguage::Norwegian },
    { "nb", SystemLanguage::Norwegian },
    { "nn", SystemLanguage::Norwegian },
    { "pl", SystemLanguage::Polish },
    { "pt", SystemLanguage::Portuguese },
    { "ro", SystemLanguage::Romanian },
    { "ru", SystemLanguage::Russian },
    { "sh", SystemLanguage::SerboCroatian },
    { "sr", SystemLanguage::SerboCroatian },
    { "hr", SystemLanguage::SerboCroatian },
    { "bs", SystemLanguage::SerboCroatian },
    { "sk", SystemLanguage::Slovak },
    { "sl", SystemLanguage::Slovenian },
    { "es", SystemLanguage::Spanish },
    { "sv", SystemLanguage::Swedish },
    { "th", SystemLanguage::Thai },
    { "tr", SystemLanguage::Turkish },
    { "uk", SystemLanguage::Ukrainian },
    { "vi", SystemLanguage::Vietnamese },
};

std::string Lower(std::string_view text)
{
    std::string out(text);
    // The unsigned char parameter matters: std::tolower is undefined for negative values other
    // than EOF, which a plain char above 127 can be.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

} // namespace

std::string_view SystemLanguageName(SystemLanguage language)
{
    const auto index = static_cast<std::size_t>(language);
    // A value cast from outside the enum gets "Unknown" instead of a read past the table.
    return index < kNames.size() ? kNames[index] : "Unknown";
}

std::optional<SystemLanguage> ParseSystemLanguage(std::string_view name)
{
    for (std::size_t i = 0; i < kNames.size(); ++i)
        if (kNames[i] == name)
            return static_cast<SystemLanguage>(i);
    return std::nullopt;
}

SystemLanguage SystemLanguageFromLocale(std::string_view locale)
{
    // language[_territory][.codeset][@modifier]; "-" as in BCP 47 tags is taken too.
    const std::string text = Lower(locale.substr(0, locale.find_first_of(".@")));
    // "de_DE.UTF-8" is "de_de" by now, so the split is at 2 and the code is "de". Without a
    // separator the split is npos and the code is the whole text.
    const std::size_t split = text.find_first_of("_-");
    const std::string code = text.substr(0, split);
    // Chinese needs more than its code, since script and region choose between two languages. The
    // plain Chinese enumerator is not returned from a locale; it can be had by name.
    if (code == "zh") {
        const std::string rest = split == std::string::npos ? "" : text.substr(split);
        // "zh-Hans-HK" is simplified although its region is in the traditional list below, so this
        // test must come first.
        if (rest.find("hans") != std::string::npos) // a script tag decides over the region
            return SystemLanguage::ChineseSimplified;
        for (std::string_view traditional : { "hant", "tw", "hk", "mo" })
            if (rest.find(traditional) != std::string::npos)
                return SystemLanguage::ChineseTraditional;
        // Plain "zh", "zh_CN" and "zh_SG" end here.
        return SystemLanguage::ChineseSimplified;
    }
    for (const auto& [iso, language] : kCodes)
        if (iso == code)
            return language;
    return SystemLanguage::Unknown;
}

SystemLanguage SystemLanguageFromEnvironment()
{
    // The first variable that is set and not empty decides, even when its locale maps to Unknown:
    // LC_ALL=C with LANG=de_DE gives Unknown, not German.
    for (const char* variable : { "LC_ALL", "LC_MESSAGES", "LANG" })
        if (const char* value = std::getenv(variable); value && *value)
            return SystemLanguageFromLocale(value);
    return SystemLanguage::Unknown;
}

std::string HostSystemLanguageName(std::string_view languageFlag)
{
    if (!languageFlag.empty()) {
        // Names come first and must match exactly. "German" is found here; "de" goes on to the
        // locale reading; "german" fits neither and gets the warning. "Unknown" is itself in the
        // list, so it is accepted as given.
        if (auto named = ParseSystemLanguage(languageFlag))
            return std::string(SystemLanguageName(*named));
        if (SystemLanguage fromLocale = SystemLanguageFromLocale(languageFlag); fromLocale != SystemLanguage::Unknown)
            return std::string(SystemLanguageName(fromLocale));
        GetLog().Write("\nDEVELOPER WARNING: --language " + std::string(languageFlag) +
                       " names no system language (use a name such as German or ChineseSimplified, or a locale "
                       "such as de_DE); the device language is used.");
    }
    return std::string(SystemLanguageName(SystemLanguageFromEnvironment()));
}

SystemLanguage CurrentSystemLanguage()
{
    // Parsed anew on each call, so a change to App().systemLanguage shows at once.
    return ParseSystemLanguage(App().systemLanguage).value_or(SystemLanguage::Unknown);
}

} // namespace velquin::platform
