// One prompt grammar file: its language, the candidate templates in file order, the word forms
// and articles of the emotions, the emotion order that indexes them, the punctuation of the
// language and the prefaces. A plain record owned by whoever holds it, filled by JSON record
// mapping whose keys are the field names exactly (capitals included).
//
// Absent is not the same as empty: a key the file leaves out (or sets to null) reads as an
// absent value, which the generator treats as its rules say. A text without a "prompts" list
// is not a grammar and does not parse.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "game/PromptItem.h"
#include "game/PromptWordForms.h"

namespace velquin {

struct PromptModel {
    std::optional<std::string> languageDisplay; ///< carried, not read
    std::optional<std::string> languageCode;    ///< goes into the prompt-event report
    std::vector<PromptItem> prompts;
    std::optional<std::vector<EmotionForm>> emotionForms;
    std::optional<std::vector<ArticleForm>> articleForms;
    std::optional<std::vector<std::string>> EMOTION_CODES;
    std::optional<std::string> QUESTION_BEGIN;
    std::optional<std::string> QUESTION_END;
    std::optional<std::string> EXCLAIMATION_BEGIN;
    std::optional<std::string> EXCLAIMATION_END;
    std::optional<std::string> SENTENCE_END;
    std::optional<std::string> PUNCTUATION_COMMA;
    std::optional<std::vector<std::string>> CORRECT_PROMPT_PREFACE;
    std::optional<std::vector<std::string>> INCORRECT_PROMPT_PREFACE;
    std::optional<std::string> SPEAKING_PREFACE;
    std::optional<std::string> QUOTATION_BEGIN;
    std::optional<std::string> QUOTATION_END;

    /// The text field named exactly `name` ("QUESTION_END"), or nullptr when the model has no
    /// text field of that name ("SENTENCE_BEGIN").
    const std::optional<std::string>* TextField(std::string_view name) const;

    /// Parses a grammar text; throws nlohmann::json::exception when it is not JSON, not an
    /// object, has no "prompts" list or holds a value of the wrong kind.
    static PromptModel FromJson(std::string_view text);
    /// The model written back as JSON, fields in declaration order, absent values left out.
    std::string ToJson() const;
};

void to_json(nlohmann::ordered_json& j, const PromptModel& model);
void from_json(const nlohmann::ordered_json& j, PromptModel& model);

} // namespace velquin
