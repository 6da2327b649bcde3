// One template of a prompt grammar: the sentence body with its tokens, the answer class and the
// emotions it serves, its difficulty and its identity. A plain record, filled from the grammar
// file by JSON record mapping whose keys are the field names ("template" is the one exception
// in C++, where the word is reserved: the field is `template_`).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "game/PromptEnums.h"

namespace velquin {

struct PromptItem {
    /// The sentence body with tokens such as "<EMOTION_FORM_1>" (JSON key "template").
    std::optional<std::string> template_;
    /// A filled-in example for authors; carried, not read.
    std::optional<std::string> sample;
    /// "CORRECT", "INCORRECT" (or "ALL"), matched exactly.
    std::optional<std::string> classType;
    /// PromptEmotion member names it fits, matched exactly.
    std::optional<std::vector<std::string>> emotions;
    DifficultyMode difficultyCode { DifficultyMode::BEGINNER };
    /// Overwritten on load by the template's 1-based position in its grammar.
    std::int32_t id { 0 };
};

/// JSON record mapping: absent or null keys read as absent values, a value of the wrong kind
/// throws nlohmann::json::exception.
void to_json(nlohmann::ordered_json& j, const PromptItem& item);
void from_json(const nlohmann::ordered_json& j, PromptItem& item);

} // namespace velquin
