// Text for the host's renderer: lays out a label's UTF-8 text (bold, alignment, "<i>" italics in
// a text that carries marks, word wrap at a width) in DejaVu Sans, with the WenQuanYi Micro Hei font for the characters that
// DejaVu lacks (Chinese), and keeps each result as a mask of its coverage, drawn in any colour.
// An unchanged label is never laid out or rasterised twice, whatever colour it is drawn in. Not a rich-text engine: one size and
// one weight a label; "<i>" is the only markup, and only where a label opts in to it.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

#include "host/Compositor.h"
#include "platform/engine/Widgets.h"

namespace velquin::host {

class TextRenderer {
public:
    struct Text {
        const Picture* picture { nullptr }; ///< a mask; valid until the next EndFrame
        int width { 0 };                    ///< pixels
        int height { 0 };
    };

    explicit TextRenderer(const Compositor& compositor) : m_compositor(compositor) { }
    ~TextRenderer();
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    /// False (and a warning in the log) when DejaVu Sans cannot be opened.
    bool Open();

    /// The mask of `text` at `pixelSize`, wrapped at `wrapWidth` pixels (0: one line per "\n");
    /// lines are aligned by `align` inside it. Every character is drawn unless `marks` is Italics.
    Text Get(std::string_view text, int pixelSize, bool bold, platform::TextAlign align, int wrapWidth,
             platform::TextMarks marks = platform::TextMarks::Plain);
    /// The advance of `text` on one line at `pixelSize`, spaces at its ends included, without
    /// drawing it: where a caret after it stands.
    int Width(std::string_view text, int pixelSize, bool bold, platform::TextMarks marks = platform::TextMarks::Plain);
    struct Size {
        int width { 0 }; ///< pixels
        int height { 0 };
    };
    /// The size Get's mask of `text` would have, laid out the same way, without drawing it.
    Size Measure(std::string_view text, int pixelSize, bool bold, int wrapWidth,
                 platform::TextMarks marks = platform::TextMarks::Plain);

    /// Frees masks and closes font sizes not used in the last 240 calls of EndFrame, closes sizes
    /// used only in the frame they were opened in, and frees the oldest masks once they hold more
    /// than kMaxBytes. A text asked for at a new size lets go of its other sizes not drawn since
    /// the last EndFrame.
    void EndFrame(std::uint64_t frame);
    /// Frees every mask and closes every font size last used before `frame` (another screen's).
    void ForgetUnusedBefore(std::uint64_t frame);
    /// Font sizes open (each holds its own copy of the face's tables and glyph cache).
    std::size_t OpenFonts() const { return m_fonts.size(); }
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
    void CloseFontsUnusedBefore(std::uint64_t frame);
    struct Laid; ///< a text's glyphs, faces and lines
    Laid LayOut(std::string_view text, int pixelSize, bool bold, int wrapWidth, platform::TextMarks marks);
    /// The text's coverage, drawn white; `width` and `height` are set. Empty on failure.
    Picture Render(std::string_view text, int pixelSize, bool bold, platform::TextAlign align, int wrapWidth,
                   platform::TextMarks marks, int& width, int& height);

    struct Entry {
        Picture picture;
        int width { 0 };
        int height { 0 };
        std::uint64_t lastUsed { 0 };
    };
    const Compositor& m_compositor;
    struct OpenFont {
        TTF_Font* font { nullptr };
        bool owned { false }; ///< false: another face standing in for a missing one
        std::uint64_t lastUsed { 0 };
        std::uint64_t opened { 0 };
    };
    /// True when the CJK font has `cp`.
    bool CjkHas(std::uint32_t cp);
    /// True when `font` stands in for another face too.
    bool Aliased(TTF_Font* font) const;
    std::map<std::pair<int, int>, OpenFont> m_fonts; ///< (face, size)
    std::unordered_map<std::string, Entry> m_cache;
    std::string m_key;
    std::uint64_t m_frame { 0 };
    std::size_t m_bytes { 0 };
    bool m_open { false };
};

} // namespace velquin::host
