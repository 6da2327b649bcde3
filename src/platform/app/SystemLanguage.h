// The device's language: the platform's list of system language names, the reading of a POSIX
// locale ("de_DE.UTF-8") into one of them, and the language the app runs in (App().systemLanguage,
// which the host fills from the locale or from --language).
//
// Not a translation service and not a locale library: names only.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velquin::platform {

enum class SystemLanguage {
    Afrikaans,
    Arabic,
    Basque,
    Belarusian,
    Bulgarian,
    Catalan,
    Chinese,
    Czech,
    Danish,
    Dutch,
    English,
    Estonian,
    Faroese,
    Finnish,
    French,
    German,
    Greek,
    Hebrew,
    Hungarian,
    Icelandic,
    Indonesian,
    Italian,
    Japanese,
    Korean,
    Latvian,
    Lithuanian,
    Norwegian,
    Polish,
    Portuguese,
    Romanian,
    Russian,
    SerboCroatian,
    Slovak,
    Slovenian,
    Spanish,
    Swedish,
    Thai,
    Turkish,
    Ukrainian,
    Vietnamese,
    ChineseSimplified,
    ChineseTraditional,
    Unknown,
};

/// The language's name as the platform lists it ("English", "ChineseSimplified").
std::string_view SystemLanguageName(SystemLanguage language);
/// The language named exactly `name` (case-sensitive), or nothing for a name not in the list.
std::optional<SystemLanguage> ParseSystemLanguage(std::string_view name);
/// The language of a POSIX locale such as "fr_CA.UTF-8", "zh_TW" or "pt-BR"; Chinese is told
/// apart by region or script (TW, HK, MO, Hant: traditional). "C", "POSIX", "" and languages
/// outside the list are Unknown.
SystemLanguage SystemLanguageFromLocale(std::string_view locale);
/// The device language from the environment: the first set of LC_ALL, LC_MESSAGES and LANG.
SystemLanguage SystemLanguageFromEnvironment();
/// The name the host stores in App().systemLanguage: the `--language` value when it names a
/// language of the list ("German") or a locale ("de_DE"), else the environment's language. A
/// value that names neither is reported in the log and ignored; "" means no --language.
std::string HostSystemLanguageName(std::string_view languageFlag);
/// The language the app runs in: App().systemLanguage, read as a name; Unknown when it names
/// none.
SystemLanguage CurrentSystemLanguage();

} // namespace velquin::platform
