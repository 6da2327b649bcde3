/*
 * Turns the text of a sign-in answer into a model or a reason for refusing it, checking the syntax
 * first, then the kinds of the values, then the token.
 */
#include "account/AuthenticationResponseModel.h"

namespace velquin {

std::optional<AuthenticationResponseModel> AuthenticationResponseModel::FromJson(const std::string& text,
                                                                                 std::string* error)
{
    // Callers may pass a null error when they do not need the reason.
    auto fail = [error](std::string why) -> std::optional<AuthenticationResponseModel> {
        if (error)
            *error = std::move(why);
        return std::nullopt;
    };
    // Parse errors quote the text around the fault, which may be the token: report only where.
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded())
        return fail("the answer is not JSON");
    if (!json.is_object())
        return fail("the answer is not a JSON object");
    AuthenticationResponseModel model;
    // The exception's own text is dropped, and the fixed reason names the keys without quoting a
    // value.
    try {
        json_fields::Read(json, "user", model.user);
        json_fields::Read(json, "token", model.token);
    } catch (const nlohmann::json::exception&) {
        return fail("\"user\" or \"token\" has the wrong kind of value");
    }
    if (model.token.empty())
        return fail("the answer has no token");
    return model;
}

} // namespace velquin
