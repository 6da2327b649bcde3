// Textures whose pixels the renderer can read back. With the software renderer the host
// composites large and frequent copies itself, several pixels at a time, where SDL blends pixel
// by pixel; for that it needs the texture's pixels, which SDL hands out only for a streaming
// texture. With another renderer these are plain textures.
#pragma once

#include <SDL.h>

namespace velquin::host {

/// A texture of `surface`'s pixels, blended; null on failure (SDL_GetError says why). With the
/// software renderer it is a streaming ARGB8888 texture, whose pixels `ReadPixelsOf` returns.
SDL_Texture* ReadableTexture(SDL_Renderer* renderer, SDL_Surface* surface);

/// The ARGB8888 pixels of a streaming texture of the software renderer (as `ReadableTexture`
/// makes them), and their pitch in bytes; null for any other format or access. The pointer holds
/// until the texture is destroyed or written. With another renderer, a lock copies: do not call.
const Uint32* ReadPixelsOf(SDL_Texture* texture, int& pitch);

} // namespace velquin::host
