// The host's pixels: where the renderer's drawing lands and how it reaches the screen. Either
// SDL's renderer of the window (a graphics card: pictures are its textures), or a canvas the app
// owns (headless, or a window whose GL rasterises on the processor), composited with pixman:
// pictures are premultiplied pixman images in app memory, drawn once copied, scaled or turned
// through a transform with a bilinear filter. SDL's software renderer is made on that canvas for
// what stays with SDL (the overlays, a clip's frames); in a window the changed rectangles are
// copied into the window's surface and only those are sent to the display.
#pragma once

#include <SDL.h>
#include <pixman.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velquin::host {

/// A picture to draw: a texture of SDL's renderer, or a pixman image on the app's canvas. A mask
/// holds only coverage and is drawn in one colour.
class Picture {
public:
    Picture() = default;
    ~Picture();
    Picture(Picture&& other) noexcept;
    Picture& operator=(Picture&& other) noexcept;
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    explicit operator bool() const { return m_texture || m_image; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    /// Bytes of pixels it holds.
    std::size_t Bytes() const;

private:
    friend class Compositor;
    void Release();

    SDL_Texture* m_texture { nullptr };
    pixman_image_t* m_image { nullptr };
    int m_width { 0 };
    int m_height { 0 };
    bool m_mask { false };
    /// The picture times a colour, kept for the next drawing in the same colour.
    mutable pixman_image_t* m_tinted { nullptr };
    mutable std::uint32_t m_tint { 0 };
};

class Compositor {
public:
    /// How a picture's pixels become what is drawn: its own colours times `r`, `g`, `b` (or, for
    /// a mask, the colour itself through its coverage), at `a` of their alpha.
    struct Ink {
        Uint8 r { 255 }, g { 255 }, b { 255 }, a { 255 };
    };

    Compositor() = default;
    ~Compositor();
    Compositor(const Compositor&) = delete;
    Compositor& operator=(const Compositor&) = delete;

    /// Draws with `renderer` (owned from now on) into its window.
    bool OpenRenderer(SDL_Renderer* renderer);
    /// Draws into a canvas of `width` x `height` pixels of its own, shown in `window` when one is
    /// given. False (SDL_GetError says why) when it cannot be made.
    bool OpenCanvas(int width, int height, SDL_Window* window = nullptr);
    /// Makes the canvas again at the window's size when the window was resized; true when it did
    /// (SDL's renderer is then another one, and the textures made on the old one are gone).
    bool FollowWindow();

    /// True when drawing into the app's canvas.
    bool OnCanvas() const { return m_canvas != nullptr; }
    /// SDL's renderer, for what SDL draws (textures of the overlays and clips are made on it).
    SDL_Renderer* Sdl() const { return m_renderer; }
    /// Counts the renderers made: another value means the textures of the last one are gone.
    std::uint64_t Generation() const { return m_generation; }
    void OutputSize(int& width, int& height) const;

    /// A picture of `surface`'s pixels (straight alpha, any 32-bit format); empty on failure. On
    /// the canvas a picture whose pixels are all white is kept as a mask of its coverage.
    Picture MakePicture(SDL_Surface* surface) const;
    /// `picture` scaled to `width` x `height` with a bilinear filter, once, so that it is then
    /// copied pixel for pixel; empty with SDL's renderer, which scales as it draws.
    Picture Scaled(const Picture& picture, int width, int height) const;
    /// A mask of `width` x `height` coverage values, row by row; empty on failure.
    Picture MakeMask(int width, int height, const std::uint8_t* coverage) const;

    /// Only pixels inside `clip` change from now on (everywhere when null).
    void SetClip(const SDL_Rect* clip);
    /// The clip; false when there is none.
    bool Clip(SDL_Rect& clip) const;

    /// Paints every pixel, clip or not.
    void Clear(SDL_Color color);
    /// A rectangle in `color` over what lies under it (by its alpha); cut to whole pixels as SDL
    /// cuts its fills.
    void Fill(const SDL_FRect& rect, SDL_Color color);
    /// `part` of `picture` (all of it when null) onto `dest`, turned by `degrees` clockwise about
    /// `pivot` (relative to `dest`; its centre when null).
    void Draw(const Picture& picture, const SDL_Rect* part, const SDL_FRect& dest, Ink ink, float degrees = 0,
              const SDL_FPoint* pivot = nullptr);
    /// A texture of SDL's renderer (a clip's frame) onto `dest`, as SDL copies it.
    void DrawTexture(SDL_Texture* texture, const SDL_FRect& dest, Ink ink, float degrees = 0);

    /// The pixels of `area` as 0xAARRGGBB with `pitch` bytes a row.
    bool ReadPixels(const SDL_Rect& area, std::uint32_t* pixels, int pitch);
    /// Shows what was drawn: `areas` only when given (the rest is as last shown), else all of it.
    void Present(const std::vector<SDL_Rect>* areas);

private:
    void MakeCanvas(int width, int height);
    void FreeCanvas();
    /// Lets what SDL has queued land before pixman writes.
    void Settle();
    /// The source of `picture` in `ink`'s colour (a tinted copy when it is neither white nor a mask).
    pixman_image_t* SourceOf(const Picture& picture, Ink ink) const;

    SDL_Renderer* m_renderer { nullptr };
    SDL_Window* m_window { nullptr }; ///< shown in, when on the canvas in a window
    SDL_Surface* m_surface { nullptr };
    pixman_image_t* m_canvas { nullptr };
    SDL_Rect m_clip {};
    bool m_clipped { false };
    std::uint64_t m_generation { 0 };
};

} // namespace velquin::host
