/*
 * Maps one grammar template to and from JSON through the promptjson helpers. Absent optional
 * fields are left out on writing, while difficulty and id are written every time as plain
 * integers, so MASTER is stored as 2.
 */
#include "game/PromptItem.h"

#include "game/PromptJsonFields.h"

namespace velquin {

using promptjson::Json;

void to_json(Json& j, const PromptItem& item)
{
    j = Json::object();
    promptjson::Write(j, "template", item.template_);
    promptjson::Write(j, "sample", item.sample);
    promptjson::Write(j, "classType", item.classType);
    promptjson::Write(j, "emotions", item.emotions);
    j["difficultyCode"] = static_cast<std::int32_t>(item.difficultyCode);
    j["id"] = item.id;
}

void from_json(const Json& j, PromptItem& item)
{
    promptjson::RequireObject(j, "a prompt");
    // Filled separately and moved over at the end: a field that throws leaves the caller's item
    // untouched, and missing keys give the defaults, not the item's earlier values.
    PromptItem read;
    promptjson::Read(j, "template", read.template_);
    promptjson::Read(j, "sample", read.sample);
    promptjson::Read(j, "classType", read.classType);
    promptjson::Read(j, "emotions", read.emotions);
    if (const Json* difficulty = promptjson::Field(j, "difficultyCode"))
        read.difficultyCode = static_cast<DifficultyMode>(difficulty->get<std::int32_t>());
    if (const Json* id = promptjson::Field(j, "id"))
        read.id = id->get<std::int32_t>();
    item = std::move(read);
}

} // namespace velquin
