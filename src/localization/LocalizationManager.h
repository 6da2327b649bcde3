// The store of localized UI texts: a dictionary from text key to text for the active language,
// filled from the packed copy ("LocalizedText/localizedText_<Language>") and then refreshed from
// the remote copy of the same name. Code asks it for a key with a default of its own; labels with
// a LocalizedText key fill themselves from it when they appear.
//
// One live store per app: the first to wake registers as `instance`, marks its object persistent
// and lives until the app ends; a later copy destroys its own object. Create the store before the
// labels of the same screen, so that they find it when they are enabled. A store belongs on a
// root object: the whole root is kept across screen changes.
//
// Downloads are not saved: every start begins again from the packed copy.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/app/SystemLanguage.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"
#include "platform/engine/Subscription.h"
#include "platform/net/Http.h"

namespace velquin {

class LocalizationManager : public platform::Component {
public:
    /// The store that registered first, while it lives; the only live one.
    static platform::Ref<LocalizationManager> instance;
    /// The active language (standardized).
    static platform::SystemLanguage usingLanguage;
    /// Switch of this class's optional traces (false; tests may set it).
    static bool m_bLocalTraceFlag;

    static constexpr const char* FILE_PREFIX = "localizedText_";
    static constexpr const char* PACKED_FOLDER = "LocalizedText/";
    static constexpr const char* MISSING_TEXT = "Localized text not found";
    /// A download that cannot connect, or on which no byte moves, for this long fails.
    static constexpr double DOWNLOAD_STALL_SECONDS = 30;

    /// Base of the remote text files, ending in "/" (the setting Settings::RemoteResourceBase).
    static std::string REMOTE_STRING_RESOURCES_BASE_URL();
    /// ChineseSimplified and ChineseTraditional become Chinese, Unknown becomes English; any
    /// other language is returned unchanged.
    static platform::SystemLanguage StandardizeSystemLanguage(platform::SystemLanguage language);
    /// `usingLanguage`.
    static platform::SystemLanguage GetActiveLanguage() { return usingLanguage; }
    /// The text of `key` from the live store, or `defaultValue` when there is no store or the key
    /// is absent: the lookup for code that may run before the store exists.
    static std::string Localized(const std::string& key, const std::string& defaultValue);

    /// Inside the development editor a developer may set this while the app runs: the store then
    /// switches to it. Starts as the device's language.
    platform::SystemLanguage debugLanguage { platform::SystemLanguage::English };
    /// The texts of the active language.
    std::unordered_map<std::string, std::string> localizedText;
    /// True once the first refresh attempt for the active language has finished, whatever its
    /// result; it stays true.
    bool isReady { false };
    const std::string missingTextString { MISSING_TEXT };

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    /// The text of `key`, or `missingTextString` when the dictionary lacks it.
    std::string GetLocalizedValue(const std::string& key) const;
    /// The text of `key`, or `defaultValue` when the dictionary lacks it.
    std::string TryGetLocalizedValue(const std::string& key, const std::string& defaultValue) const;
    bool GetIsReady() const { return isReady; }

    /// Empties the dictionary, loads the packed copy `fileName` into it and starts the download
    /// of the active language's remote copy (an earlier download still running is dropped).
    void LoadLocalizedText(const std::string& fileName);
    /// Merges the entries of one text file into the dictionary, in file order (a later entry of
    /// a key replaces an earlier one). Text that does not parse as a text file changes nothing:
    /// false, with the reason in `error`. An entry without a text key and value is skipped with a
    /// warning.
    bool LoadJsonData(const std::string& dataAsJson, std::string* error = nullptr);
    /// The routine that completes a download: merges the text unless the request failed, then
    /// sets `isReady`.
    platform::Routine WaitForRequest(platform::HttpRequest request);

private:
    static std::string LanguageName(platform::SystemLanguage language);
    void CreateDeveloperControl();

    platform::HttpRequest m_request;
    platform::Subscription m_textSource; ///< the live store answers TextSource
};

} // namespace velquin
