/*
 * Strips the italics marks from a text in one pass, whether or not they are paired.
 */
#include "platform/engine/TextMarks.h"

namespace velquin::platform {

std::string WithoutMarks(std::string_view text, TextMarks marks)
{
    if (marks == TextMarks::Plain)
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        // compare() shortens its range at the text's end, so a trailing "<i" is copied as it is.
        if (text.compare(i, 3, "<i>") == 0) {
            i += 3;
        } else if (text.compare(i, 4, "</i>") == 0) {
            i += 4;
        } else {
            out += text[i];
            ++i;
        }
    }
    return out;
}

} // namespace velquin::platform
