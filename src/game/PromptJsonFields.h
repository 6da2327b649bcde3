// How the prompt grammar's records read and write their JSON fields: a key that is absent or
// null reads as absent, a value of the wrong kind is an error (the file does not parse), a null
// entry of a list of words reads as the empty word. Absent values are left out on writing.
// Shared by the record files only; not a general JSON helper.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace velquin::promptjson {

using Json = nlohmann::ordered_json;

/// The object `j`, or a type error naming `record`.
inline const Json& RequireObject(const Json& j, const char* record)
{
    if (!j.is_object())
        throw nlohmann::json::type_error::create(302, std::string(record) + " must be a JSON object, not " + j.type_name(), nullptr);
    return j;
}

inline const Json* Field(const Json& j, const char* key)
{
    auto it = j.find(key);
    if (it == j.end() || it->is_null())
        return nullptr;
    return &*it;
}

inline void Read(const Json& j, const char* key, std::optional<std::string>& out)
{
    const Json* value = Field(j, key);
    out = value ? std::optional<std::string>(value->get<std::string>()) : std::nullopt;
}

inline std::vector<std::string> WordList(const Json& list)
{
    if (!list.is_array())
        throw nlohmann::json::type_error::create(302, std::string("a list of words must be an array, not ") + list.type_name(), nullptr);
    std::vector<std::string> words;
    words.reserve(list.size());
    for (const Json& entry : list)
        words.push_back(entry.is_null() ? std::string() : entry.get<std::string>());
    return words;
}

inline void Read(const Json& j, const char* key, std::optional<std::vector<std::string>>& out)
{
    const Json* value = Field(j, key);
    out = value ? std::optional<std::vector<std::string>>(WordList(*value)) : std::nullopt;
}

template <class T>
void Write(Json& j, const char* key, const std::optional<T>& value)
{
    if (value)
        j[key] = *value;
}

} // namespace velquin::promptjson
