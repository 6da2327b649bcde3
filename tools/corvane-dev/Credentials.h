// Passwords and sign-in tokens of the development service, through libsodium: passwords as
// Argon2id strings (crypto_pwhash_str, interactive limits, so seeding and tests stay quick),
// tokens as 32 random bytes in hexadecimal, kept in the database only as their BLAKE2b hash.
#pragma once

#include <string>

namespace corvane {

class Credentials {
public:
    /// Initializes libsodium once; throws std::runtime_error when it cannot.
    static void Init();
    /// The Argon2id string of `password`; throws std::runtime_error when hashing fails.
    static std::string HashPassword(const std::string& password);
    /// True when `password` matches `hash` (a crypto_pwhash_str string).
    static bool VerifyPassword(const std::string& hash, const std::string& password);
    /// A fresh random token: 64 hexadecimal digits.
    static std::string NewToken();
    /// The hash under which `token` is stored and looked up.
    static std::string TokenHash(const std::string& token);
};

} // namespace corvane
