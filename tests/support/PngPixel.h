// Reads single pixels back from a PNG the app or the renderer saved, for tests that check what
// was drawn at a point. Not a picture comparison.
#pragma once

#include <filesystem>

#include "platform/engine/Types.h"

namespace velquin::testing {

struct Rgb {
    int r { -1 }, g { -1 }, b { -1 };
    bool operator==(const Rgb&) const = default;
    /// Within 2 of each channel of `c`: what a PNG of that colour holds after rounding.
    bool Is(platform::Color c) const;
};

/// The pixel at (x, y) of the PNG, origin at the top left; all -1 when the file or the point is missing.
Rgb PixelAt(const std::filesystem::path& png, int x, int y);

} // namespace velquin::testing
