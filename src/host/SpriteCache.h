// Sprites for the host's renderer: SVG and PNG files under <resources>/Images, loaded with
// SDL_image, kept as the compositor's pictures. An SVG is rasterised at the size it is drawn at
// (so it stays sharp) and kept for as long as it is drawn at that size; a PNG is loaded once and
// scaled when drawn. An SVG drawn at many sizes (the gems: each of its own size, a pixel more or
// less as it drifts) is rasterised once at the largest, halved again and again, and each size is
// drawn scaled from the nearest larger level; rasterising costs twenty times as much as scaling.
// What is kept is bounded by bytes as well as by frames unused.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "host/Compositor.h"

namespace velquin::host {

class SpriteCache {
public:
    struct Size {
        int width { 0 }; ///< natural size (SVG: its own width and height)
        int height { 0 };
    };
    /// What to draw for a sprite: a picture (drawn scaled to the size asked for when it is of
    /// another size), or a texture lent by its owner; neither when it is missing.
    struct Found {
        const Picture* picture { nullptr };
        SDL_Texture* lent { nullptr };
        explicit operator bool() const { return picture || lent; }
    };

    SpriteCache(const Compositor& compositor, std::filesystem::path imagesFolder)
        : m_compositor(compositor), m_folder(std::move(imagesFolder)) { }
    ~SpriteCache();
    SpriteCache(const SpriteCache&) = delete;
    SpriteCache& operator=(const SpriteCache&) = delete;

    /// The natural size of `sprite` ("chooser/kelvo", ending optional); {0,0} when it is missing.
    Size Natural(std::string_view sprite);
    /// What to draw for `sprite` at `width` x `height` pixels, in greys of the same lightness when
    /// `muted` (a locked control); nothing when it is missing (warned once). Valid until the next
    /// EndFrame.
    Found Get(std::string_view sprite, int width, int height, bool muted = false);
    /// True when `sprite` is drawn at many sizes and scaled from its steps: it is best drawn at
    /// one size as it moves, not a pixel wider or narrower as its edges round.
    bool Stepped(std::string_view sprite);
    /// Makes `sprite` draw `texture` (the caller's, kept alive until WithdrawLent) with the
    /// natural size `width` x `height`, before any file of that name.
    void Lend(const std::string& sprite, SDL_Texture* texture, int width, int height);
    void WithdrawLent(const std::string& sprite) { m_lent.erase(sprite); }
    /// Forgets every lent texture (their renderer is gone).
    void ForgetLent() { m_lent.clear(); }
    /// Tells that the pixels of the texture lent as `sprite` changed (a clip's new frame).
    void LentChanged(const std::string& sprite)
    {
        ++m_lentChanges[sprite];
        ++m_lentChangesTotal;
    }
    /// How often the texture lent as `sprite` changed; 0 when none is lent.
    std::uint64_t LentChanges(const std::string& sprite) const
    {
        const auto it = m_lentChanges.find(sprite);
        return it == m_lentChanges.end() ? 0 : it->second;
    }
    /// How often any lent texture changed.
    std::uint64_t LentChangesTotal() const { return m_lentChangesTotal; }
    /// Frees rasterisations not drawn for a while, and the oldest once they hold too many bytes.
    void EndFrame(std::uint64_t frame);
    /// Frees every rasterisation last drawn before `frame` (another screen's).
    void ForgetUnusedBefore(std::uint64_t frame);
    /// SVG rasterisations made so far (each size step of a sprite drawn at many sizes counts once).
    std::uint64_t Rasterisations() const { return m_rasterisations; }
    /// Bytes of pixels kept.
    std::size_t Bytes() const { return m_bytes; }
    /// Sizes of one sprite within ten seconds of frames past which it is rasterised by steps.
    static constexpr int kManySizes = 3;
    /// Bytes of pixels kept at most, after the frame's own.
    static constexpr std::size_t kMaxBytes = 16u << 20;

private:
    struct Source {
        std::string bytes; ///< the SVG text, or empty for a PNG
        bool svg { false };
        Size natural {};
        Picture picture {};      ///< a PNG's pixels
        Picture mutedPicture {}; ///< a PNG in greys, made when first asked for
        bool missing { false };
        int sizesAsked { 0 };           ///< distinct sizes rasterised exactly since `askedSince`
        std::uint64_t askedSince { 0 }; ///< the frame the count started
        bool stepped { false };         ///< drawn at many sizes: rasterised by steps from now on
    };
    struct Entry {
        Picture picture;
        std::uint64_t lastUsed { 0 };
        std::size_t bytes { 0 };
    };
    /// A sprite drawn at many sizes: one rasterisation at the largest size asked for, and its
    /// halvings (each pixel the mean of four, weighted by their alpha), that sizes are scaled from.
    struct Ladder {
        std::vector<Picture> levels; ///< largest first
        std::uint64_t lastUsed { 0 };
        std::size_t bytes { 0 };
    };
    /// The smallest level of `sprite`'s ladder at or above `width` x `height`, rasterised again
    /// larger when it has none; null on failure.
    const Picture* LevelFor(const std::string& sprite, Source& source, int width, int height, bool muted);
    void Drop(Ladder& ladder);
    void Forget(Entry& entry);
    Source& SourceOf(std::string_view sprite);

    const Compositor& m_compositor;
    std::filesystem::path m_folder;
    std::unordered_map<std::string, Source> m_sources;
    std::unordered_map<std::string, Entry> m_sized;
    std::unordered_map<std::string, Ladder> m_ladders;
    struct Lent {
        SDL_Texture* texture { nullptr };
        Size size {};
    };
    std::unordered_map<std::string, Lent> m_lent;
    std::unordered_map<std::string, std::uint64_t> m_lentChanges;
    std::uint64_t m_lentChangesTotal { 0 };
    std::string m_key;
    std::uint64_t m_frame { 0 };
    std::uint64_t m_rasterisations { 0 };
    std::size_t m_bytes { 0 };
};

} // namespace velquin::host
