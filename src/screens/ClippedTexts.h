// Finds the texts of the shown screen that do not fit, from the tree and the text measure (no
// pixels): a text taller than its label's box, or wider on one line; a text past the panel or
// button it sits on, or past the screen (below it only when the screen scrolls); and two texts
// that overlap. A text under a later full-screen panel is not seen and not checked. The
// screenshot tests and the UI scripts' expect-unclipped ask it.
#pragma once

#include <string>
#include <vector>

namespace velquin::kit {

/// Each text that does not fit, as "path: what".
std::vector<std::string> ClippedTexts();

} // namespace velquin::kit
