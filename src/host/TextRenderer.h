// Text for the host's renderer: lays out a label's UTF-8 text ("<i>" italics, bold, alignment,
// word wrap at a width) in DejaVu Sans, with the WenQuanYi Micro Hei font for the characters that
// DejaVu lacks (Chinese), and keeps each result as a texture in its colour. An unchanged label
// is never laid out or rasterised twice. Not a rich-text engine: one size and
// one weight a label; "<i>" is the only markup.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/engine/Widgets.h"

namespace velquin::host {

class TextRenderer {
public:
    struct Text {
        SDL_Texture* texture { nullptr };
        int width { 0 }; ///< pixels
        int height { 0 };
    };

    explicit TextRenderer(SDL_Renderer* renderer) : m_renderer(renderer) { }
    ~TextRenderer();
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    /// False (and a warning in the log) when DejaVu Sans cannot be opened.
    bool Open();

    /// The texture of `text` in `color` (opaque; apply its alpha with an alpha mod) at `pixelSize`, wrapped at `wrapWidth` pixels (0: one
    /// line per "\n"); lines are aligned by `align` inside the texture. The colour is in the
    /// pixels, not a colour mod: the software renderer blends an unmodulated texture several
    /// times faster.
    Text Get(std::string_view text, int pixelSize, bool bold, platform::TextAlign align, int wrapWidth,
             SDL_Color color = { 255, 255, 255, 255 });
    /// The advance of `text` on one line at `pixelSize`, spaces at its ends included, without
    /// drawing it: where a caret after it stands.
    int Width(std::string_view text, int pixelSize, bool bold);
    struct Size {
        int width { 0 }; ///< pixels
        int height { 0 };
    };
    /// The size Get's texture of `text` would have, laid out the same way, without drawing it.
    Size Measure(std::string_view text, int pixelSize, bool bold, int wrapWidth);

    /// Frees textures not used in the last 240 calls of EndFrame, and the oldest once they hold
    /// more than kMaxBytes.
    void EndFrame(std::uint64_t frame);
    /// Bytes of pixels kept.
    std::size_t Bytes() const { return m_bytes; }
    static constexpr std::size_t kMaxBytes = 8u << 20;

private:
    /// CjkBold is the CJK font emboldened by SDL_ttf: Debian's CJK font has no bold face.
    enum Face { Regular,
                Bold,
                Italic,
                BoldItalic,
                Cjk,
                CjkBold,
                FaceCount };
    TTF_Font* FontFor(Face face, int pixelSize);
    struct Laid; ///< a text's glyphs, faces and lines
    Laid LayOut(std::string_view text, int pixelSize, bool bold, int wrapWidth);
    Text Render(std::string_view text, int pixelSize, bool bold, platform::TextAlign align, int wrapWidth,
                SDL_Color color);

    struct Entry {
        Text text;
        std::uint64_t lastUsed { 0 };
    };
    SDL_Renderer* m_renderer { nullptr };
    std::map<std::pair<int, int>, TTF_Font*> m_fonts; ///< (face, size)
    std::unordered_map<std::string, Entry> m_cache;
    std::string m_key;
    std::uint64_t m_frame { 0 };
    std::size_t m_bytes { 0 };
    bool m_open { false };
};

} // namespace velquin::host
