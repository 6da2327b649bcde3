#include "host/SpriteCache.h"

#include <SDL_image.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/Log.h"

namespace velquin::host {

namespace fs = std::filesystem;

SpriteCache::~SpriteCache()
{
    for (auto& [key, entry] : m_sized)
        if (entry.texture)
            SDL_DestroyTexture(entry.texture);
    for (auto& [key, source] : m_sources)
        if (source.natural.texture)
            SDL_DestroyTexture(source.natural.texture);
}

SpriteCache::Source& SpriteCache::SourceOf(std::string_view sprite)
{
    const std::string name(sprite);
    if (auto it = m_sources.find(name); it != m_sources.end())
        return it->second;
    Source& source = m_sources[name];
    // Sprite names come from screen data: refuse any that leave the images folder.
    const fs::path relative(name);
    bool safe = !relative.is_absolute();
    for (const auto& part : relative)
        if (part == "..")
            safe = false;
    fs::path file;
    if (safe)
        for (const char* ending : { "", ".svg", ".png" }) {
            const fs::path candidate = m_folder / (name + ending);
            std::error_code ec;
            if (fs::is_regular_file(candidate, ec)) {
                file = candidate;
                break;
            }
        }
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
    source.natural.width = surface->w;
    source.natural.height = surface->h;
    if (!source.svg) {
        source.natural.texture = SDL_CreateTextureFromSurface(m_renderer, surface);
        if (source.natural.texture) {
            SDL_SetTextureBlendMode(source.natural.texture, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(source.natural.texture, SDL_ScaleModeLinear);
        }
    }
    SDL_FreeSurface(surface);
    return source;
}

SpriteCache::Sprite SpriteCache::Natural(std::string_view sprite)
{
    const Source& source = SourceOf(sprite);
    return source.missing ? Sprite {} : source.natural;
}

SDL_Texture* SpriteCache::Get(std::string_view sprite, int width, int height)
{
    Source& source = SourceOf(sprite);
    if (source.missing || width < 1 || height < 1)
        return nullptr;
    if (!source.svg)
        return source.natural.texture;
    width = std::min(width, 4096);
    height = std::min(height, 4096);
    m_key.assign(sprite);
    m_key += '@';
    m_key += std::to_string(width);
    m_key += 'x';
    m_key += std::to_string(height);
    if (auto it = m_sized.find(m_key); it != m_sized.end()) {
        it->second.lastUsed = m_frame;
        return it->second.texture;
    }
    Entry entry;
    entry.lastUsed = m_frame;
    SDL_RWops* rw = SDL_RWFromConstMem(source.bytes.data(), static_cast<int>(source.bytes.size()));
    SDL_Surface* surface = rw ? IMG_LoadSizedSVG_RW(rw, width, height) : nullptr;
    if (rw)
        SDL_RWclose(rw);
    if (surface) {
        entry.texture = SDL_CreateTextureFromSurface(m_renderer, surface);
        SDL_FreeSurface(surface);
        if (entry.texture)
            SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
    }
    m_sized.emplace(m_key, entry);
    return entry.texture;
}

void SpriteCache::EndFrame(std::uint64_t frame)
{
    m_frame = frame;
    if (frame % 120 != 0)
        return;
    for (auto it = m_sized.begin(); it != m_sized.end();) {
        if (frame - it->second.lastUsed > 240) {
            if (it->second.texture)
                SDL_DestroyTexture(it->second.texture);
            it = m_sized.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace velquin::host
