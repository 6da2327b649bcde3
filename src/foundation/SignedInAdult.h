// Who is signed in, as the layers below the account screens see it: the adult's access token
// (memory only) and the adult's id. Account fills it at sign-in and start-up and empties it at
// sign-out; reporting reads it, so that each report goes out with the credential of the adult it
// was made for and no other. A report keeps the adult's key (an id, never a credential), and
// TokenFor gives the token only while that same adult is signed in.
//
// When the service refuses the token (it expired), RefuseToken empties it and tells the one
// listener (account, which asks the adult to sign in again) through an owned registration.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/Subscription.h"

namespace velquin {

class SignedInAdult {
public:
    /// Access token of the signed-in adult; empty while nobody is. Never logged or stored here.
    static std::string token;
    /// Server id of the signed-in adult; 0 when the adult's record is not known.
    static std::int32_t adultId;

    /// The key of the adult now signed in: "user:<id>" when the id is known, else a short hash
    /// of the token ("session:<hash>"); empty while nobody is signed in.
    static std::string Key();
    /// The token, when `adultKey` names the adult now signed in; nothing otherwise (and for an
    /// empty key, which is a report made while nobody was signed in).
    static std::optional<std::string> TokenFor(std::string_view adultKey);
    /// Sets the adult and the token (sign-in, start-up).
    static void SignIn(std::string newToken, std::int32_t id);
    /// Empties both (sign-out).
    static void SignOut();

    /// The service refused the token of `adultKey`: when that adult is the one signed in, the
    /// token is emptied (so no more reports go out with it) and the listener is told, once per
    /// token.
    static void RefuseToken(std::string_view adultKey);

    /// Registers what RefuseToken calls (the last registration wins) until the subscription goes.
    static platform::Subscription OnTokenRefused(std::function<void()> refused);
};

} // namespace velquin
