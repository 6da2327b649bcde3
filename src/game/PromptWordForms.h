// The word forms of a prompt grammar: one EmotionForm per grammatical form of the emotion words
// (filling "<EMOTION_FORM_n>") and one ArticleForm per article that goes with them (filling
// "<ARTICLE_n>"). Each holds one word per emotion, indexed in the order of the grammar's
// EMOTION_CODES. Plain records, filled by JSON record mapping (key "items").
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace velquin {

struct EmotionForm {
    std::optional<std::vector<std::string>> items;
};

struct ArticleForm {
    std::optional<std::vector<std::string>> items;
};

/// JSON record mapping: an absent or null "items" reads as absent; null words read as empty.
void to_json(nlohmann::ordered_json& j, const EmotionForm& form);
void from_json(const nlohmann::ordered_json& j, EmotionForm& form);
void to_json(nlohmann::ordered_json& j, const ArticleForm& form);
void from_json(const nlohmann::ordered_json& j, ArticleForm& form);

} // namespace velquin
