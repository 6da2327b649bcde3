// The sign-in answer of the Corvane service: the signed-in adult and the access token, keys
// "user" and "token". An answer without a non-empty token is not a sign-in.
#pragma once

#include <optional>
#include <string>

#include "account/User.h"

namespace velquin {

struct AuthenticationResponseModel {
    User user;
    std::string token;

    /// The answer in `text`, or nothing (with the reason in `error`) when it is not an object
    /// with a user record and a non-empty token. The reason never holds the token.
    static std::optional<AuthenticationResponseModel> FromJson(const std::string& text, std::string* error = nullptr);
};

} // namespace velquin
