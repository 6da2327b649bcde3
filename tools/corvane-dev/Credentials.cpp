/*
 * Wraps libsodium for the two secrets of sign-in, passwords and tokens. The hashing, verifying and
 * token functions each call Init first, so callers need no set-up of their own, and a failed start
 * surfaces as an exception.
 */
#include "Credentials.h"

#include <stdexcept>

#include <sodium.h>

namespace corvane {

namespace {
std::string Hex(const unsigned char* bytes, std::size_t size)
{
    // sodium_bin2hex writes two digits per byte and a closing NUL: 32 bytes need 65 characters,
    // and pop_back then leaves 64.
    std::string hex(size * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), bytes, size);
    hex.pop_back();
    return hex;
}
} // namespace

void Credentials::Init()
{
    // A repeated call returns 1, so just a negative result counts as failure.
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium cannot be initialized");
}

std::string Credentials::HashPassword(const std::string& password)
{
    Init();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("out of memory while hashing a password");
    return out;
}

bool Credentials::VerifyPassword(const std::string& hash, const std::string& password)
{
    Init();
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

std::string Credentials::NewToken()
{
    Init();
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    return Hex(bytes, sizeof bytes);
}

std::string Credentials::TokenHash(const std::string& token)
{
    Init();
    unsigned char digest[crypto_generichash_BYTES];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(token.data()), token.size(),
                       nullptr, 0);
    return Hex(digest, sizeof digest);
}

} // namespace corvane
