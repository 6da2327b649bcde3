/*
 * Turns a surface into a blended texture by one of two paths, picked by the renderer's driver
 * name, and gives back the pixel address of the streaming kind through a brief lock.
 */
#include "host/ReadableTexture.h"

#include <cstring>
#include <string_view>

namespace velquin::host {

namespace {

// A failed query counts as not software, so the caller falls back to a plain texture.
bool IsSoftware(SDL_Renderer* renderer)
{
    SDL_RendererInfo info {};
    return SDL_GetRendererInfo(renderer, &info) == 0 && std::string_view(info.name) == "software";
}

} // namespace

SDL_Texture* ReadableTexture(SDL_Renderer* renderer, SDL_Surface* surface)
{
    if (!IsSoftware(renderer)) {
        SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, surface);
        if (texture)
            SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        return texture;
    }
    SDL_Surface* argb = surface->format->format == SDL_PIXELFORMAT_ARGB8888
                            ? surface
                            : SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
    if (!argb)
        return nullptr;
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, argb->w, argb->h);
    if (texture) {
        // The software renderer's lock hands out the texture's own pixels; its unlock copies nothing.
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) == 0) {
            if (SDL_MUSTLOCK(argb))
                SDL_LockSurface(argb);
            // Row by row, since the two pitches may differ: a 10-pixel row copies 40 bytes even
            // where a pitch is 64.
            for (int y = 0; y < argb->h; ++y)
                std::memcpy(static_cast<Uint8*>(pixels) + y * pitch, static_cast<const Uint8*>(argb->pixels) + y * argb->pitch,
                            static_cast<std::size_t>(argb->w) * 4);
            if (SDL_MUSTLOCK(argb))
                SDL_UnlockSurface(argb);
            SDL_UnlockTexture(texture);
            SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        } else {
            // Without a lock the texture would keep undefined contents, so the caller gets null
            // instead.
            SDL_DestroyTexture(texture);
            texture = nullptr;
        }
    }
    // The passed surface stays the caller's; only a converted copy is freed here.
    if (argb != surface)
        SDL_FreeSurface(argb);
    return texture;
}

const Uint32* ReadPixelsOf(SDL_Texture* texture, int& pitch)
{
    Uint32 format = 0;
    int access = 0;
    // The format check is what makes the cast to 32-bit pixels valid. When it returns null here,
    // `pitch` is left unwritten, so test the result before using it.
    if (!texture || SDL_QueryTexture(texture, &format, &access, nullptr, nullptr) != 0 ||
        access != SDL_TEXTUREACCESS_STREAMING || format != SDL_PIXELFORMAT_ARGB8888)
        return nullptr;
    void* pixels = nullptr;
    if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0)
        return nullptr;
    SDL_UnlockTexture(texture);
    return static_cast<const Uint32*>(pixels);
}

} // namespace velquin::host
