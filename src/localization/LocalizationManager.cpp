/*
 * Holds the texts of the active language and answers lookups from them, starting with the packed
 * file and laying the downloaded one over it. The first instance to wake picks the language from
 * the device and loads it; in the editor, Update repeats the load when debugLanguage is changed.
 * Each load clears the dictionary, reads the packed file at once and starts a routine that merges
 * the download when it arrives. Both sources go through LoadJsonData, so downloaded entries win
 * and packed ones fill the gaps. usingLanguage must be set before a load, because the remote
 * address is built from it.
 */
#include "localization/LocalizationManager.h"

#include <nlohmann/json.hpp>

#include "foundation/Settings.h"
#include "foundation/Shared.h"
#include "foundation/TextSource.h"
#include "localization/DebugLanguageControl.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/StaticReset.h"
#include "platform/store/Resources.h"

namespace velquin {

using platform::SystemLanguage;

platform::Ref<LocalizationManager> LocalizationManager::instance;
SystemLanguage LocalizationManager::usingLanguage { SystemLanguage::English };
bool LocalizationManager::m_bLocalTraceFlag { false };

namespace {

const platform::StaticReset s_reset([] {
    LocalizationManager::instance = nullptr;
    LocalizationManager::usingLanguage = SystemLanguage::English;
    LocalizationManager::m_bLocalTraceFlag = false;
});

// The routine is started and stopped by this name, so both calls must use the same one.
constexpr const char* kDownloadRoutine = "WaitForRequest";

} // namespace

std::string LocalizationManager::REMOTE_STRING_RESOURCES_BASE_URL() { return Settings::RemoteResourceBase(); }

// Applying this twice gives the same result as once. Update depends on that when it compares a
// standardized debugLanguage with usingLanguage.
SystemLanguage LocalizationManager::StandardizeSystemLanguage(SystemLanguage language)
{
    switch (language) {
    case SystemLanguage::ChineseSimplified:
    case SystemLanguage::ChineseTraditional:
        return SystemLanguage::Chinese;
    case SystemLanguage::Unknown:
        return SystemLanguage::English;
    default:
        return language;
    }
}

std::string LocalizationManager::Localized(const std::string& key, const std::string& defaultValue)
{
    if (LocalizationManager* store = instance.Get())
        return store->TryGetLocalizedValue(key, defaultValue);
    return defaultValue;
}

std::string LocalizationManager::LanguageName(SystemLanguage language)
{
    return std::string(platform::SystemLanguageName(language));
}

void LocalizationManager::Awake()
{
    // This is the device's language as reported, so it can differ from usingLanguage, for example
    // ChineseSimplified beside Chinese; in the editor the first Update evens that out.
    debugLanguage = platform::CurrentSystemLanguage();
    const bool first = !instance;
    if (first) {
        instance = GetRef<LocalizationManager>();
        // The source goes through the static lookup, so it reads whichever store is registered at
        // the time of the call and returns the default when there is none.
        m_textSource = TextSource::From(
            [](const std::string& key, const std::string& defaultValue) { return Localized(key, defaultValue); });
        // Set before the load, which takes the packed file's name from its argument but the remote
        // file's name from usingLanguage.
        usingLanguage = StandardizeSystemLanguage(debugLanguage);
        LoadLocalizedText(FILE_PREFIX + LanguageName(usingLanguage));
    } else {
        // A later copy loads nothing and leaves instance and usingLanguage alone, so the first
        // store's texts are undisturbed.
        platform::Engine::Get().Destroy(Object());
    }
    Shared::OptionalTrace(true, "Application language is: " + LanguageName(usingLanguage));
    if (first) {
        platform::Engine::Get().MarkPersistent(Object());
        if (Shared::RunningInEditor())
            CreateDeveloperControl();
    }
}

void LocalizationManager::Update()
{
    // The instance test keeps a copy that is about to be destroyed from changing the shared
    // usingLanguage.
    if (!Shared::RunningInEditor() || instance.Get() != this || debugLanguage == usingLanguage)
        return;
    // A variant of the active language (ChineseTraditional for Chinese, Unknown for English)
    // needs no reload: only the name is set straight.
    if (StandardizeSystemLanguage(debugLanguage) == usingLanguage) {
        debugLanguage = usingLanguage;
        return;
    }
    // Both fields end up equal, so the next frame returns early and one change causes one load.
    // Setting debugLanguage to French while English is active makes both French.
    usingLanguage = StandardizeSystemLanguage(debugLanguage);
    debugLanguage = usingLanguage;
    Shared::OptionalTrace(true, "Application language changed to: " + LanguageName(usingLanguage));
    LoadLocalizedText(FILE_PREFIX + LanguageName(usingLanguage));
}

// Ends a download still in progress, whose result would no longer have a store to go to.
void LocalizationManager::OnDestroy()
{
    m_request.Abort();
}

// LocalizedText recognises an absent key by comparing the result with missingTextString, so this
// must return exactly that text.
std::string LocalizationManager::GetLocalizedValue(const std::string& key) const
{
    auto found = localizedText.find(key);
    return found != localizedText.end() ? found->second : missingTextString;
}

std::string LocalizationManager::TryGetLocalizedValue(const std::string& key, const std::string& defaultValue) const
{
    auto found = localizedText.find(key);
    return found != localizedText.end() ? found->second : defaultValue;
}

void LocalizationManager::LoadLocalizedText(const std::string& fileName)
{
    // LoadJsonData only adds and replaces, so without this a key absent from the new language
    // would keep the previous language's text.
    localizedText = {};

    const std::string path = PACKED_FOLDER + fileName;
    std::string error;
    // The packed file is read before this method returns, so callers can look up texts at once
    // without waiting for isReady.
    if (auto text = platform::Resources::LoadText(path); !text)
        error = "Could not find the packed resource \"" + path + "\"";
    else
        LoadJsonData(*text, &error); // a file that does not parse leaves the dictionary empty
    if (error.empty()) {
        Shared::OptionalTrace(true, fileName + " loaded from local resources.");
    } else {
        Shared::Warn("Exception: " + error);
        Shared::OptionalTrace(true, fileName + " NOT FOUND in local resources.");
    }

    // A download still running for the language left behind must not merge into this one.
    StopRoutine(kDownloadRoutine);
    m_request.Abort();

    const std::string language = LanguageName(usingLanguage);
    const std::string url = REMOTE_STRING_RESOURCES_BASE_URL() + FILE_PREFIX + language + ".json";
    // A file store that stops answering must not keep waiting screens for ever.
    platform::HttpOptions options;
    options.connectTimeoutSeconds = DOWNLOAD_STALL_SECONDS;
    options.stallTimeoutSeconds = DOWNLOAD_STALL_SECONDS;
    options.maxResponseBytes = platform::HttpOptions::kDownloadMaxResponseBytes;
    m_request = platform::Http::Current().Get(url, options);
    // Without a valid request no routine is started, so readiness has to be set here or waiting
    // screens would never go on.
    if (!m_request.Valid()) {
        Shared::OptionalTrace(true, "[" + language + "] Failed to retrieve remote resource file -- using local copy.");
        isReady = true;
        return;
    }
    // The routine gets the request as its own argument, while the member stays available for
    // aborting it from outside.
    StartRoutine(kDownloadRoutine, WaitForRequest(m_request));
}

platform::Routine LocalizationManager::WaitForRequest(platform::HttpRequest request)
{
    const platform::HttpOutcome outcome = co_await request;
    // Read after the wait, yet still the language that was requested: Update changes usingLanguage
    // and calls LoadLocalizedText in one go, which stops this routine.
    const std::string language = LanguageName(usingLanguage);
    if (outcome.Failed()) {
        Shared::OptionalTrace(m_bLocalTraceFlag,
                              "[" + language + "] Failed to download remote string resource file. [ERROR] " + outcome.error);
    } else {
        Shared::OptionalTrace(m_bLocalTraceFlag, "[" + language + "] Downloaded remote string resource file: " + Shared::Visible(outcome.text));
        std::string error;
        // Merges over the packed texts: with packed a=1, b=2 and a downloaded b=3, the dictionary
        // ends as a=1, b=3. A file that is refused leaves the packed texts in place.
        if (!LoadJsonData(outcome.text, &error))
            Shared::Warn("The downloaded texts for " + language + " do not parse and are skipped: " + error);
    }
    // Set whatever the download brought, so that a screen waiting for readiness goes on.
    isReady = true;
}

// The checks on the file's overall shape come before the first write, so a false result means the
// dictionary is unchanged. A single bad entry is skipped and does not fail the file.
bool LocalizationManager::LoadJsonData(const std::string& dataAsJson, std::string* error)
{
    auto fail = [error](std::string reason) {
        if (error)
            *error = std::move(reason);
        return false;
    };
    // The last argument turns exceptions off; a syntax error yields a discarded value, tested
    // next.
    nlohmann::json data = nlohmann::json::parse(dataAsJson, nullptr, false);
    if (data.is_discarded())
        return fail("the text is not valid JSON");
    if (!data.is_object())
        return fail("the text is not a JSON object");
    const auto items = data.find("items");
    // A missing or null "items" counts as an empty list: nothing is merged and the result is still
    // true.
    if (items != data.end() && !items->is_array() && !items->is_null())
        return fail("\"items\" is not a list");

    if (items != data.end() && items->is_array()) {
        std::size_t index = 0;
        for (const auto& item : *items) {
            const auto key = item.is_object() ? item.find("key") : item.end();
            const auto value = item.is_object() ? item.find("value") : item.end();
            // The order of the tests matters: the iterators are compared with the end before they
            // are dereferenced.
            if (!item.is_object() || key == item.end() || value == item.end() || !key->is_string() || !value->is_string()) {
                Shared::Warn("Localized text entry " + std::to_string(index) +
                             " skipped: it needs a text \"key\" and a text \"value\"");
            } else {
                localizedText[key->get<std::string>()] = value->get<std::string>();
            }
            // Skipped entries are counted too, so the number in a warning is the entry's
            // zero-based position in the file.
            ++index;
        }
    }
    Shared::OptionalTrace(m_bLocalTraceFlag,
                          "Data loaded, dictionary contains: " + std::to_string(localizedText.size()) + " entries");
    return true;
}

// As a child of the persistent object the control survives screen changes along with the store.
// Build follows at once because the control stays idle until it has a store.
void LocalizationManager::CreateDeveloperControl()
{
    platform::GameObject& control = Object().CreateChild("DebugLanguageControl");
    control.AddComponent<DebugLanguageControl>().Build(GetRef<LocalizationManager>());
}

} // namespace velquin
