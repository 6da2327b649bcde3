/*
 * Maps the two word-form records to and from JSON objects with the single key "items"; the
 * PromptModel mapping reaches these functions through the JSON library when it converts its form
 * lists.
 */
#include "game/PromptWordForms.h"

#include "game/PromptJsonFields.h"

namespace velquin {

using promptjson::Json;

void to_json(Json& j, const EmotionForm& form)
{
    j = Json::object();
    promptjson::Write(j, "items", form.items);
}

void from_json(const Json& j, EmotionForm& form)
{
    promptjson::Read(promptjson::RequireObject(j, "an emotion form"), "items", form.items);
}

void to_json(Json& j, const ArticleForm& form)
{
    j = Json::object();
    promptjson::Write(j, "items", form.items);
}

void from_json(const Json& j, ArticleForm& form)
{
    promptjson::Read(promptjson::RequireObject(j, "an article form"), "items", form.items);
}

} // namespace velquin
