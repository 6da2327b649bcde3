/*
 * Measures text through the host's registered functions, or through a per-character estimate when
 * there are none, and builds line wrapping, caret placement and ellipsis cutting on those widths.
 * Positions are byte offsets, and NextCharacter and PreviousCharacter keep them on UTF-8 character
 * boundaries. WrapLines yields the byte ranges that LineOfCaret and CaretAtX work on, so these
 * must be given lines of the same text at the same font size.
 */
#include "platform/engine/TextMeasure.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/engine/RegistrationSlot.h"
#include "platform/engine/StaticReset.h"

namespace velquin::platform {

namespace {
RegistrationSlot<float(std::string_view text, float fontSize, bool bold)>& Measure()
{
    static RegistrationSlot<float(std::string_view text, float fontSize, bool bold)> s_measure;
    return s_measure;
}
RegistrationSlot<TextExtent(std::string_view text, float fontSize, bool bold, float width, TextMarks marks)>& ExtentMeasure()
{
    static RegistrationSlot<TextExtent(std::string_view text, float fontSize, bool bold, float width, TextMarks marks)> s_measure;
    return s_measure;
}
// Empties both slots, so that a test starts from the estimate again.
StaticReset s_reset([] {
    Measure().Reset();
    ExtentMeasure().Reset();
});

bool IsWide(std::uint32_t cp) { return (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xAC00 && cp <= 0xD7AF) || (cp >= 0xFF00 && cp <= 0xFFEF); }

std::uint32_t CodePointAt(std::string_view text, std::size_t at)
{
    const auto c = static_cast<unsigned char>(text[at]);
    const std::size_t end = NextCharacter(text, at);
    if (c < 0x80 || end - at < 2)
        return c;
    // The mask keeps the lead byte's payload bits. For C3 A9 the length is 2, the mask 0x1F and
    // the payload 3; adding the low six bits of A9 gives 0xE9.
    std::uint32_t cp = c & (0xFF >> (end - at + 1));
    for (std::size_t i = at + 1; i < end; ++i)
        cp = (cp << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
    return cp;
}

// Roughly DejaVu Sans: a wide character is a square, a narrow one ("i", "l") a quarter of it.
float Estimate(std::string_view text, float fontSize)
{
    float width = 0;
    for (std::size_t i = 0; i < text.size(); i = NextCharacter(text, i)) {
        const std::uint32_t cp = CodePointAt(text, i);
        if (IsWide(cp))
            width += fontSize;
        else if (cp == 'i' || cp == 'l' || cp == 'j' || cp == '.' || cp == ',' || cp == '\'' || cp == '|')
            width += 0.28f * fontSize;
        else if (cp == 'W' || cp == 'M' || cp == 'm' || cp == 'w')
            width += 0.9f * fontSize;
        else
            width += 0.6f * fontSize;
    }
    return width;
}

bool IsSpace(char c) { return c == ' ' || c == '\t'; }
} // namespace

Subscription MeasureTextWith(TextWidthFunction measure) { return Measure().Register(std::move(measure)); }

float TextWidth(std::string_view text, float fontSize, bool bold)
{
    if (text.empty())
        return 0;
    return Measure() ? Measure().Get()(text, fontSize, bold) : Estimate(text, fontSize);
}

Subscription MeasureTextExtentWith(TextExtentFunction measure) { return ExtentMeasure().Register(std::move(measure)); }

TextExtent MeasureText(std::string_view markedText, float fontSize, bool bold, float width, TextMarks marks)
{
    if (markedText.empty())
        return {};
    if (ExtentMeasure())
        return ExtentMeasure().Get()(markedText, fontSize, bold, width, marks);
    // The marks go before measuring, or the estimate would count them as drawn characters.
    const std::string read = WithoutMarks(markedText, marks);
    const std::string_view text = read;
    // Without a width the limit is so large that in practice only "\n" ends a line.
    const auto lines = WrapLines(text, fontSize, width > 0 ? width : 1e9f);
    TextExtent extent { 0, 1.17f * fontSize * static_cast<float>(lines.size()) };
    for (const TextLine& line : lines) {
        std::string_view shown = text.substr(line.begin, line.end - line.begin);
        // WrapLines leaves the spaces of a soft break on the line; they must not widen the extent.
        while (!shown.empty() && IsSpace(shown.back()))
            shown.remove_suffix(1);
        extent.width = std::max(extent.width, TextWidth(shown, fontSize, bold));
    }
    return extent;
}

std::size_t NextCharacter(std::string_view text, std::size_t at)
{
    if (at >= text.size())
        return text.size();
    // Moves on by at least one byte even from a stray continuation byte, so loops that step with
    // it always end.
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
        ++at;
    return at;
}

std::size_t PreviousCharacter(std::string_view text, std::size_t at)
{
    if (at == 0)
        return 0;
    // An offset past the end counts as the end, which gives the start of the last character.
    at = std::min(at, text.size()) - 1;
    while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
        --at;
    return at;
}

std::vector<TextLine> WrapLines(std::string_view text, float fontSize, float width)
{
    std::vector<TextLine> lines;
    std::size_t begin = 0;
    while (true) {
        // With no "\n" left, find() returns npos and the minimum turns it into the text's size.
        const std::size_t hard = std::min(text.find('\n', begin), text.size());
        // Fill the line word by word up to the hard break.
        std::size_t end = begin;
        while (end < hard) {
            // A word is measured together with the spaces before it, so a line is accepted only if
            // its inner spaces fit too.
            std::size_t wordEnd = end;
            while (wordEnd < hard && IsSpace(text[wordEnd]))
                ++wordEnd;
            while (wordEnd < hard && !IsSpace(text[wordEnd]))
                wordEnd = NextCharacter(text, wordEnd);
            if (TextWidth(text.substr(begin, wordEnd - begin), fontSize) <= width || wordEnd == end) {
                end = wordEnd;
                continue;
            }
            if (end == begin) {
                // A word wider than the line: as many characters as fit, at least one.
                end = NextCharacter(text, begin);
                while (end < wordEnd && TextWidth(text.substr(begin, NextCharacter(text, end) - begin), fontSize) <= width)
                    end = NextCharacter(text, end);
            }
            break;
        }
        // Spaces after the last word stay on this line.
        while (end < hard && IsSpace(text[end]))
            ++end;
        lines.push_back({ begin, end });
        // After a soft break the next line begins exactly where this one ends, while a "\n" leaves
        // a gap of one byte. LineOfCaret tells the two apart by this.
        if (end < hard) {
            begin = end;
            continue;
        }
        // A "\n" as the last byte does not stop here: "a\n" gives the lines [0, 1) and [2, 2), so
        // the caret has an empty line to stand on.
        if (hard >= text.size())
            break;
        begin = hard + 1;
    }
    return lines;
}

std::size_t LineOfCaret(const std::vector<TextLine>& lines, std::size_t caret)
{
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // For lines [0, 6) and [6, 11) caret 6 is on the second; for [0, 5) and [6, 11), split by
        // a "\n", caret 5 stays on the first.
        const bool soft = i + 1 < lines.size() && lines[i + 1].begin == lines[i].end;
        if (caret < lines[i].end || (caret == lines[i].end && !soft))
            return i;
    }
    return lines.empty() ? 0 : lines.size() - 1;
}

std::size_t CaretAtX(std::string_view text, const TextLine& line, float x, float fontSize)
{
    // The line's start, at x 0, is the first candidate, so an empty line returns its own start. On
    // a tie the earlier byte stays.
    std::size_t best = line.begin;
    float bestDistance = std::fabs(x);
    for (std::size_t at = line.begin; at < line.end;) {
        at = NextCharacter(text, at);
        const float distance = std::fabs(TextWidth(text.substr(line.begin, at - line.begin), fontSize) - x);
        if (distance < bestDistance) {
            best = at;
            bestDistance = distance;
        }
    }
    return best;
}

std::string FitWithEllipsis(const std::string& text, float fontSize, bool bold, float width)
{
    if (TextWidth(text, fontSize, bold) <= width)
        return text;
    static constexpr const char* kEllipsis = "\xE2\x80\xA6"; // U+2026
    // The whole text is known not to fit, so the search begins one character shorter. Each try
    // measures the start and the ellipsis together; at 0 the ellipsis alone is returned, however
    // narrow the width.
    std::size_t end = PreviousCharacter(text, text.size());
    while (end > 0 && TextWidth(text.substr(0, end) + kEllipsis, fontSize, bold) > width)
        end = PreviousCharacter(text, end);
    std::string cut = text.substr(0, end);
    while (!cut.empty() && IsSpace(cut.back()))
        cut.pop_back();
    return cut + kEllipsis;
}

} // namespace velquin::platform
