/*
 * Decodes PNG files through SDL_image into RGBA bytes, so that a test can ask for the colour at a
 * point whatever pixel format the file is stored in. PixelAt decodes the file on each call and
 * keeps nothing. PngImage decodes it once, copies the three colour channels into its own vector
 * row by row, and answers later lookups from there.
 */
#include "support/PngPixel.h"

#include <cstdlib>

#include <SDL.h>
#include <SDL_image.h>

namespace velquin::testing {

bool Rgb::Is(platform::Color c) const
{
    // The float channel is scaled to 0..255 and rounded first: 0.5 becomes 128, so 126 to 130
    // pass.
    auto near = [](int v, float f) { return std::abs(v - static_cast<int>(f * 255.0f + 0.5f)) <= 2; };
    return near(r, c.r) && near(g, c.g) && near(b, c.b);
}

Rgb PixelAt(const std::filesystem::path& png, int x, int y)
{
    Rgb out;
    SDL_Surface* loaded = IMG_Load(png.string().c_str());
    if (!loaded)
        return out;
    SDL_Surface* surface = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (surface && x >= 0 && y >= 0 && x < surface->w && y < surface->h) {
        // Rows are stepped by pitch, since SDL may pad a row past w * 4 bytes.
        const auto* p = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch + x * 4;
        out = { p[0], p[1], p[2] };
    }
    SDL_FreeSurface(surface);
    return out;
}

PngImage::PngImage(const std::filesystem::path& png)
{
    SDL_Surface* loaded = IMG_Load(png.string().c_str());
    if (!loaded)
        return;
    SDL_Surface* surface = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!surface)
        return;
    m_width = surface->w;
    m_height = surface->h;
    m_pixels.reserve(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height));
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x) {
            const auto* p = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch + x * 4;
            m_pixels.push_back({ p[0], p[1], p[2] });
        }
    SDL_FreeSurface(surface);
}

Rgb PngImage::At(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return {};
    return m_pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(x)];
}

} // namespace velquin::testing
