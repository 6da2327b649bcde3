/*
 * Splits a form body at its separators, decodes each name and value, and checks the decoded bytes
 * for UTF-8. Parse drives the work: each piece that isn't empty goes through Decode, which gives
 * nothing for a bad escape, and then through IsUtf8. The first failure ends the reading and leaves
 * an error with no fields.
 */
#include "FormBody.h"

#include <cstdint>
#include <optional>

namespace corvane {

namespace {

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::optional<std::string> Decode(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%') {
            // Both digits must still be there: in "%4" i is 0 and the size 2, so 0 + 2 >= 2
            // refuses it before text[i + 1] and text[i + 2] are read.
            if (i + 2 >= text.size())
                return std::nullopt;
            const int high = HexDigit(text[i + 1]);
            const int low = HexDigit(text[i + 2]);
            if (high < 0 || low < 0)
                return std::nullopt;
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

bool IsUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t extra = 0;
        std::uint32_t code = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            code = c & 0x07;
        } else {
            return false;
        }
        if (i + extra >= text.size())
            return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and code points beyond U+10FFFF are not UTF-8.
        static constexpr std::uint32_t kMin[] = { 0, 0x80, 0x800, 0x10000 };
        // kMin is indexed by the number of continuation bytes: C0 80 has one and gives code 0,
        // below kMin[1] = 0x80, so this longer spelling of NUL is refused.
        if (code < kMin[extra] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
            return false;
        i += extra + 1;
    }
    return true;
}

FormBody FormBody::Parse(std::string_view body)
{
    FormBody form;
    std::size_t start = 0;
    while (start <= body.size()) {
        std::size_t end = body.find('&', start);
        if (end == std::string_view::npos)
            end = body.size();
        const std::string_view piece = body.substr(start, end - start);
        start = end + 1;
        if (piece.empty())
            continue;
        const std::size_t equals = piece.find('=');
        // Decoding after the split keeps an escaped separator inside its field: "a=1%262" is one
        // field with the value "1&2". Without "=", equals is npos, so the whole piece is the name
        // and the value is empty.
        const auto name = Decode(piece.substr(0, equals));
        const auto value = Decode(equals == std::string_view::npos ? std::string_view() : piece.substr(equals + 1));
        if (!name || !value) {
            form.error = "a form field has a bad % escape";
            break;
        }
        if (name->empty()) {
            form.error = "a form field has no name";
            break;
        }
        if (!IsUtf8(*name) || !IsUtf8(*value)) {
            form.error = "form fields must be UTF-8";
            break;
        }
        form.fields.emplace_back(std::move(*name), std::move(*value));
    }
    // Fields read before the bad one are dropped too, so a caller never sees half a form.
    if (!form.error.empty())
        form.fields.clear();
    return form;
}

} // namespace corvane
