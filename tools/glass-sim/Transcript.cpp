/*
 * Prints escaped, time-stamped lines to standard output; the public calls differ only in their
 * tag, and the time counts from the object's construction.
 */
#include "Transcript.h"

#include <cstdio>

namespace velquin::glasssim {

Transcript::Transcript() : m_start(std::chrono::steady_clock::now()) { }

double Transcript::Elapsed() const
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
}

std::string Transcript::Escape(std::string_view bytes)
{
    static const char* const kHex = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        // Plain char may be signed, which would make high bytes negative and spoil the comparison
        // and the table index. Byte 0xE9 splits into 14 and 9 and prints as \xE9.
        const auto code = static_cast<unsigned char>(c);
        if (c == '\\') {
            out += "\\\\";
        } else if (code < 0x20 || code > 0x7E) {
            out += "\\x";
            out += kHex[code >> 4];
            out += kHex[code & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

void Transcript::Sent(std::string_view line) { Print("->", Escape(line)); }
void Transcript::Received(std::string_view line) { Print("<-", Escape(line)); }
void Transcript::Note(std::string_view text) { Print("##", Escape(text)); }

void Transcript::Print(std::string_view tag, std::string_view text)
{
    // The precision carries the length because a string_view need not end in a zero byte.
    std::printf("%9.3f %.*s %.*s\n", Elapsed(), static_cast<int>(tag.size()), tag.data(),
                static_cast<int>(text.size()), text.data());
    std::fflush(stdout);
}

} // namespace velquin::glasssim
