// How wide a text is drawn, and what follows from it for the widgets: the lines a multi-line
// field wraps into, where its caret sits, and a one-line label cut with an ellipsis. The host
// registers its fonts' measure (MeasureTextWith) and holds the subscription; without one (a test with no renderer) a width
// is estimated from the characters, so layouts stay stable and plausible.
//
// Not a text renderer: widths and byte ranges only, in canvas pixels.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Subscription.h"
#include "platform/engine/TextMarks.h"

namespace velquin::platform {

/// Width in canvas pixels of `text` drawn at `fontSize` canvas pixels.
using TextWidthFunction = std::function<float(std::string_view text, float fontSize, bool bold)>;

/// Registers the host's measure in place of the estimate (and of an earlier measure) until the
/// subscription goes.
[[nodiscard]] Subscription MeasureTextWith(TextWidthFunction measure);
/// The width of `text` by the registered measure, or the estimate.
float TextWidth(std::string_view text, float fontSize, bool bold = false);

/// The room a text takes, in canvas pixels.
struct TextExtent {
    float width { 0 };
    float height { 0 };
};
/// The extent of `text` at `fontSize` wrapped at `width` canvas pixels (0: one line per "\n"),
/// its italics marks read as marks when `marks` says it has them.
using TextExtentFunction =
    std::function<TextExtent(std::string_view text, float fontSize, bool bold, float width, TextMarks marks)>;

/// Registers the host's measure of wrapped text in place of the estimate until the subscription
/// goes.
[[nodiscard]] Subscription MeasureTextExtentWith(TextExtentFunction measure);
/// The extent of `text` by the registered measure, or estimated from its wrapped lines (a line
/// of DejaVu Sans is 1.17 times its size high); an empty text takes no room.
TextExtent MeasureText(std::string_view text, float fontSize, bool bold, float width,
                       TextMarks marks = TextMarks::Plain);

/// One line of a wrapped text: bytes [begin, end) of it. A line that a "\n" ends stops before
/// the "\n"; a line that wraps keeps its last spaces, so every byte belongs to one line.
struct TextLine {
    std::size_t begin { 0 };
    std::size_t end { 0 };
};

/// The lines of `text` wrapped at `width` (between words; a word wider than the line is broken
/// between characters). An empty text is one empty line.
std::vector<TextLine> WrapLines(std::string_view text, float fontSize, float width);

/// The line that holds the caret at byte `caret` (at a soft break, the later line).
std::size_t LineOfCaret(const std::vector<TextLine>& lines, std::size_t caret);

/// The byte of line `line` nearest to `x` pixels from the line's start.
std::size_t CaretAtX(std::string_view text, const TextLine& line, float x, float fontSize);

/// `text` when it fits in `width`, else its longest start that fits with "…" after it.
std::string FitWithEllipsis(const std::string& text, float fontSize, bool bold, float width);

/// The byte after the UTF-8 character that starts at `at` (the text's size at its end).
std::size_t NextCharacter(std::string_view text, std::size_t at);
/// The byte where the UTF-8 character before `at` starts (0 at the start).
std::size_t PreviousCharacter(std::string_view text, std::size_t at);

} // namespace velquin::platform
