// The host's renderer, headless at 1080x1920, for tests that check single pixels of what it
// draws:
//
//   testing::HeadlessCanvas canvas;
//   if (!canvas.Open()) GTEST_SKIP() << canvas.Error();
//   ASSERT_TRUE(canvas.Draw(t.engine()));
//   EXPECT_EQ(canvas.At(100, 960), 0xFFFF0000u);
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "host/Renderer.h"

namespace velquin::platform {
class Engine;
}

namespace velquin::testing {

class HeadlessCanvas {
public:
    /// Opens the renderer with the sprites of `images` (the app's own images when empty).
    bool Open(const std::filesystem::path& images = {});
    const std::string& Error() const { return m_renderer.Error(); }
    /// Draws the shown screen (only what changed since the last Draw, unless `whole`), presents
    /// it, and keeps its pixels for `At`.
    bool Draw(const platform::Engine& engine, bool whole = false);
    /// Canvas pixels the last Draw drew again.
    std::int64_t LastDrawnArea() const { return m_renderer.LastDrawnArea(); }
    /// The last drawing's pixels, row by row.
    const std::vector<std::uint32_t>& Pixels() const { return m_pixels; }
    /// The last drawing's width in pixels.
    int Width() const { return m_width; }
    /// The pixel at `x`, `y` of the last drawing, as ARGB.
    std::uint32_t At(int x, int y) const { return m_pixels[static_cast<std::size_t>(y * m_width + x)]; }

private:
    host::Renderer m_renderer;
    std::vector<std::uint32_t> m_pixels;
    int m_width { 0 }, m_height { 0 };
};

} // namespace velquin::testing
