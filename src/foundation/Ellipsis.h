// Cutting a text that does not fit: the renderer does not clip a line that may not wrap, so a
// builder cuts a long name to a number of characters, ending in an ellipsis.
#pragma once

#include <string>

namespace velquin {

/// `text` cut to at most `maxCharacters` UTF-8 characters, the last one "…", when it is longer.
inline std::string Ellipsized(const std::string& text, int maxCharacters)
{
    int chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            continue;
        if (++chars == maxCharacters) {
            std::size_t end = i + 1;
            while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
                ++end;
            return end < text.size() ? text.substr(0, i) + "\xE2\x80\xA6" : text;
        }
    }
    return text;
}

} // namespace velquin
