// The prompt generator: loads the prompt grammar of the active language (a saved download, else
// the packed copy, then a fresh download that is saved for the next start) and generates one
// sentence for the adult to read aloud, by answer class and emotion, never repeating the last
// template. One live manager per app: the first to wake registers as `instance`, later ones stay
// idle.
//
// Not the prompt panel (ShowPromptScreen shows the sentence and falls back to the older list)
// and not the prompt-event report (Reporting).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "game/PromptEnums.h"
#include "game/PromptItem.h"
#include "game/PromptModel.h"
#include "platform/app/SystemLanguage.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"
#include "platform/net/Http.h"

namespace velquin {

class PromptManager : public platform::Component {
public:
    /// The manager that registered first, while it lives.
    static platform::Ref<PromptManager> instance;
    static constexpr const char* DEFAULT_PROMPTS_FILE = "kelvo-prompts__English";
    static constexpr const char* PROMPTS_FILE_PREFIX = "kelvo-prompts__";
    static constexpr const char* SAVED_FILE_PREFIX = "updated-";
    static constexpr const char* PACKED_FOLDER = "LocalizedText/Prompts/";
    /// The punctuation tokens a template may hold, filled in this order.
    static constexpr std::array<const char*, 7> replaceableTokens = {
        "QUESTION_BEGIN",
        "QUESTION_END",
        "SENTENCE_BEGIN",
        "SENTENCE_END",
        "EXCLAIMATION_BEGIN",
        "EXCLAIMATION_END",
        "PUNCTUATION_COMMA",
    };
    static constexpr const char* DELIMITER_BEGIN = "<";
    static constexpr const char* DELIMITER_END = ">";
    /// Switch of this class's optional traces (false; tests may set it).
    static bool m_bLocalTraceFlag;

    /// Base of the remote grammar files, ending in "/" (the same setting as the localized
    /// texts').
    static std::string REMOTE_STRING_RESOURCES_BASE_URL();
    /// "kelvo-prompts__" + the language's name ("kelvo-prompts__Spanish").
    static std::string PromptsFileName(platform::SystemLanguage language);

    platform::SystemLanguage usingLanguage { platform::SystemLanguage::English };
    /// The active grammar; replaced whole by every successful load.
    PromptModel promptModel;
    /// `id` of the last generated prompt; 0 before the first.
    std::int32_t lastPromptId { 0 };
    PromptItem selectedPrompt;
    PromptModel selectedPromptModel;
    /// The filled-in body of the last prompt, without prefaces and quotation marks.
    std::string selectedPromptText;

    void Awake() override;
    void Update() override;

    /// The prompt for display: speaking preface, then in italics the quoted preface and body.
    /// Sets the selection fields and `lastPromptId`. Throws std::runtime_error when no template
    /// qualifies or the grammar lacks a needed entry (the caller falls back to its older list).
    std::string GeneratePrompt(DifficultyMode requestedDifficulty, PromptClass promptClass, PromptEmotion emotion);
    /// The same for the game's lower-case emotion word (PromptEmotionFromWord).
    std::string GeneratePrompt(DifficultyMode difficulty, PromptClass promptClass, std::string_view emotion);
    /// One punctuated preface of the class: exclaimed for CORRECT, a sentence otherwise.
    /// Throws std::runtime_error for an absent or empty preface list.
    std::string GetPromptPreface(PromptClass promptClass) const;
    /// `templateText` (absent: empty) with its punctuation, emotion-form and article tokens
    /// filled for the emotion named `emotionSerialized`; unknown tokens stay. Throws
    /// std::runtime_error when a needed entry is absent or too short.
    std::string GetPromptBody(const std::optional<std::string>& templateText, const std::string& emotionSerialized) const;

    /// Loads the grammar `fileName` from the saved download or the packed copy, then starts its
    /// download.
    void LoadPrompts(const std::string& fileName);
    /// Parses `dataAsJson` into `promptModel` and numbers its prompts from 1. False, with a
    /// warning, when the text is not a grammar; `promptModel` then stays as it was.
    bool LoadJsonData(std::string_view dataAsJson);
    /// Completes the download of `fileName` and saves it at `filePath` when it parses.
    platform::Routine WaitForRequest(platform::HttpRequest request, std::filesystem::path filePath, std::string fileName);

    /// Where the download of `fileName` is saved: data folder + "/updated-" + `fileName`.
    static std::filesystem::path SavedPath(const std::string& fileName);
    /// The file the active grammar came from ("" before the first load).
    const std::string& LoadedFile() const { return m_strLoadedFile; }

private:
    bool IsRegistered() const { return instance.Get() == this; }
    /// True when the grammar of `fileName`, arriving now, should replace the active one.
    bool ShouldActivate(const std::string& fileName) const;

    std::string m_strLoadedFile;
};

} // namespace velquin
