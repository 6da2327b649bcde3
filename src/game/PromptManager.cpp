// PromptManager: start-up, following the active language, and loading the grammar files.
#include "game/PromptManager.h"

#include <optional>
#include <system_error>

#include "foundation/Settings.h"
#include "foundation/Shared.h"
#include "localization/LocalizationManager.h"
#include "platform/engine/StaticReset.h"
#include "platform/store/Files.h"
#include "platform/store/Resources.h"

namespace velquin {

namespace fs = std::filesystem;

platform::Ref<PromptManager> PromptManager::instance;
bool PromptManager::m_bLocalTraceFlag = false;

namespace {

// Returns the class's mutable statics to their initial values; constants need no entry here.
platform::StaticReset s_reset([] {
    PromptManager::instance = nullptr;
    PromptManager::m_bLocalTraceFlag = false;
});

// The active language of the localized text store, while one lives.
std::optional<platform::SystemLanguage> StoreLanguage()
{
    // Nothing is returned while no store lives, which lets Awake fall back to the device language
    // and Update keep the language in use.
    if (!LocalizationManager::instance)
        return std::nullopt;
    return LocalizationManager::GetActiveLanguage();
}

platform::SystemLanguage StandardizedDeviceLanguage()
{
    return LocalizationManager::StandardizeSystemLanguage(platform::CurrentSystemLanguage());
}

std::string LanguageName(platform::SystemLanguage language)
{
    return std::string(platform::SystemLanguageName(language));
}

// Replaces `file` whole: the text goes to a temporary file beside it that is renamed over it, so
// a write that fails half-way leaves the earlier copy as it was.
bool ReplaceFile(const fs::path& file, std::string_view text)
{
    // The temporary name only gains a suffix, so both files share a folder and the rename does not
    // have to cross file systems.
    fs::path temporary = file;
    temporary += ".part";
    if (!platform::Files::WriteAll(temporary, text)) {
        platform::Files::Delete(temporary);
        return false;
    }
    std::error_code ec;
    fs::rename(temporary, file, ec);
    // A failed rename leaves the target alone; the temporary file is removed so that no stray copy
    // stays in the data folder.
    if (ec) {
        platform::Files::Delete(temporary);
        return false;
    }
    return true;
}

} // namespace

std::string PromptManager::REMOTE_STRING_RESOURCES_BASE_URL()
{
    return Settings::RemoteResourceBase();
}

std::string PromptManager::PromptsFileName(platform::SystemLanguage language)
{
    return PROMPTS_FILE_PREFIX + LanguageName(language);
}

fs::path PromptManager::SavedPath(const std::string& fileName)
{
    return fs::path(platform::Files::DataFolder().string() + "/" + SAVED_FILE_PREFIX + fileName);
}

void PromptManager::Awake()
{
    if (instance.Get() && !IsRegistered())
        return; // a live manager is registered already: this copy stays idle
    // Registration and usingLanguage come before the loads, since the file name and the later
    // ShouldActivate decision depend on the language.
    instance = GetRef<PromptManager>();
    usingLanguage = StoreLanguage().value_or(StandardizedDeviceLanguage());
    LoadPrompts(DEFAULT_PROMPTS_FILE);
    LoadPrompts(PromptsFileName(usingLanguage));
}

void PromptManager::Update()
{
    if (!IsRegistered())
        return;
    // The language is polled here, so a change in the store is picked up on the next update
    // without any notification.
    const std::optional<platform::SystemLanguage> language = StoreLanguage();
    if (!language || *language == usingLanguage)
        return;
    // Must change before the load: downloads still running for the previous language compare their
    // file with this value when they finish, and so no longer count as the active language's
    // grammar.
    usingLanguage = *language;
    LoadPrompts(PromptsFileName(usingLanguage));
}

void PromptManager::LoadPrompts(const std::string& fileName)
{
    // The local copy: the saved download wins over the packed copy.
    const fs::path savedPath = SavedPath(fileName);
    bool bLoaded = false;
    if (platform::Files::Exists(savedPath)) {
        const std::optional<std::string> saved = platform::Files::ReadAll(savedPath);
        // LoadJsonData both checks and activates the text, so a true result means promptModel
        // already holds the saved grammar and the packed copy is skipped.
        if (saved && LoadJsonData(*saved)) {
            bLoaded = true;
            Shared::OptionalTrace(true, savedPath.string() + " loaded from updated local resources");
        } else {
            // Left in place until a download replaces it; the packed copy serves meanwhile.
            Shared::Warn("The saved prompts file " + savedPath.string() +
                         " cannot be read or parsed; it stays until a download replaces it.");
        }
    }
    if (!bLoaded) {
        const std::optional<std::string> packed = platform::Resources::LoadText(PACKED_FOLDER + fileName);
        if (packed && LoadJsonData(*packed)) {
            bLoaded = true;
            Shared::OptionalTrace(true, fileName + " loaded from local resources");
        }
    }
    // The name changes only together with promptModel. When neither copy loads, the earlier
    // grammar and its name stay, and ShouldActivate can tell that the wanted language is still
    // missing.
    if (bLoaded)
        m_strLoadedFile = fileName;
    else
        Shared::OptionalTrace(true, fileName + " NOT FOUND in local resources.");

    // The remote copy, in every case.
    const std::string url = REMOTE_STRING_RESOURCES_BASE_URL() + fileName + ".json";
    platform::HttpOptions options;
    options.stallTimeoutSeconds = LocalizationManager::DOWNLOAD_STALL_SECONDS;
    options.connectTimeoutSeconds = LocalizationManager::DOWNLOAD_STALL_SECONDS;
    options.maxResponseBytes = platform::HttpOptions::kDownloadMaxResponseBytes;
    platform::HttpRequest request = platform::Http::Current().Get(url, options);
    // Without a valid request there is nothing to wait for, and whatever was loaded above stays
    // active.
    if (!request.Valid()) {
        Shared::OptionalTrace(m_bLocalTraceFlag, "[" + LanguageName(usingLanguage) +
                                                     "] Failed to retrieve remote prompts file -- using local copy.");
        return;
    }
    StartRoutine("WaitForRequest", WaitForRequest(std::move(request), savedPath, fileName));
}

bool PromptManager::LoadJsonData(std::string_view dataAsJson)
{
    // Parsing goes into a local model, so an exception leaves the active grammar in place.
    PromptModel model;
    try {
        model = PromptModel::FromJson(dataAsJson);
    } catch (const std::exception& ex) {
        Shared::Warn(std::string("Prompt grammar skipped, it does not parse: ") + ex.what());
        return false;
    }
    // Numbering starts at 1 because lastPromptId uses 0 for "nothing generated yet";
    // GeneratePrompt recognises the previous template by this number, not by any id in the file.
    for (std::size_t i = 0; i < model.prompts.size(); ++i)
        model.prompts[i].id = static_cast<std::int32_t>(i + 1);
    promptModel = std::move(model);
    Shared::OptionalTrace(m_bLocalTraceFlag, "Prompts data loaded, contains: " +
                                                 std::to_string(promptModel.prompts.size()) + " candidate prompts");
    if (m_bLocalTraceFlag)
        Shared::OptionalTrace(m_bLocalTraceFlag, "Re-serialzied prompts: " + promptModel.ToJson());
    return true;
}

bool PromptManager::ShouldActivate(const std::string& fileName) const
{
    // The active language's own grammar always wins; another file (the default one, or the
    // file of a language left since) only stands in while that grammar is not loaded.
    const std::string languageFile = PromptsFileName(usingLanguage);
    // With Spanish in use and its grammar loaded, a late English download is turned down. Had no
    // Spanish copy loaded, the English one would be accepted, and a Spanish download arriving
    // afterwards would still replace it.
    return fileName == languageFile || m_strLoadedFile != languageFile;
}

// The parameters are taken by value because the routine goes on after LoadPrompts has returned,
// when references to that call's locals would dangle.
platform::Routine PromptManager::WaitForRequest(platform::HttpRequest request, fs::path filePath, std::string fileName)
{
    const platform::HttpOutcome outcome = co_await request;
    // Read after the wait, so the traces name the language in use when the download ended, which
    // may differ from the one it was started for.
    const std::string language = LanguageName(usingLanguage);
    if (outcome.Failed()) {
        Shared::OptionalTrace(m_bLocalTraceFlag,
                              "[" + language + "] Failed to download remote prompts file. [ERROR] " + outcome.error);
        co_return;
    }
    Shared::OptionalTrace(m_bLocalTraceFlag, "[" + language + "] Downloaded remote prompts file: " + Shared::Visible(outcome.text));
    // Decided only now, since the language or the loaded file may have changed during the
    // download.
    if (ShouldActivate(fileName)) {
        if (!LoadJsonData(outcome.text))
            co_return; // a broken download is never stored
        m_strLoadedFile = fileName;
    } else {
        // This grammar is not wanted at the moment, but it is still parsed, and the result
        // dropped, so that only text that parses reaches the data folder. A later switch to its
        // language then finds it there.
        try {
            (void)PromptModel::FromJson(outcome.text);
        } catch (const std::exception& ex) {
            Shared::Warn(std::string("Prompt grammar skipped, it does not parse: ") + ex.what());
            co_return;
        }
    }
    Shared::OptionalTrace(true, "Test: Saving text at " + filePath.string());
    // Runs for activated and merely checked downloads alike; a failed save does not undo an
    // activation.
    if (!ReplaceFile(filePath, outcome.text))
        Shared::Warn("The downloaded prompts file could not be saved at " + filePath.string() +
                     "; the earlier copy stays.");
}

} // namespace velquin
