/*
 * Draws pictures, fills and clips on one of two back ends, and m_canvas tells the methods which
 * one is in use. OpenRenderer() hands the drawing to an SDL renderer, with pictures as textures;
 * OpenCanvas() draws with pixman into a memory image that an SDL software renderer shares, and
 * Present() copies it to the window. On the canvas both libraries write the same pixels, so
 * pixman's drawing there is preceded by Settle(), which carries out what SDL has queued. A picture
 * belongs to the back end it was made for.
 */
#include "host/Compositor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace velquin::host {

namespace {

/// A colour as pixman takes it: 16 bits a channel, premultiplied by its alpha.
pixman_color_t Premultiplied(Uint8 r, Uint8 g, Uint8 b, Uint8 a)
{
    // 255 times 257 is 65535, so 8 bits spread over the full 16. White at alpha 128 gives 255 *
    // 128 / 255 * 257 = 32896, the same as the alpha, so no channel exceeds it.
    const auto channel = [a](Uint8 v) {
        return static_cast<std::uint16_t>(std::lround(static_cast<double>(v) * a / 255.0 * 257.0));
    };
    return { channel(r), channel(g), channel(b), static_cast<std::uint16_t>(a * 257) };
}

/// A solid image of one colour, premultiplied; unreferenced by the caller.
pixman_image_t* Solid(Uint8 r, Uint8 g, Uint8 b, Uint8 a)
{
    const pixman_color_t color = Premultiplied(r, g, b, a);
    return pixman_image_create_solid_fill(&color);
}

// The tolerance takes up float error in computed positions: 12.0004 is whole, 12.01 is not.
bool Whole(float v) { return std::fabs(v - std::round(v)) < 0.001f; }

// True when every pixel of `argb` (ARGB8888) that is not clear is white.
bool OnlyWhite(SDL_Surface* argb)
{
    SDL_LockSurface(argb);
    bool white = true;
    for (int y = 0; y < argb->h && white; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const Uint8*>(argb->pixels) + y * argb->pitch);
        for (int x = 0; x < argb->w && white; ++x)
            white = (row[x] >> 24) == 0 || (row[x] & 0xFFFFFFu) == 0xFFFFFFu;
    }
    SDL_UnlockSurface(argb);
    return white;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Picture

Picture::~Picture() { Release(); }

// The assignment releases what this object holds before it takes over, so the members need null
// defaults in the class.
Picture::Picture(Picture&& other) noexcept { *this = std::move(other); }

// Empties the source, so that each texture and image has one owner and is freed once. The check
// for self-assignment keeps Release() from freeing what is about to be taken.
Picture& Picture::operator=(Picture&& other) noexcept
{
    if (this != &other) {
        Release();
        m_texture = std::exchange(other.m_texture, nullptr);
        m_image = std::exchange(other.m_image, nullptr);
        m_tinted = std::exchange(other.m_tinted, nullptr);
        m_width = std::exchange(other.m_width, 0);
        m_height = std::exchange(other.m_height, 0);
        m_mask = std::exchange(other.m_mask, false);
        m_tint = other.m_tint;
    }
    return *this;
}

// Destroying a renderer destroys its textures as well, so a picture with a texture must be
// released while its renderer still exists. pixman images are reference-counted and do not depend
// on the renderer. Width, height and the mask flag stay as they were.
void Picture::Release()
{
    if (m_texture)
        SDL_DestroyTexture(m_texture);
    if (m_image)
        pixman_image_unref(m_image);
    if (m_tinted)
        pixman_image_unref(m_tinted);
    m_texture = nullptr;
    m_image = nullptr;
    m_tinted = nullptr;
}

// A texture is estimated at 4 bytes a pixel, 100x50 as 20000; a canvas picture counts its real
// rows, padding included, plus its tinted copy if one was made.
std::size_t Picture::Bytes() const
{
    const auto bytes = [](pixman_image_t* image) {
        return image ? static_cast<std::size_t>(pixman_image_get_stride(image)) *
                           static_cast<std::size_t>(pixman_image_get_height(image))
                     : 0;
    };
    if (m_texture)
        return static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height) * 4;
    return bytes(m_image) + bytes(m_tinted);
}

// ---------------------------------------------------------------------------------------------
// Opening

Compositor::~Compositor()
{
    // With a canvas, FreeCanvas() destroys the renderer and clears the pointer, so the step after
    // it is for a renderer given to OpenRenderer(), which the compositor owns from then on.
    FreeCanvas();
    if (m_renderer)
        SDL_DestroyRenderer(m_renderer);
}

bool Compositor::OpenRenderer(SDL_Renderer* renderer)
{
    m_renderer = renderer;
    ++m_generation;
    SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_BLEND);
    return m_renderer != nullptr;
}

// Expects no canvas to be open yet, since MakeCanvas() overwrites the handles. Without a window
// the canvas can still be drawn on and read, and Present() shows nothing.
bool Compositor::OpenCanvas(int width, int height, SDL_Window* window)
{
    m_window = window;
    MakeCanvas(width, height);
    return m_renderer != nullptr;
}

void Compositor::MakeCanvas(int width, int height)
{
    width = std::max(1, width);
    height = std::max(1, height);
    // x8r8g8b8 and SDL's RGB888 are the same 32-bit layout, so the surface made below can use
    // pixman's memory directly, without a copy. pixman allocates the pixels and clears them to
    // black.
    m_canvas = pixman_image_create_bits(PIXMAN_x8r8g8b8, width, height, nullptr, width * 4);
    if (!m_canvas) {
        SDL_SetError("no memory for a %dx%d canvas", width, height);
        return;
    }
    m_surface = SDL_CreateRGBSurfaceWithFormatFrom(pixman_image_get_data(m_canvas), width, height, 32,
                                                   pixman_image_get_stride(m_canvas), SDL_PIXELFORMAT_RGB888);
    if (m_surface) {
        SDL_SetSurfaceBlendMode(m_surface, SDL_BLENDMODE_NONE);
        m_renderer = SDL_CreateSoftwareRenderer(m_surface);
    }
    if (!m_renderer) {
        FreeCanvas();
        return;
    }
    ++m_generation;
    SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_BLEND);
    // A new renderer and image have no clip; this puts the current one back, so that a clip
    // survives a resize.
    SetClip(m_clipped ? &m_clip : nullptr);
}

// The order matters: the renderer draws on the surface, and the surface points into the canvas's
// memory, so each goes before what it uses. Without a canvas the renderer is left alone.
void Compositor::FreeCanvas()
{
    if (m_canvas && m_renderer) {
        SDL_DestroyRenderer(m_renderer);
        m_renderer = nullptr;
    }
    if (m_surface)
        SDL_FreeSurface(m_surface);
    if (m_canvas)
        pixman_image_unref(m_canvas);
    m_surface = nullptr;
    m_canvas = nullptr;
}

// Returns true only when a new canvas was made. It starts black, so everything must be drawn
// again. A window size of 0 keeps the old canvas.
bool Compositor::FollowWindow()
{
    if (!m_canvas || !m_window)
        return false;
    int w = 0, h = 0;
    SDL_GetWindowSizeInPixels(m_window, &w, &h);
    if (w <= 0 || h <= 0 || (w == m_surface->w && h == m_surface->h))
        return false;
    FreeCanvas();
    MakeCanvas(w, h);
    return m_canvas != nullptr;
}

void Compositor::OutputSize(int& width, int& height) const
{
    width = height = 0;
    if (m_surface) {
        width = m_surface->w;
        height = m_surface->h;
    } else if (m_renderer) {
        SDL_GetRendererOutputSize(m_renderer, &width, &height);
    }
}

// ---------------------------------------------------------------------------------------------
// Pictures

Picture Compositor::MakePicture(SDL_Surface* surface) const
{
    Picture picture;
    if (!surface || !m_renderer)
        return picture;
    SDL_Surface* argb = surface->format->format == SDL_PIXELFORMAT_ARGB8888
                            ? surface
                            : SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
    if (!argb)
        return picture;
    picture.m_width = argb->w;
    picture.m_height = argb->h;
    if (!m_canvas) {
        picture.m_texture = SDL_CreateTextureFromSurface(m_renderer, argb);
        if (picture.m_texture) {
            SDL_SetTextureBlendMode(picture.m_texture, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(picture.m_texture, SDL_ScaleModeLinear);
        }
    } else if (OnlyWhite(argb)) {
        // A white picture drawn in a colour (a ring, a mark) is its coverage alone, as a text is:
        // a quarter of the bytes, and no coloured copy of it for each colour.
        picture.m_mask = true;
        // pixman wants rows in whole 32-bit words: a width of 5 gives a stride of 8.
        const int stride = (argb->w + 3) / 4 * 4;
        if ((picture.m_image = pixman_image_create_bits_no_clear(PIXMAN_a8, argb->w, argb->h, nullptr, stride))) {
            auto* to = reinterpret_cast<std::uint8_t*>(pixman_image_get_data(picture.m_image));
            SDL_LockSurface(argb);
            for (int y = 0; y < argb->h; ++y) {
                const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const Uint8*>(argb->pixels) + y * argb->pitch);
                for (int x = 0; x < argb->w; ++x)
                    to[y * stride + x] = static_cast<std::uint8_t>(row[x] >> 24);
            }
            SDL_UnlockSurface(argb);
        }
    } else if ((picture.m_image = pixman_image_create_bits_no_clear(PIXMAN_a8r8g8b8, argb->w, argb->h, nullptr,
                                                                    argb->w * 4))) {
        // pixman blends premultiplied colours.
        auto* to = pixman_image_get_data(picture.m_image);
        SDL_LockSurface(argb);
        for (int y = 0; y < argb->h; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const Uint8*>(argb->pixels) + y * argb->pitch);
            for (int x = 0; x < argb->w; ++x) {
                const std::uint32_t p = row[x], a = p >> 24;
                // c * a / 255, rounded to the nearest: 200 at alpha 128 gives (25600 + 127) / 255
                // = 100.
                const auto times = [a](std::uint32_t c) { return (c * a + 127) / 255; };
                to[y * argb->w + x] = (a << 24) | (times((p >> 16) & 0xFF) << 16) | (times((p >> 8) & 0xFF) << 8) |
                                      times(p & 0xFF);
            }
        }
        SDL_UnlockSurface(argb);
    }
    if (argb != surface)
        SDL_FreeSurface(argb);
    return picture;
}

// Only for the canvas; with textures, or for a size below 1, the result is an empty picture. The
// copy keeps the form of its source, a mask staying a mask, so it still takes its colour when
// drawn.
Picture Compositor::Scaled(const Picture& picture, int width, int height) const
{
    Picture scaled;
    if (!m_canvas || !picture.m_image || width < 1 || height < 1)
        return scaled;
    scaled.m_image = picture.m_mask ? pixman_image_create_bits_no_clear(PIXMAN_a8, width, height, nullptr, (width + 3) / 4 * 4)
                                    : pixman_image_create_bits_no_clear(PIXMAN_a8r8g8b8, width, height, nullptr, width * 4);
    if (!scaled.m_image)
        return scaled;
    scaled.m_mask = picture.m_mask;
    scaled.m_width = width;
    scaled.m_height = height;
    pixman_transform_t transform;
    // pixman's transform goes from the target to the source, hence source size over target size:
    // 200 pixels shrunk to 100 give a factor of 2.
    pixman_transform_init_scale(&transform, pixman_double_to_fixed(picture.m_width / static_cast<double>(width)),
                                pixman_double_to_fixed(picture.m_height / static_cast<double>(height)));
    pixman_image_set_transform(picture.m_image, &transform);
    pixman_image_set_filter(picture.m_image, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    pixman_image_set_repeat(picture.m_image, PIXMAN_REPEAT_PAD);
    pixman_image_composite32(PIXMAN_OP_SRC, picture.m_image, nullptr, scaled.m_image, 0, 0, 0, 0, 0, 0, width, height);
    // These settings live in the picture's own image, and Draw()'s plain copy and SourceOf() rely
    // on there being none.
    pixman_image_set_transform(picture.m_image, nullptr);
    pixman_image_set_filter(picture.m_image, PIXMAN_FILTER_NEAREST, nullptr, 0);
    pixman_image_set_repeat(picture.m_image, PIXMAN_REPEAT_NONE);
    return scaled;
}

// `coverage` holds width * height bytes without padding, so the rows are copied one at a time into
// an image whose rows are padded.
Picture Compositor::MakeMask(int width, int height, const std::uint8_t* coverage) const
{
    Picture picture;
    if (width < 1 || height < 1 || !coverage || !m_renderer)
        return picture;
    picture.m_width = width;
    picture.m_height = height;
    picture.m_mask = true;
    if (m_canvas) {
        const int stride = (width + 3) / 4 * 4;
        picture.m_image = pixman_image_create_bits(PIXMAN_a8, width, height, nullptr, stride);
        if (picture.m_image) {
            auto* bits = reinterpret_cast<std::uint8_t*>(pixman_image_get_data(picture.m_image));
            for (int y = 0; y < height; ++y)
                std::memcpy(bits + y * stride, coverage + static_cast<std::size_t>(y) * width, static_cast<std::size_t>(width));
        }
        return picture;
    }
    // A texture is white, its alpha the coverage; drawn with a colour mod.
    SDL_Surface* white = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!white)
        return picture;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<Uint8*>(white->pixels) + y * white->pitch);
        for (int x = 0; x < width; ++x)
            row[x] = (static_cast<std::uint32_t>(coverage[static_cast<std::size_t>(y) * width + x]) << 24) | 0x00FFFFFFu;
    }
    picture.m_texture = SDL_CreateTextureFromSurface(m_renderer, white);
    if (picture.m_texture) {
        SDL_SetTextureBlendMode(picture.m_texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(picture.m_texture, SDL_ScaleModeLinear);
    }
    SDL_FreeSurface(white);
    return picture;
}

// Returns an image the picture owns, which the caller must not unreference. The picture keeps one
// tinted copy and redoes it when the colour changes, so two inks in turn repeat the work at each
// draw. The ink's alpha is not part of the key, because Draw() applies it through a mask.
pixman_image_t* Compositor::SourceOf(const Picture& picture, Ink ink) const
{
    if ((ink.r & ink.g & ink.b) == 255)
        return picture.m_image;
    // The top byte of 1 keeps the key from being 0, even for black.
    const std::uint32_t tint = 0x01000000u | (static_cast<std::uint32_t>(ink.r) << 16) |
                               (static_cast<std::uint32_t>(ink.g) << 8) | ink.b;
    if (picture.m_tinted && picture.m_tint == tint)
        return picture.m_tinted;
    if (!picture.m_tinted)
        picture.m_tinted = pixman_image_create_bits_no_clear(PIXMAN_a8r8g8b8, picture.m_width, picture.m_height,
                                                             nullptr, picture.m_width * 4);
    if (!picture.m_tinted)
        return picture.m_image;
    // Each colour channel times the ink's, as SDL's colour mod: a component-alpha mask.
    pixman_image_t* mod = Solid(ink.r, ink.g, ink.b, 255);
    pixman_image_set_component_alpha(mod, 1);
    pixman_image_composite32(PIXMAN_OP_SRC, picture.m_image, mod, picture.m_tinted, 0, 0, 0, 0, 0, 0, picture.m_width,
                             picture.m_height);
    pixman_image_unref(mod);
    picture.m_tint = tint;
    return picture.m_tinted;
}

// ---------------------------------------------------------------------------------------------
// Drawing

void Compositor::Settle()
{
    if (m_renderer)
        SDL_RenderFlush(m_renderer);
}

// The clip is remembered here as well as set in both libraries, because Clear() lifts it for a
// moment and MakeCanvas() has to restore it.
void Compositor::SetClip(const SDL_Rect* clip)
{
    m_clipped = clip != nullptr;
    if (clip)
        m_clip = *clip;
    if (m_renderer)
        SDL_RenderSetClipRect(m_renderer, clip);
    if (!m_canvas)
        return;
    if (!clip) {
        pixman_image_set_clip_region32(m_canvas, nullptr);
        return;
    }
    pixman_region32_t region;
    // A negative size becomes an empty region, which lets nothing through. pixman copies the
    // region, so this one is freed here.
    pixman_region32_init_rect(&region, clip->x, clip->y, static_cast<unsigned>(std::max(0, clip->w)),
                              static_cast<unsigned>(std::max(0, clip->h)));
    pixman_image_set_clip_region32(m_canvas, &region);
    pixman_region32_fini(&region);
}

// When this returns false, `clip` holds the last rectangle that was set, which no longer limits
// anything.
bool Compositor::Clip(SDL_Rect& clip) const
{
    clip = m_clip;
    return m_clipped;
}

void Compositor::Clear(SDL_Color color)
{
    if (!m_canvas) {
        SDL_SetRenderDrawColor(m_renderer, color.r, color.g, color.b, 255);
        SDL_RenderClear(m_renderer);
        return;
    }
    Settle();
    // pixman's fill obeys the clip, and a clear must cover the whole canvas, as SDL_RenderClear
    // does; SetClip() puts it back afterwards.
    pixman_image_set_clip_region32(m_canvas, nullptr);
    const pixman_color_t c = Premultiplied(color.r, color.g, color.b, 255);
    const pixman_box32_t all { 0, 0, m_surface->w, m_surface->h };
    pixman_image_fill_boxes(PIXMAN_OP_SRC, m_canvas, &c, 1, &all);
    SetClip(m_clipped ? &m_clip : nullptr);
}

void Compositor::Fill(const SDL_FRect& rect, SDL_Color color)
{
    if (color.a == 0)
        return;
    if (!m_canvas) {
        // An opaque fill is a plain copy.
        SDL_SetRenderDrawBlendMode(m_renderer, color.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(m_renderer, color.r, color.g, color.b, color.a);
        SDL_RenderFillRectF(m_renderer, &rect);
        return;
    }
    Settle();
    // Positions and sizes are cut to whole pixels, and at least one pixel is drawn: x 10.7 with w
    // 0.4 fills column 10, so a thin line does not vanish.
    const int x = static_cast<int>(rect.x), y = static_cast<int>(rect.y);
    const pixman_box32_t box { x, y, x + std::max(static_cast<int>(rect.w), 1), y + std::max(static_cast<int>(rect.h), 1) };
    const pixman_color_t c = Premultiplied(color.r, color.g, color.b, color.a);
    pixman_image_fill_boxes(color.a == 255 ? PIXMAN_OP_SRC : PIXMAN_OP_OVER, m_canvas, &c, 1, &box);
}

void Compositor::DrawTexture(SDL_Texture* texture, const SDL_FRect& dest, Ink ink, float degrees)
{
    if (!texture || !m_renderer)
        return;
    SDL_SetTextureColorMod(texture, ink.r, ink.g, ink.b);
    SDL_SetTextureAlphaMod(texture, ink.a);
    if (std::fabs(degrees) > 0.01f)
        SDL_RenderCopyExF(m_renderer, texture, nullptr, &dest, degrees, nullptr, SDL_FLIP_NONE);
    else
        SDL_RenderCopyF(m_renderer, texture, nullptr, &dest);
}

// `pivot` counts from the top left of `dest`, and null means its centre; `part` is in the
// picture's pixels, and null means all of it. On the canvas a copy at whole positions and the same
// size takes a short path, and the rest goes through a transform.
void Compositor::Draw(const Picture& picture, const SDL_Rect* part, const SDL_FRect& dest, Ink ink, float degrees,
                      const SDL_FPoint* pivot)
{
    if (!picture || ink.a == 0 || dest.w <= 0 || dest.h <= 0)
        return;
    const SDL_Rect from = part ? *part : SDL_Rect { 0, 0, picture.m_width, picture.m_height };
    if (!m_canvas) {
        SDL_SetTextureColorMod(picture.m_texture, ink.r, ink.g, ink.b);
        SDL_SetTextureAlphaMod(picture.m_texture, ink.a);
        if (std::fabs(degrees) > 0.01f)
            SDL_RenderCopyExF(m_renderer, picture.m_texture, &from, &dest, degrees, pivot, SDL_FLIP_NONE);
        else
            SDL_RenderCopyF(m_renderer, picture.m_texture, &from, &dest);
        return;
    }
    if (from.w <= 0 || from.h <= 0)
        return;
    Settle();
    // A mask is the colour through its coverage; a picture its own colours, at the ink's alpha.
    pixman_image_t* source = picture.m_mask ? Solid(ink.r, ink.g, ink.b, ink.a) : SourceOf(picture, ink);
    // Whichever of the two is a Solid() is made here and freed at the end; the picture's images
    // are only borrowed. `own` is the one that holds pixels and so takes the transform; a solid
    // colour is the same everywhere.
    pixman_image_t* mask = picture.m_mask ? picture.m_image : (ink.a < 255 ? Solid(0, 0, 0, ink.a) : nullptr);
    pixman_image_t* own = picture.m_mask ? mask : source;
    const bool turned = std::fabs(degrees) > 0.01f;
    if (!turned && Whole(dest.x) && Whole(dest.y) && std::lround(dest.w) == from.w && std::lround(dest.h) == from.h) {
        // Pixel for pixel: no transform, pixman's plain copy.
        const int x = static_cast<int>(std::lround(dest.x)), y = static_cast<int>(std::lround(dest.y));
        // The offset of `part` goes to the image that holds the pixels, which is the mask for a
        // mask picture.
        const int sx = picture.m_mask ? 0 : from.x, sy = picture.m_mask ? 0 : from.y;
        const int mx = picture.m_mask ? from.x : 0, my = picture.m_mask ? from.y : 0;
        pixman_image_composite32(PIXMAN_OP_OVER, source, mask, m_canvas, sx, sy, mx, my, x, y, from.w, from.h);
    } else {
        // Canvas coordinates to the picture's: undo the turn about the pivot, then the scale.
        const double kx = from.w / static_cast<double>(dest.w), ky = from.h / static_cast<double>(dest.h);
        const double cx = dest.x + (pivot ? pivot->x : dest.w / 2), cy = dest.y + (pivot ? pivot->y : dest.h / 2);
        const double radians = degrees * 3.14159265358979323846 / 180.0;
        const double c = std::cos(radians), s = std::sin(radians);
        // With dest.x 10, a width of 200 and a part 100 wide from 0, kx is 0.5; unturned, canvas x
        // 110 maps to 55 - 5 = 50, the middle of the part.
        const double m[2][3] = { { kx * c, kx * s, from.x + kx * (cx - dest.x) - kx * (c * cx + s * cy) },
                                 { -ky * s, ky * c, from.y + ky * (cy - dest.y) - ky * (-s * cx + c * cy) } };
        pixman_transform_t transform {};
        for (int row = 0; row < 2; ++row)
            for (int col = 0; col < 3; ++col)
                transform.matrix[row][col] = pixman_double_to_fixed(m[row][col]);
        transform.matrix[2][2] = pixman_fixed_1;
        // The box the turned rectangle covers.
        double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
        // A 100x50 rectangle at 0, 0 turned by 90 degrees about its centre covers x 25 to 75 and y
        // -25 to 75; the clamp to the canvas below then starts y at 0.
        for (const auto& [px, py] : { std::pair { dest.x, dest.y }, std::pair { dest.x + dest.w, dest.y },
                                      std::pair { dest.x, dest.y + dest.h }, std::pair { dest.x + dest.w, dest.y + dest.h } }) {
            const double dx = px - cx, dy = py - cy;
            const double X = cx + dx * c - dy * s, Y = cy + dx * s + dy * c;
            left = std::min(left, X);
            right = std::max(right, X);
            top = std::min(top, Y);
            bottom = std::max(bottom, Y);
        }
        // Not turned, the edge pixels reach to the edge of `dest` (as SDL's scaled copy draws
        // them), where beyond its edge they would fade out over half a pixel of the picture;
        // turned, they fade: the edge is smooth.
        const auto edge = [turned](double v, bool low) {
            return static_cast<int>(turned ? (low ? std::floor(v) : std::ceil(v)) : std::round(v));
        };
        const int x0 = std::max(0, edge(left, true)), y0 = std::max(0, edge(top, true));
        const int x1 = std::min(m_surface->w, edge(right, false)), y1 = std::min(m_surface->h, edge(bottom, false));
        if (x1 > x0 && y1 > y0) {
            pixman_image_set_transform(own, &transform);
            pixman_image_set_filter(own, PIXMAN_FILTER_BILINEAR, nullptr, 0);
            pixman_image_set_repeat(own, turned ? PIXMAN_REPEAT_NONE : PIXMAN_REPEAT_PAD);
            // Source and mask start at x0, y0 like the target, because the transform expects
            // canvas coordinates.
            pixman_image_composite32(PIXMAN_OP_OVER, source, mask, m_canvas, x0, y0, x0, y0, x0, y0, x1 - x0, y1 - y0);
            pixman_image_set_transform(own, nullptr);
            pixman_image_set_filter(own, PIXMAN_FILTER_NEAREST, nullptr, 0);
            pixman_image_set_repeat(own, PIXMAN_REPEAT_NONE);
        }
    }
    if (picture.m_mask)
        pixman_image_unref(source);
    else if (mask)
        pixman_image_unref(mask);
}

// ---------------------------------------------------------------------------------------------
// Reading and showing

bool Compositor::ReadPixels(const SDL_Rect& area, std::uint32_t* pixels, int pitch)
{
    // For the canvas, too, this goes through the SDL renderer, which shares its pixels and flushes
    // its queue before reading. `pitch` is in bytes.
    return m_renderer && SDL_RenderReadPixels(m_renderer, &area, SDL_PIXELFORMAT_ARGB8888, pixels, pitch) == 0;
}

// `areas` counts only for the canvas: null shows all of it, an empty list shows nothing new. An
// SDL renderer presents its whole frame either way.
void Compositor::Present(const std::vector<SDL_Rect>* areas)
{
    if (!m_canvas) {
        SDL_RenderPresent(m_renderer);
        return;
    }
    Settle();
    if (!m_window)
        return;
    // Fetched anew each time, since a resize makes the old window surface invalid.
    SDL_Surface* shown = SDL_GetWindowSurface(m_window);
    if (!shown || shown->w != m_surface->w || shown->h != m_surface->h)
        return; // resized: the next drawing makes the canvas at the new size
    if (!areas) {
        SDL_BlitSurface(m_surface, nullptr, shown, nullptr);
        SDL_UpdateWindowSurface(m_window);
        return;
    }
    for (const SDL_Rect& area : *areas) {
        // SDL_BlitSurface writes the clipped rectangle back into its target argument, so it gets
        // copies and `areas` stays as given.
        SDL_Rect from = area, to = area;
        SDL_BlitSurface(m_surface, &from, shown, &to);
    }
    if (!areas->empty())
        SDL_UpdateWindowSurfaceRects(m_window, areas->data(), static_cast<int>(areas->size()));
}

} // namespace velquin::host
