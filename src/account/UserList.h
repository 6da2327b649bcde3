// The users an adult supervises, and its JSON form: an object whose one key "users" holds an
// array of user records. A missing or null "users" reads as an empty list.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "account/User.h"

namespace velquin {

struct UserList {
    std::vector<User> users;

    bool operator==(const UserList&) const = default;

    /// {"users":[...]}, keys of each record in field order.
    std::string ToJson() const;
    /// The list in `text`, or nothing (with the reason in `error`) when it is not one.
    static std::optional<UserList> FromJson(const std::string& text, std::string* error = nullptr);
};

template <class Json>
void to_json(Json& json, const UserList& list)
{
    json = Json::object();
    json["users"] = list.users;
}

template <class Json>
void from_json(const Json& json, UserList& list)
{
    if (!json.is_object())
        throw nlohmann::json::type_error::create(302, "a user list must be a JSON object", &json);
    UserList read;
    json_fields::Read(json, "users", read.users);
    list = std::move(read);
}

} // namespace velquin
