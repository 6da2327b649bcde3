// Sprites for the host's renderer: SVG and PNG files under <resources>/Images, loaded with
// SDL_image. An SVG is rasterised at the size it is drawn at (so it stays sharp) and kept for as
// long as it is drawn at that size; a PNG is loaded once and scaled when drawn.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace velquin::host {

class SpriteCache {
public:
    struct Sprite {
        SDL_Texture* texture { nullptr };
        int width { 0 }; ///< natural size (SVG: its own width and height)
        int height { 0 };
    };

    SpriteCache(SDL_Renderer* renderer, std::filesystem::path imagesFolder)
        : m_renderer(renderer), m_folder(std::move(imagesFolder)) { }
    ~SpriteCache();
    SpriteCache(const SpriteCache&) = delete;
    SpriteCache& operator=(const SpriteCache&) = delete;

    /// The natural size of `sprite` ("chooser/kelvo", ending optional); {0,0} when it is missing.
    Sprite Natural(std::string_view sprite);
    /// The texture of `sprite` for drawing at `width` x `height` pixels, in greys of the same
    /// lightness when `muted` (a locked control); null when it is missing (warned once).
    SDL_Texture* Get(std::string_view sprite, int width, int height, bool muted = false);
    /// Makes `sprite` draw `texture` (the caller's, kept alive until WithdrawLent) with the
    /// natural size `width` x `height`, before any file of that name.
    void Lend(const std::string& sprite, SDL_Texture* texture, int width, int height);
    void WithdrawLent(const std::string& sprite) { m_lent.erase(sprite); }
    /// Frees rasterisations not drawn for a while.
    void EndFrame(std::uint64_t frame);

private:
    struct Source {
        std::string bytes; ///< the SVG text, or empty for a PNG
        bool svg { false };
        Sprite natural {};
        SDL_Texture* mutedNatural { nullptr }; ///< a PNG in greys, made when first asked for
        bool missing { false };
    };
    struct Entry {
        SDL_Texture* texture { nullptr };
        std::uint64_t lastUsed { 0 };
    };
    Source& SourceOf(std::string_view sprite);

    SDL_Renderer* m_renderer { nullptr };
    std::filesystem::path m_folder;
    std::unordered_map<std::string, Source> m_sources;
    std::unordered_map<std::string, Entry> m_sized;
    std::unordered_map<std::string, Sprite> m_lent;
    std::string m_key;
    std::uint64_t m_frame { 0 };
};

} // namespace velquin::host
