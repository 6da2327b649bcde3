// Whether a text carries the italics marks "<i>" and "</i>" or is shown exactly as it is. Text
// from outside (what the adult types, names and texts from the service) is plain, so that a
// "<i>" in it stays four characters on screen and in the reader's tree; only a text the app
// writes itself opts in to the marks.
//
// Not a markup language: the two marks are all there is, and they have no escape.
#pragma once

#include <string>
#include <string_view>

namespace velquin::platform {

enum class TextMarks { Plain,     ///< every character is drawn, "<" included
                       Italics }; ///< "<i>" and "</i>" switch italics on and off

/// `text` as it reads: without the marks when it carries them, else unchanged.
std::string WithoutMarks(std::string_view text, TextMarks marks);

} // namespace velquin::platform
