/*
 * Converts a list of users to JSON text and back, each record going through the conversions of
 * User.
 */
#include "account/UserList.h"

namespace velquin {

std::string UserList::ToJson() const { return nlohmann::ordered_json(*this).dump(); }

// One unreadable record throws out of the whole read, so a partial list is not returned.
std::optional<UserList> UserList::FromJson(const std::string& text, std::string* error)
{
    try {
        return nlohmann::json::parse(text).get<UserList>();
    } catch (const nlohmann::json::exception& e) {
        if (error)
            *error = e.what();
        return std::nullopt;
    }
}

} // namespace velquin
