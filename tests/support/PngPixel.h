// Reads single pixels back from a PNG the app or the renderer saved, for tests that check what
// was drawn at a point or in a region. Not a picture comparison.
#pragma once

#include <filesystem>
#include <vector>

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

/// A whole PNG read once, for tests that look at many pixels of a region.
class PngImage {
public:
    /// Empty (0 x 0) when the file cannot be read.
    explicit PngImage(const std::filesystem::path& png);
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    /// The pixel at (x, y), origin at the top left; all -1 outside the picture.
    Rgb At(int x, int y) const;

private:
    int m_width { 0 };
    int m_height { 0 };
    std::vector<Rgb> m_pixels;
};

} // namespace velquin::testing
