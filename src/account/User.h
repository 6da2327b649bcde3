// A Corvane user record, adult or child, and its JSON form: the keys are the field names, in
// field order. The system reads `id` and `displayName`; every field is carried and stored whole.
//
// Reading is lenient where the service may be: a missing key or a null keeps the field's
// default. A value of the wrong kind (a text for `id`, a number for `displayName`) makes the
// record unreadable.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace velquin {

struct User {
    int id { 0 };
    std::string firstName {};
    std::string lastName {};
    std::string displayName {};
    std::string username {};
    std::string email {};
    std::string profileImageURL {};
    std::string accountType {};
    std::string userClass {};
    std::string organizationId {};
    std::string schoolId {};
    std::string createdAt {};
    std::vector<int> children {};
    std::vector<std::string> roles {};

    bool operator==(const User&) const = default;

    /// The record as JSON text, keys in field order.
    std::string ToJson() const;
    /// The record in `text`, or nothing (with the reason in `error`) when it is not one.
    static std::optional<User> FromJson(const std::string& text, std::string* error = nullptr);
};

namespace json_fields {
/// Reads `key` into `field` unless it is missing or null; throws on a value of the wrong kind.
template <class Json, class T>
void Read(const Json& json, const char* key, T& field)
{
    if (auto it = json.find(key); it != json.end() && !it->is_null())
        it->get_to(field);
}
} // namespace json_fields

template <class Json>
void to_json(Json& json, const User& u)
{
    json = Json::object();
    json["id"] = u.id;
    json["firstName"] = u.firstName;
    json["lastName"] = u.lastName;
    json["displayName"] = u.displayName;
    json["username"] = u.username;
    json["email"] = u.email;
    json["profileImageURL"] = u.profileImageURL;
    json["accountType"] = u.accountType;
    json["userClass"] = u.userClass;
    json["organizationId"] = u.organizationId;
    json["schoolId"] = u.schoolId;
    json["createdAt"] = u.createdAt;
    json["children"] = u.children;
    json["roles"] = u.roles;
}

/// Throws nlohmann::json::exception for a record that is not an object or a field of the wrong kind.
template <class Json>
void from_json(const Json& json, User& u)
{
    if (!json.is_object())
        throw nlohmann::json::type_error::create(302, "a user record must be a JSON object", &json);
    User read;
    json_fields::Read(json, "id", read.id);
    json_fields::Read(json, "firstName", read.firstName);
    json_fields::Read(json, "lastName", read.lastName);
    json_fields::Read(json, "displayName", read.displayName);
    json_fields::Read(json, "username", read.username);
    json_fields::Read(json, "email", read.email);
    json_fields::Read(json, "profileImageURL", read.profileImageURL);
    json_fields::Read(json, "accountType", read.accountType);
    json_fields::Read(json, "userClass", read.userClass);
    json_fields::Read(json, "organizationId", read.organizationId);
    json_fields::Read(json, "schoolId", read.schoolId);
    json_fields::Read(json, "createdAt", read.createdAt);
    json_fields::Read(json, "children", read.children);
    json_fields::Read(json, "roles", read.roles);
    u = std::move(read);
}

} // namespace velquin
