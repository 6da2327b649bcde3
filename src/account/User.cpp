/*
 * Turns a user record into JSON text and back, through the conversion templates declared beside
 * the type.
 */
#include "account/User.h"

namespace velquin {

// ordered_json keeps the order in which to_json adds the keys; plain json would sort them by name.
std::string User::ToJson() const { return nlohmann::ordered_json(*this).dump(); }

std::optional<User> User::FromJson(const std::string& text, std::string* error)
{
    try {
        return nlohmann::json::parse(text).get<User>();
    } catch (const nlohmann::json::exception& e) {
        if (error)
            *error = e.what();
        return std::nullopt;
    }
}

} // namespace velquin
