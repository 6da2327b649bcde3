/*
 * Maps a prompt grammar between JSON text and PromptModel, and looks up its text fields by name.
 * Parsing goes from FromJson through the library's get into from_json, which takes the required
 * prompts list first, then the word forms, and hands the result over only once the whole object
 * has been read. Writing takes the reverse path through to_json. TextField works on a filled
 * model, through a constant table of member pointers that holds no state.
 */
#include "game/PromptModel.h"

#include <utility>

#include "game/PromptJsonFields.h"

namespace velquin {

using promptjson::Json;

namespace {

// The text fields a template token may name, by field name.
constexpr std::pair<std::string_view, std::optional<std::string> PromptModel::*> kTextFields[] = {
    { "languageDisplay", &PromptModel::languageDisplay },
    { "languageCode", &PromptModel::languageCode },
    { "QUESTION_BEGIN", &PromptModel::QUESTION_BEGIN },
    { "QUESTION_END", &PromptModel::QUESTION_END },
    { "EXCLAIMATION_BEGIN", &PromptModel::EXCLAIMATION_BEGIN },
    { "EXCLAIMATION_END", &PromptModel::EXCLAIMATION_END },
    { "SENTENCE_END", &PromptModel::SENTENCE_END },
    { "PUNCTUATION_COMMA", &PromptModel::PUNCTUATION_COMMA },
    { "SPEAKING_PREFACE", &PromptModel::SPEAKING_PREFACE },
    { "QUOTATION_BEGIN", &PromptModel::QUOTATION_BEGIN },
    { "QUOTATION_END", &PromptModel::QUOTATION_END },
};

// Reads an optional list of word forms. A key that Field does not find leaves the list absent,
// while an empty array gives a present but empty list. Anything else that is not an array throws.
template <class Form>
void ReadForms(const Json& j, const char* key, std::optional<std::vector<Form>>& out)
{
    const Json* value = promptjson::Field(j, key);
    if (!value) {
        out.reset();
        return;
    }
    if (!value->is_array())
        throw nlohmann::json::type_error::create(302, std::string(key) + " must be an array", nullptr);
    std::vector<Form> forms;
    // A null entry becomes an empty form instead of being dropped, so later forms keep their
    // positions: [a, null, b] still has b at index 2.
    for (const Json& entry : *value)
        forms.push_back(entry.is_null() ? Form {} : entry.get<Form>());
    out = std::move(forms);
}

} // namespace

// Two kinds of missing are kept apart: nullptr means the name is not in the table, while a pointer
// to an empty optional means the field exists but the grammar left it out. List fields such as
// CORRECT_PROMPT_PREFACE are not in the table and give nullptr. The pointer refers into this model
// and must not outlive it.
const std::optional<std::string>* PromptModel::TextField(std::string_view name) const
{
    for (const auto& [fieldName, member] : kTextFields)
        if (fieldName == name)
            return &(this->*member);
    return nullptr;
}

PromptModel PromptModel::FromJson(std::string_view text)
{
    return Json::parse(text).get<PromptModel>();
}

std::string PromptModel::ToJson() const
{
    return Json(*this).dump();
}

void to_json(Json& j, const PromptModel& model)
{
    j = Json::object();
    promptjson::Write(j, "languageDisplay", model.languageDisplay);
    promptjson::Write(j, "languageCode", model.languageCode);
    // Assigned directly, so an empty list is still written as an array; from_json refuses an
    // object without one.
    j["prompts"] = model.prompts;
    promptjson::Write(j, "emotionForms", model.emotionForms);
    promptjson::Write(j, "articleForms", model.articleForms);
    promptjson::Write(j, "EMOTION_CODES", model.EMOTION_CODES);
    promptjson::Write(j, "QUESTION_BEGIN", model.QUESTION_BEGIN);
    promptjson::Write(j, "QUESTION_END", model.QUESTION_END);
    promptjson::Write(j, "EXCLAIMATION_BEGIN", model.EXCLAIMATION_BEGIN);
    promptjson::Write(j, "EXCLAIMATION_END", model.EXCLAIMATION_END);
    promptjson::Write(j, "SENTENCE_END", model.SENTENCE_END);
    promptjson::Write(j, "PUNCTUATION_COMMA", model.PUNCTUATION_COMMA);
    promptjson::Write(j, "CORRECT_PROMPT_PREFACE", model.CORRECT_PROMPT_PREFACE);
    promptjson::Write(j, "INCORRECT_PROMPT_PREFACE", model.INCORRECT_PROMPT_PREFACE);
    promptjson::Write(j, "SPEAKING_PREFACE", model.SPEAKING_PREFACE);
    promptjson::Write(j, "QUOTATION_BEGIN", model.QUOTATION_BEGIN);
    promptjson::Write(j, "QUOTATION_END", model.QUOTATION_END);
}

void from_json(const Json& j, PromptModel& model)
{
    promptjson::RequireObject(j, "a prompt grammar");
    // Everything is read into a local record first, so an exception part way leaves the caller's
    // model untouched.
    PromptModel read;
    promptjson::Read(j, "languageDisplay", read.languageDisplay);
    promptjson::Read(j, "languageCode", read.languageCode);
    const Json* prompts = promptjson::Field(j, "prompts");
    if (!prompts || !prompts->is_array())
        throw nlohmann::json::type_error::create(302, "a prompt grammar needs a \"prompts\" array", nullptr);
    for (const Json& entry : *prompts)
        read.prompts.push_back(entry.get<PromptItem>());
    ReadForms(j, "emotionForms", read.emotionForms);
    ReadForms(j, "articleForms", read.articleForms);
    promptjson::Read(j, "EMOTION_CODES", read.EMOTION_CODES);
    promptjson::Read(j, "QUESTION_BEGIN", read.QUESTION_BEGIN);
    promptjson::Read(j, "QUESTION_END", read.QUESTION_END);
    promptjson::Read(j, "EXCLAIMATION_BEGIN", read.EXCLAIMATION_BEGIN);
    promptjson::Read(j, "EXCLAIMATION_END", read.EXCLAIMATION_END);
    promptjson::Read(j, "SENTENCE_END", read.SENTENCE_END);
    promptjson::Read(j, "PUNCTUATION_COMMA", read.PUNCTUATION_COMMA);
    promptjson::Read(j, "CORRECT_PROMPT_PREFACE", read.CORRECT_PROMPT_PREFACE);
    promptjson::Read(j, "INCORRECT_PROMPT_PREFACE", read.INCORRECT_PROMPT_PREFACE);
    promptjson::Read(j, "SPEAKING_PREFACE", read.SPEAKING_PREFACE);
    promptjson::Read(j, "QUOTATION_BEGIN", read.QUOTATION_BEGIN);
    promptjson::Read(j, "QUOTATION_END", read.QUOTATION_END);
    model = std::move(read);
}

} // namespace velquin
