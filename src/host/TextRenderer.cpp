#include "host/TextRenderer.h"

#include <algorithm>
#include <vector>

#include "platform/app/Log.h"

namespace velquin::host {

namespace {

constexpr const char* kFontFiles[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Oblique.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-BoldOblique.ttf",
    "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
    "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
};

// Which characters a font has is the same at every size: the CJK font is asked at this one (once
// a text has a character DejaVu lacks), and opened at a text's own size only when the text has a
// character from it (each size of it holds about half a megabyte).
constexpr int kProbeSize = 32;

struct Glyph {
    std::uint32_t cp { 0 };
    std::uint32_t offset { 0 }; ///< into the cleaned text
    std::uint8_t length { 0 };
    bool italic { false };
    int face { 0 };
};

bool IsSpace(std::uint32_t cp) { return cp == ' ' || cp == '\t'; }

// Characters after or before which a line may break without a space (CJK scripts).
bool BreaksAnywhere(std::uint32_t cp)
{
    return (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xAC00 && cp <= 0xD7AF) ||
           (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFF00 && cp <= 0xFFEF) || (cp >= 0x20000 && cp <= 0x2FFFF);
}

// Decodes UTF-8, and strips the italics marks of a text that has them; an invalid byte becomes U+FFFD.
std::vector<Glyph> Decode(std::string_view text, std::string& clean, platform::TextMarks marks)
{
    std::vector<Glyph> glyphs;
    const bool marked = marks == platform::TextMarks::Italics;
    bool italic = false;
    for (std::size_t i = 0; i < text.size();) {
        if (marked && text.compare(i, 3, "<i>") == 0) {
            italic = true;
            i += 3;
            continue;
        }
        if (marked && text.compare(i, 4, "</i>") == 0) {
            italic = false;
            i += 4;
            continue;
        }
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2
                                     : (c >> 4) == 14  ? 3
                                     : (c >> 3) == 30  ? 4
                                                       : 0;
        std::uint32_t cp = 0;
        bool valid = len > 0 && i + len <= text.size();
        if (valid) {
            cp = len == 1 ? c : len == 2 ? (c & 0x1F)
                            : len == 3   ? (c & 0x0F)
                                         : (c & 0x07);
            for (std::size_t k = 1; k < len; ++k) {
                const auto cc = static_cast<unsigned char>(text[i + k]);
                if ((cc & 0xC0) != 0x80) {
                    valid = false;
                    break;
                }
                cp = (cp << 6) | (cc & 0x3F);
            }
        }
        Glyph g;
        g.italic = italic;
        g.offset = static_cast<std::uint32_t>(clean.size());
        if (valid) {
            g.cp = cp;
            clean.append(text.substr(i, len));
            g.length = static_cast<std::uint8_t>(len);
            i += len;
        } else {
            g.cp = 0xFFFD;
            clean.append("\xEF\xBF\xBD");
            g.length = 3;
            i += 1;
        }
        glyphs.push_back(g);
    }
    return glyphs;
}

} // namespace

TextRenderer::~TextRenderer()
{
    for (auto& [key, open] : m_fonts)
        if (open.font && open.owned)
            TTF_CloseFont(open.font);
}

bool TextRenderer::Open()
{
    m_open = FontFor(Regular, 32) != nullptr;
    if (!m_open)
        platform::GetLog().Write(std::string("\nDEVELOPER WARNING: cannot open the font ") + kFontFiles[0] +
                                 " (" + TTF_GetError() + "); run scripts/setup");
    return m_open;
}

TTF_Font* TextRenderer::FontFor(Face face, int pixelSize)
{
    const auto key = std::make_pair(static_cast<int>(face), pixelSize);
    if (auto it = m_fonts.find(key); it != m_fonts.end()) {
        it->second.lastUsed = m_frame;
        return it->second.font;
    }
    TTF_Font* font = TTF_OpenFont(kFontFiles[face], pixelSize);
    const bool owned = font != nullptr;
    if (font && face == CjkBold)
        TTF_SetFontStyle(font, TTF_STYLE_BOLD);
    if (!font && face == CjkBold)
        font = FontFor(Cjk, pixelSize);
    if (!font && face != Regular && face != Cjk)
        font = FontFor(Regular, pixelSize); // a missing style falls back to the regular face
    m_fonts[key] = { font, owned, m_frame, m_frame };
    return font;
}

void TextRenderer::CloseFontsUnusedBefore(std::uint64_t frame)
{
    // A face that stands in for a missing one is used through either name.
    std::unordered_map<TTF_Font*, std::uint64_t> lastUsed;
    for (const auto& [key, open] : m_fonts)
        lastUsed[open.font] = std::max(lastUsed[open.font], open.lastUsed);
    for (auto it = m_fonts.begin(); it != m_fonts.end();)
        if (it->second.font && lastUsed[it->second.font] < frame) {
            if (it->second.owned)
                TTF_CloseFont(it->second.font);
            it = m_fonts.erase(it);
        } else {
            ++it;
        }
}

bool TextRenderer::CjkHas(std::uint32_t cp)
{
    // Opened only once a text has a character DejaVu lacks.
    TTF_Font* cjk = FontFor(Cjk, kProbeSize);
    return cjk && TTF_GlyphIsProvided32(cjk, cp);
}

bool TextRenderer::Aliased(TTF_Font* font) const
{
    return std::count_if(m_fonts.begin(), m_fonts.end(), [font](const auto& open) { return open.second.font == font; }) > 1;
}

void TextRenderer::ForgetUnusedBefore(std::uint64_t frame)
{
    for (auto it = m_cache.begin(); it != m_cache.end();)
        if (it->second.lastUsed < frame) {
            m_bytes -= std::min(m_bytes, it->second.picture.Bytes());
            it = m_cache.erase(it);
        } else {
            ++it;
        }
    CloseFontsUnusedBefore(frame);
}

TextRenderer::Text TextRenderer::Get(std::string_view text, int pixelSize, bool bold, platform::TextAlign align,
                                     int wrapWidth, platform::TextMarks marks)
{
    if (text.empty() || pixelSize < 1 || !m_open)
        return {};
    pixelSize = std::min(pixelSize, 512);
    m_key.assign(text);
    m_key += '\x1f';
    m_key += std::to_string(pixelSize);
    m_key += bold ? 'b' : 'r';
    m_key += static_cast<char>('0' + static_cast<int>(align));
    m_key += std::to_string(wrapWidth);
    m_key += marks == platform::TextMarks::Italics ? 'i' : 'p';
    auto it = m_cache.find(m_key);
    if (it == m_cache.end()) {
        // A text drawn at a new size (one that grows or shrinks in an animation, or fits anew) is
        // no longer drawn at the sizes it had before this frame.
        for (auto other = m_cache.begin(); other != m_cache.end();)
            if (other->second.lastUsed < m_frame && other->first.size() > text.size() &&
                other->first[text.size()] == '\x1f' && other->first.compare(0, text.size(), text) == 0) {
                m_bytes -= std::min(m_bytes, other->second.picture.Bytes());
                other = m_cache.erase(other);
            } else {
                ++other;
            }
        Entry entry;
        entry.picture = Render(text, pixelSize, bold, align, wrapWidth, marks, entry.width, entry.height);
        m_bytes += entry.picture.Bytes();
        it = m_cache.emplace(m_key, std::move(entry)).first;
    }
    it->second.lastUsed = m_frame;
    if (!it->second.picture)
        return {};
    return { &it->second.picture, it->second.width, it->second.height };
}

void TextRenderer::EndFrame(std::uint64_t frame)
{
    m_frame = frame;
    const auto forget = [this](Entry& entry) {
        m_bytes -= std::min(m_bytes, entry.picture.Bytes());
        entry.picture = {};
    };
    if (frame % 120 == 0) {
        for (auto it = m_cache.begin(); it != m_cache.end();) {
            if (frame - it->second.lastUsed > 240) {
                forget(it->second);
                it = m_cache.erase(it);
            } else {
                ++it;
            }
        }
        if (frame > 240)
            CloseFontsUnusedBefore(frame - 240);
    }
    // A size used in the frame it was opened in and not since (a text that grows in an animation
    // passes through a size a frame) is closed two frames on; one drawn again is opened again.
    for (auto it = m_fonts.begin(); it != m_fonts.end();)
        if (it->second.owned && it->second.lastUsed == it->second.opened && it->second.lastUsed + 2 <= frame &&
            !Aliased(it->second.font)) {
            TTF_CloseFont(it->second.font);
            it = m_fonts.erase(it);
        } else {
            ++it;
        }
    // Over the bound: the texts drawn longest ago go first, never one of this frame.
    while (m_bytes > kMaxBytes) {
        auto oldest = m_cache.end();
        for (auto it = m_cache.begin(); it != m_cache.end(); ++it)
            if (it->second.lastUsed < frame && (oldest == m_cache.end() || it->second.lastUsed < oldest->second.lastUsed))
                oldest = it;
        if (oldest == m_cache.end())
            break;
        forget(oldest->second);
        m_cache.erase(oldest);
    }
}

int TextRenderer::Width(std::string_view text, int pixelSize, bool bold, platform::TextMarks marks)
{
    std::string clean;
    const std::vector<Glyph> glyphs = Decode(text, clean, marks);
    int total = 0;
    std::string run;
    Face runFace = FaceCount;
    auto flush = [&] {
        int w = 0, h = 0;
        if (!run.empty() && runFace != FaceCount && FontFor(runFace, pixelSize) &&
            TTF_SizeUTF8(FontFor(runFace, pixelSize), run.c_str(), &w, &h) == 0)
            total += w;
        run.clear();
    };
    // The faces as Render chooses them, measured a run of one face at a time.
    for (const auto& g : glyphs) {
        const Face base = bold ? (g.italic ? BoldItalic : Bold) : (g.italic ? Italic : Regular);
        Face face = base;
        if (g.cp >= 0x20 && !IsSpace(g.cp) && !TTF_GlyphIsProvided32(FontFor(base, pixelSize), g.cp) && CjkHas(g.cp))
            face = bold ? CjkBold : Cjk;
        if (face != runFace)
            flush();
        runFace = face;
        run.append(clean, g.offset, g.length);
    }
    flush();
    return total;
}

struct TextRenderer::Laid {
    std::string clean;
    std::vector<Glyph> glyphs;
    struct Line {
        std::size_t begin, end;
        int width;
    };
    std::vector<Line> lines;
    TTF_Font* regular { nullptr };
};

TextRenderer::Laid TextRenderer::LayOut(std::string_view text, int pixelSize, bool bold, int wrapWidth,
                                        platform::TextMarks marks)
{
    Laid laid;
    std::string& clean = laid.clean;
    std::vector<Glyph>& glyphs = laid.glyphs;
    glyphs = Decode(text, clean, marks);
    // Every DejaVu face has the same line height and ascent: a bold text takes them from the bold
    // face and needs no regular one open at its size.
    TTF_Font* regular = FontFor(bold ? Bold : Regular, pixelSize);
    laid.regular = regular;
    if (!regular)
        return laid;
    for (auto& g : glyphs) {
        const Face base = bold ? (g.italic ? BoldItalic : Bold) : (g.italic ? Italic : Regular);
        g.face = base;
        if (g.cp >= 0x20 && !IsSpace(g.cp) && !TTF_GlyphIsProvided32(FontFor(base, pixelSize), g.cp) && CjkHas(g.cp))
            g.face = bold ? CjkBold : Cjk;
    }

    // Width of glyphs [begin, end), measured per run of one face.
    std::string scratch;
    auto measure = [&](std::size_t begin, std::size_t end) {
        int total = 0;
        for (std::size_t i = begin; i < end;) {
            std::size_t j = i;
            while (j < end && glyphs[j].face == glyphs[i].face)
                ++j;
            scratch.assign(clean, glyphs[i].offset, glyphs[j - 1].offset + glyphs[j - 1].length - glyphs[i].offset);
            int w = 0, h = 0;
            TTF_SizeUTF8(FontFor(static_cast<Face>(glyphs[i].face), pixelSize), scratch.c_str(), &w, &h);
            total += w;
            i = j;
        }
        return total;
    };

    // Lines as glyph ranges, trailing spaces excluded.
    std::vector<Laid::Line>& lines = laid.lines;
    std::size_t lineBegin = 0, lineEnd = 0; // [begin, end) without trailing spaces
    int lineWidth = 0;
    std::size_t i = 0;
    auto flush = [&](std::size_t next) {
        lines.push_back({ lineBegin, lineEnd, lineWidth });
        lineBegin = lineEnd = next;
        lineWidth = 0;
    };
    while (i < glyphs.size()) {
        if (glyphs[i].cp == '\n') {
            flush(i + 1);
            ++i;
            continue;
        }
        // A piece: one CJK character, or a word; then the spaces after it.
        std::size_t wordEnd = i;
        if (BreaksAnywhere(glyphs[i].cp) || IsSpace(glyphs[i].cp)) {
            wordEnd = i + (IsSpace(glyphs[i].cp) ? 0 : 1);
        } else {
            while (wordEnd < glyphs.size() && glyphs[wordEnd].cp != '\n' && !IsSpace(glyphs[wordEnd].cp) &&
                   !BreaksAnywhere(glyphs[wordEnd].cp))
                ++wordEnd;
        }
        std::size_t pieceEnd = wordEnd;
        while (pieceEnd < glyphs.size() && IsSpace(glyphs[pieceEnd].cp))
            ++pieceEnd;
        if (wrapWidth > 0 && lineEnd > lineBegin && wordEnd > i) {
            const int widthWithWord = measure(lineBegin, wordEnd);
            if (widthWithWord > wrapWidth)
                flush(i);
        }
        if (wordEnd > i || lineEnd > lineBegin) {
            lineEnd = wordEnd > i ? wordEnd : lineEnd;
            lineWidth = measure(lineBegin, lineEnd);
        }
        if (lineEnd == lineBegin && wordEnd == i)
            lineBegin = lineEnd = pieceEnd; // spaces at the start of a wrapped line are dropped
        i = pieceEnd;
    }
    flush(glyphs.size());
    return laid;
}

TextRenderer::Size TextRenderer::Measure(std::string_view text, int pixelSize, bool bold, int wrapWidth,
                                         platform::TextMarks marks)
{
    if (text.empty() || pixelSize < 1 || !m_open)
        return {};
    pixelSize = std::min(pixelSize, 512);
    const Laid laid = LayOut(text, pixelSize, bold, wrapWidth, marks);
    if (!laid.regular)
        return {};
    Size size { 1, std::max(1, TTF_FontLineSkip(laid.regular) * static_cast<int>(laid.lines.size())) };
    for (const auto& line : laid.lines)
        size.width = std::max(size.width, line.width);
    return size;
}

Picture TextRenderer::Render(std::string_view text, int pixelSize, bool bold, platform::TextAlign align, int wrapWidth,
                             platform::TextMarks marks, int& width, int& height)
{
    const Laid laid = LayOut(text, pixelSize, bold, wrapWidth, marks);
    const std::string& clean = laid.clean;
    const std::vector<Glyph>& glyphs = laid.glyphs;
    const auto& lines = laid.lines;
    TTF_Font* regular = laid.regular;
    if (!regular)
        return {};
    std::string scratch;

    const int lineSkip = TTF_FontLineSkip(regular);
    const int ascent = TTF_FontAscent(regular);
    width = 1;
    for (const auto& line : lines)
        width = std::max(width, line.width);
    height = std::max(1, lineSkip * static_cast<int>(lines.size()));
    constexpr SDL_Color color { 255, 255, 255, 255 };
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!target)
        return {};
    SDL_FillRect(target, nullptr, SDL_MapRGBA(target->format, color.r, color.g, color.b, 0));
    int y = 0;
    for (const auto& line : lines) {
        int x = align == platform::TextAlign::Left    ? 0
                : align == platform::TextAlign::Right ? width - line.width
                                                      : (width - line.width) / 2;
        for (std::size_t k = line.begin; k < line.end;) {
            std::size_t j = k;
            while (j < line.end && glyphs[j].face == glyphs[k].face)
                ++j;
            scratch.assign(clean, glyphs[k].offset, glyphs[j - 1].offset + glyphs[j - 1].length - glyphs[k].offset);
            TTF_Font* font = FontFor(static_cast<Face>(glyphs[k].face), pixelSize);
            if (SDL_Surface* run = TTF_RenderUTF8_Blended(font, scratch.c_str(), color)) {
                SDL_SetSurfaceBlendMode(run, SDL_BLENDMODE_NONE);
                SDL_Rect at { x, y + ascent - TTF_FontAscent(font), run->w, run->h };
                SDL_BlitSurface(run, nullptr, target, &at);
                int w = 0, h = 0;
                TTF_SizeUTF8(font, scratch.c_str(), &w, &h);
                x += w;
                SDL_FreeSurface(run);
            }
            k = j;
        }
        y += lineSkip;
    }
    // Only the coverage is kept: a quarter of the bytes, and one mask serves every colour.
    std::vector<std::uint8_t> coverage(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int row = 0; row < height; ++row) {
        const auto* pixels = reinterpret_cast<const std::uint32_t*>(static_cast<const Uint8*>(target->pixels) + row * target->pitch);
        for (int x = 0; x < width; ++x)
            coverage[static_cast<std::size_t>(row) * width + x] = static_cast<std::uint8_t>(pixels[x] >> 24);
    }
    SDL_FreeSurface(target);
    return m_compositor.MakeMask(width, height, coverage.data());
}

} // namespace velquin::host
