/*
 * Holds the signed-in adult's token and id in process-wide statics and hands the token out only
 * against a matching key. Key() derives that key from the current state, and TokenFor and
 * RefuseToken both compare against it, so a key kept from an earlier adult stops matching once
 * someone else signs in. A registration slot carries a refusal to its listener.
 */
#include "foundation/SignedInAdult.h"

#include <sodium.h>
#include <utility>

#include "platform/engine/RegistrationSlot.h"
#include "platform/engine/StaticReset.h"

namespace velquin {

std::string SignedInAdult::token;
std::int32_t SignedInAdult::adultId { 0 };

namespace {
platform::RegistrationSlot<void()> s_refused;

platform::StaticReset s_reset([] {
    SignedInAdult::token.clear();
    SignedInAdult::adultId = 0;
    s_refused.Reset();
});

std::string TokenHash(const std::string& text)
{
    static const bool s_ready = sodium_init() >= 0;
    (void)s_ready;
    unsigned char digest[8];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                       nullptr, 0);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    // Two digits per byte, high half first: 0x3F gives "3f", so eight bytes make 16 characters.
    for (const unsigned char byte : digest) {
        out += kHex[byte >> 4];
        out += kHex[byte & 0x0F];
    }
    return out;
}
} // namespace

std::string SignedInAdult::Key()
{
    if (token.empty())
        return {};
    if (adultId != 0)
        return "user:" + std::to_string(adultId);
    return "session:" + TokenHash(token);
}

std::optional<std::string> SignedInAdult::TokenFor(std::string_view adultKey)
{
    if (adultKey.empty() || token.empty() || adultKey != Key())
        return std::nullopt;
    return token;
}

void SignedInAdult::SignIn(std::string newToken, std::int32_t id)
{
    token = std::move(newToken);
    adultId = id;
}

void SignedInAdult::SignOut()
{
    token.clear();
    adultId = 0;
}

void SignedInAdult::RefuseToken(std::string_view adultKey)
{
    if (adultKey.empty() || token.empty() || adultKey != Key())
        return;
    // Emptied before the listener runs, so a second refusal of the same key stops at the check
    // above.
    token.clear();
    if (const auto refused = s_refused.Get())
        refused();
}

platform::Subscription SignedInAdult::OnTokenRefused(std::function<void()> refused)
{
    return s_refused.Register(std::move(refused));
}

} // namespace velquin
