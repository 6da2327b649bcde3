/*
 * Turns sprite names into pictures ready to draw, doing the costly file reading and SVG
 * rasterising as rarely as it can. Get tries a lent texture first, then the file's Source, then
 * the pictures kept by size; an SVG size not yet kept is rasterised exactly or, once the sprite
 * has been asked for at many sizes, scaled from its ladder. Sources stay for the life of the
 * cache, while sized pictures and ladders come and go. Those two carry the frame of their last use
 * and their byte count, and m_bytes is their sum, so whatever removes one must go through Forget
 * or Drop. EndFrame sets the frame number that later calls stamp and frees what is old or too
 * much.
 */
#include "host/SpriteCache.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "platform/app/Log.h"

namespace velquin::host {

namespace {

/// `surface` as a copy in greys of the same luminance, lifted a little as the renderer lifts
/// the colours of a locked control; the alpha is kept. Null when it cannot be converted.
SDL_Surface* MutedCopy(SDL_Surface* surface)
{
    // One fixed layout, so that the shifts by 16, 8 and 0 below find red, green and blue whatever
    // the format of `surface`.
    SDL_Surface* copy = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
    if (!copy)
        return nullptr;
    // Luminance has to be summed in linear light, so each sRGB byte is decoded first. A byte has
    // only 256 values, so the table spares three calls of pow for each pixel.
    static float s_linear[256];
    static bool s_ready = false;
    if (!s_ready) {
        for (int i = 0; i < 256; ++i) {
            const float v = static_cast<float>(i) / 255.0f;
            s_linear[i] = v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
        }
        s_ready = true;
    }
    SDL_LockSurface(copy);
    for (int y = 0; y < copy->h; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(copy->pixels) + y * copy->pitch);
        for (int x = 0; x < copy->w; ++x) {
            const Uint32 p = row[x];
            const float lum = 0.2126f * s_linear[(p >> 16) & 0xFF] + 0.7152f * s_linear[(p >> 8) & 0xFF] +
                              0.0722f * s_linear[p & 0xFF];
            const float grey = lum <= 0.0031308f ? 12.92f * lum : 1.055f * std::pow(lum, 1 / 2.4f) - 0.055f;
            // Black rises to 0.04 * 255 + 0.5 = 10.7, stored as 10, while white stays at 255.
            const auto g = static_cast<Uint32>(std::clamp(0.04f + 0.96f * grey, 0.0f, 1.0f) * 255.0f + 0.5f);
            row[x] = (p & 0xFF000000u) | (g << 16) | (g << 8) | g;
        }
    }
    SDL_UnlockSurface(copy);
    return copy;
}

// `surface` stays the caller's to free. When the grey copy cannot be made, the picture keeps its
// colours rather than being empty.
Picture PictureOf(const Compositor& compositor, SDL_Surface* surface, bool muted)
{
    SDL_Surface* muteCopy = muted ? MutedCopy(surface) : nullptr;
    Picture picture = compositor.MakePicture(muteCopy ? muteCopy : surface);
    if (muteCopy)
        SDL_FreeSurface(muteCopy);
    return picture;
}

} // namespace

namespace fs = std::filesystem;

SpriteCache::~SpriteCache() = default;

// Reads the file at the first request for a name and answers from m_sources afterwards. The
// reference stays good while other names are added, since an unordered_map does not move its
// elements.
SpriteCache::Source& SpriteCache::SourceOf(std::string_view sprite)
{
    const std::string name(sprite);
    if (auto it = m_sources.find(name); it != m_sources.end())
        return it->second;
    // Entered before anything is loaded, so a failure is remembered too: the disk is not searched
    // again and the warning is not repeated.
    Source& source = m_sources[name];
    // Sprite names come from screen data: refuse any that leave the images folder.
    const fs::path relative(name);
    bool safe = !relative.is_absolute();
    for (const auto& part : relative)
        if (part == "..")
            safe = false;
    fs::path file;
    // The name as given comes first, then ".svg", then ".png": for "chooser/kelvo" with both files
    // present, the SVG is taken. The error_code overload makes an unreadable path count as no file
    // instead of throwing.
    if (safe)
        for (const char* ending : { "", ".svg", ".png" }) {
            const fs::path candidate = m_folder / (name + ending);
            std::error_code ec;
            if (fs::is_regular_file(candidate, ec)) {
                file = candidate;
                break;
            }
        }
    // A refused name ends here as well and is logged like a missing image.
    if (file.empty()) {
        source.missing = true;
        platform::GetLog().Write("\nDEVELOPER WARNING: no image '" + name + "' under " + m_folder.string());
        return source;
    }
    source.svg = file.extension() == ".svg";
    SDL_Surface* surface = nullptr;
    if (source.svg) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream buffer;
        buffer << in.rdbuf();
        // The text is kept because every later size is rasterised from it without the disk.
        // SDL_RWFromConstMem does not copy, so the string must stay unchanged while the stream is
        // open.
        source.bytes = buffer.str();
        SDL_RWops* rw = SDL_RWFromConstMem(source.bytes.data(), static_cast<int>(source.bytes.size()));
        surface = rw ? IMG_LoadSVG_RW(rw) : nullptr;
        if (rw)
            SDL_RWclose(rw);
    } else {
        surface = IMG_Load(file.string().c_str());
    }
    if (!surface) {
        source.missing = true;
        platform::GetLog().Write("\nDEVELOPER WARNING: cannot load image " + file.string() + ": " + IMG_GetError());
        return source;
    }
    // For an SVG this first surface only tells the natural size; its pixels are dropped, as the
    // sizes drawn are made in Get.
    source.natural.width = surface->w;
    source.natural.height = surface->h;
    if (!source.svg)
        source.picture = m_compositor.MakePicture(surface);
    SDL_FreeSurface(surface);
    return source;
}

void SpriteCache::Lend(const std::string& sprite, SDL_Texture* texture, int width, int height)
{
    // Lending again under the same name replaces the texture and its size; the old texture is not
    // destroyed here.
    m_lent[sprite] = { texture, { width, height } };
}

bool SpriteCache::Stepped(std::string_view sprite)
{
    // Testing for an empty map first spares building a string on each call when nothing is lent.
    if (!m_lent.empty() && m_lent.count(std::string(sprite)))
        return false;
    return SourceOf(sprite).stepped;
}

SpriteCache::Size SpriteCache::Natural(std::string_view sprite)
{
    if (!m_lent.empty())
        if (auto it = m_lent.find(std::string(sprite)); it != m_lent.end())
            return it->second.size;
    const Source& source = SourceOf(sprite);
    return source.missing ? Size {} : source.natural;
}

SpriteCache::Found SpriteCache::Get(std::string_view sprite, int width, int height, bool muted)
{
    if (!m_lent.empty())
        if (auto it = m_lent.find(std::string(sprite)); it != m_lent.end())
            return { nullptr, it->second.texture };
    Source& source = SourceOf(sprite);
    if (source.missing || width < 1 || height < 1)
        return {};
    // An empty Picture becomes a null pointer, so that Found tests false for it.
    const auto found = [](const Picture& picture) { return Found { picture ? &picture : nullptr, nullptr }; };
    if (!source.svg && !muted)
        return found(source.picture);
    if (!source.svg) {
        // A PNG's source keeps no file bytes and its picture is in colour, so the grey one is made
        // by reading the file again. If that fails, the coloured picture is drawn.
        if (!source.mutedPicture) {
            const std::string name(sprite);
            for (const char* ending : { "", ".png" })
                if (SDL_Surface* surface = IMG_Load((m_folder / (name + ending)).string().c_str())) {
                    source.mutedPicture = PictureOf(m_compositor, surface, true);
                    SDL_FreeSurface(surface);
                    break;
                }
        }
        return found(source.mutedPicture ? source.mutedPicture : source.picture);
    }
    // Caps the memory one size can take. A larger box gets a picture of at most 4096 a side, which
    // is then scaled when drawn.
    width = std::min(width, 4096);
    height = std::min(height, 4096);
    // A muted "chooser/kelvo" at 40 by 42 has the key "chooser/kelvo@40x42m", so grey and coloured
    // pictures never mix. m_key is a member so that its buffer is reused from call to call.
    m_key.assign(sprite);
    m_key += '@';
    m_key += std::to_string(width);
    m_key += 'x';
    m_key += std::to_string(height);
    if (muted)
        m_key += 'm';
    if (auto it = m_sized.find(m_key); it != m_sized.end()) {
        it->second.lastUsed = m_frame;
        return found(it->second.picture);
    }
    // Only requests not found in m_sized get this far. The count starts anew once more than 600
    // frames have passed, so a sprite that changes size now and then is still rasterised exactly.
    if (m_frame - source.askedSince > 600) {
        source.askedSince = m_frame;
        source.sizesAsked = 0;
    }
    // With kManySizes at 3, three sizes within the window are rasterised exactly and the fourth
    // turns the sprite to steps. It never turns back.
    source.stepped = source.stepped || source.sizesAsked >= kManySizes;
    Entry entry;
    entry.lastUsed = m_frame;
    if (source.stepped) {
        // Scaled from its size step once: a gem of a new size. With SDL's renderer the level is
        // drawn scaled.
        const Picture* level = LevelFor(std::string(sprite), source, width, height, muted);
        // A level of just the right size is drawn itself, with no second copy kept.
        if (!level || (level->Width() == width && level->Height() == height))
            return { level, nullptr };
        entry.picture = m_compositor.Scaled(*level, width, height);
        if (!entry.picture)
            return { level, nullptr };
        // The scaled copy is counted on its own, beside the bytes of the ladder it came from.
        entry.bytes = entry.picture.Bytes();
        m_bytes += entry.bytes;
        return found(m_sized.emplace(m_key, std::move(entry)).first->second.picture);
    }
    ++source.sizesAsked;
    ++m_rasterisations;
    SDL_RWops* rw = SDL_RWFromConstMem(source.bytes.data(), static_cast<int>(source.bytes.size()));
    SDL_Surface* surface = rw ? IMG_LoadSizedSVG_RW(rw, width, height) : nullptr;
    if (rw)
        SDL_RWclose(rw);
    // The picture keeps its own shape; one stretched to the box here, once, is not stretched
    // again in every frame.
    if (surface && (surface->w != width || surface->h != height)) {
        // Made in the surface's own format, since SDL_SoftStretchLinear does not convert between
        // formats. If the stretch fails, the surface is kept at the size it has.
        SDL_Surface* fitted = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, surface->format->format);
        if (fitted && SDL_SoftStretchLinear(surface, nullptr, fitted, nullptr) == 0) {
            SDL_FreeSurface(surface);
            surface = fitted;
        } else if (fitted) {
            SDL_FreeSurface(fitted);
        }
    }
    if (surface) {
        entry.picture = PictureOf(m_compositor, surface, muted);
        SDL_FreeSurface(surface);
    }
    // An entry is stored even when rasterising failed, so the same size is not tried again until
    // that entry is forgotten.
    entry.bytes = entry.picture.Bytes();
    m_bytes += entry.bytes;
    return found(m_sized.emplace(m_key, std::move(entry)).first->second.picture);
}

namespace {

// `from` at half its size, each pixel the mean of a square of four; colours weighted by their
// alpha, so that clear pixels do not darken an edge. Null on failure.
SDL_Surface* Halved(SDL_Surface* from)
{
    const int w = std::max(1, from->w / 2), h = std::max(1, from->h / 2);
    SDL_Surface* to = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, from->format->format);
    if (!to)
        return nullptr;
    SDL_LockSurface(from);
    // Clamped to the last column and row, so that a side of one pixel is read twice instead of
    // past its end.
    const auto pixel = [from](int x, int y) {
        x = std::min(x, from->w - 1);
        y = std::min(y, from->h - 1);
        return reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(from->pixels) + y * from->pitch)[x];
    };
    // The alpha channel's place in this format, so that any 32-bit layout works.
    const int alphaShift = from->format->Ashift;
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(to->pixels) + y * to->pitch);
        for (int x = 0; x < w; ++x) {
            const Uint32 q[4] = { pixel(2 * x, 2 * y), pixel(2 * x + 1, 2 * y), pixel(2 * x, 2 * y + 1),
                                  pixel(2 * x + 1, 2 * y + 1) };
            std::uint32_t alpha = 0, sum[4] = { 0, 0, 0, 0 };
            for (const Uint32 p : q) {
                const std::uint32_t a = (p >> alphaShift) & 0xFF;
                alpha += a;
                for (int c = 0; c < 4; ++c)
                    if (c * 8 != alphaShift)
                        sum[c] += ((p >> (c * 8)) & 0xFF) * a;
            }
            // With two opaque pixels of red 200 and two clear ones, alpha is (510 + 2) / 4 = 128
            // and red (200 * 510 + 255) / 510 = 200. A plain mean would give red 100, a dark
            // fringe.
            Uint32 out = ((alpha + 2) / 4) << alphaShift;
            if (alpha > 0)
                for (int c = 0; c < 4; ++c)
                    if (c * 8 != alphaShift)
                        out |= std::min<std::uint32_t>(255, (sum[c] + alpha / 2) / alpha) << (c * 8);
            row[x] = out;
        }
    }
    SDL_UnlockSurface(from);
    return to;
}

} // namespace

const Picture* SpriteCache::LevelFor(const std::string& sprite, Source& source, int width, int height, bool muted)
{
    // Greys have a ladder of their own, under the name with a suffix.
    Ladder& ladder = m_ladders[muted ? sprite + "\x1fm" : sprite];
    ladder.lastUsed = m_frame;
    const bool tallEnough =
        !ladder.levels.empty() && ladder.levels.front().Width() >= width && ladder.levels.front().Height() >= height;
    if (!tallEnough) {
        // A larger size than any so far: rasterised once more, a quarter octave above it, so that
        // sizes that grow are rasterised once a quarter octave.
        const int nw = std::max(1, source.natural.width), nh = std::max(1, source.natural.height);
        // The larger ratio makes both sides cover the box. A natural 100x50 asked for at 60x40 has
        // ratios 0.6 and 0.8, so k is 0.952 and the top level 96x48. Get has already capped the
        // box at 4096, which keeps the lower bound of each clamp from passing the upper.
        const double k = 1.19 * std::max(static_cast<double>(width) / nw, static_cast<double>(height) / nh);
        const int sw = std::clamp(static_cast<int>(std::ceil(nw * k)), width, 4096);
        const int sh = std::clamp(static_cast<int>(std::ceil(nh * k)), height, 4096);
        ++m_rasterisations;
        SDL_RWops* rw = SDL_RWFromConstMem(source.bytes.data(), static_cast<int>(source.bytes.size()));
        SDL_Surface* top = rw ? IMG_LoadSizedSVG_RW(rw, sw, sh) : nullptr;
        if (rw)
            SDL_RWclose(rw);
        // Halved reads each pixel as one 32-bit word, so any other depth must be converted first.
        if (top && top->format->BytesPerPixel != 4) {
            SDL_Surface* converted = SDL_ConvertSurfaceFormat(top, SDL_PIXELFORMAT_ARGB8888, 0);
            SDL_FreeSurface(top);
            top = converted;
        }
        if (top && muted) {
            SDL_Surface* grey = MutedCopy(top);
            SDL_FreeSurface(top);
            top = grey;
        }
        if (!top)
            return nullptr;
        // The old levels go only now that the new top exists, and their bytes leave m_bytes before
        // the new ones are added.
        Drop(ladder);
        ladder.lastUsed = m_frame;
        for (SDL_Surface* level = top; level;) {
            ladder.levels.push_back(m_compositor.MakePicture(level));
            ladder.bytes += ladder.levels.back().Bytes();
            // Halving ends once either side is under 32: 100x40 gives 50x20 and stops there.
            SDL_Surface* next = level->w >= 32 && level->h >= 32 ? Halved(level) : nullptr;
            SDL_FreeSurface(level);
            level = next;
        }
        m_bytes += ladder.bytes;
    }
    // Scaled down by at most half from the level above it: the bilinear scale stays smooth.
    const Picture* chosen = &ladder.levels.front();
    // The levels shrink along the list, so the last one that still covers the box is the smallest:
    // of 200, 100 and 50 square, a box of 60 takes the 100.
    for (const Picture& level : ladder.levels)
        if (level.Width() >= width && level.Height() >= height)
            chosen = &level;
    return *chosen ? chosen : nullptr;
}

// Sources are left alone, so a sprite that comes back is rasterised from its kept text, not read
// again.
void SpriteCache::ForgetUnusedBefore(std::uint64_t frame)
{
    for (auto it = m_sized.begin(); it != m_sized.end();)
        if (it->second.lastUsed < frame) {
            Forget(it->second);
            it = m_sized.erase(it);
        } else {
            ++it;
        }
    for (auto it = m_ladders.begin(); it != m_ladders.end();)
        if (it->second.lastUsed < frame) {
            Drop(it->second);
            it = m_ladders.erase(it);
        } else {
            ++it;
        }
}

// Empties the ladder but leaves it in the map, as LevelFor refills it in place. With its bytes set
// to 0, a second Drop takes nothing more from m_bytes; the min keeps the unsigned total from
// wrapping below zero.
void SpriteCache::Drop(Ladder& ladder)
{
    ladder.levels.clear();
    m_bytes -= std::min(m_bytes, ladder.bytes);
    ladder.bytes = 0;
}

// Does not reset the entry's bytes, so the caller must erase the entry straight after; a second
// call would subtract them twice.
void SpriteCache::Forget(Entry& entry)
{
    entry.picture = {};
    m_bytes -= std::min(m_bytes, entry.bytes);
}

void SpriteCache::EndFrame(std::uint64_t frame)
{
    m_frame = frame;
    // Swept only every 120 frames, so an entry can outlive its 240: one last used at 1000 survives
    // the sweep at 1200 and goes at 1320. The frame number must not run backwards, or the unsigned
    // difference wraps and everything looks old.
    if (frame % 120 == 0) {
        for (auto it = m_sized.begin(); it != m_sized.end();) {
            if (frame - it->second.lastUsed > 240) {
                Forget(it->second);
                it = m_sized.erase(it);
            } else {
                ++it;
            }
        }
        // A ladder serves the gems that come later: kept for longer.
        for (auto it = m_ladders.begin(); it != m_ladders.end();) {
            if (frame - it->second.lastUsed > 3600) {
                Drop(it->second);
                it = m_ladders.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Over the bound: the least recently drawn sizes go first, never one drawn in this frame.
    while (m_bytes > kMaxBytes) {
        auto oldest = m_sized.end();
        for (auto it = m_sized.begin(); it != m_sized.end(); ++it)
            if (it->second.lastUsed < frame && (oldest == m_sized.end() || it->second.lastUsed < oldest->second.lastUsed))
                oldest = it;
        auto oldestLadder = m_ladders.end();
        for (auto it = m_ladders.begin(); it != m_ladders.end(); ++it)
            if (it->second.lastUsed < frame &&
                (oldestLadder == m_ladders.end() || it->second.lastUsed < oldestLadder->second.lastUsed))
                oldestLadder = it;
        // The older of the two candidates goes; on a tie it is the sized picture, which is cheaper
        // to make again from its ladder, if it has one.
        if (oldestLadder != m_ladders.end() &&
            (oldest == m_sized.end() || oldestLadder->second.lastUsed < oldest->second.lastUsed)) {
            Drop(oldestLadder->second);
            m_ladders.erase(oldestLadder);
        } else if (oldest != m_sized.end()) {
            Forget(oldest->second);
            m_sized.erase(oldest);
        } else {
            // Nothing left is older than `frame`, so the total may stay above the bound.
            break;
        }
    }
}

} // namespace velquin::host
