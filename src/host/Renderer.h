// The host's drawing: a window (or an offscreen one, headless) in portrait that shows the canvas
// (the --size in pixels) scaled to fit and letterboxed, and draws the shown screen's tree each
// frame through the Compositor: panels, images, labels, text inputs, toggles and sliders, with
// the opacity of the subtree, scale and rotation. Text, sprites and shapes are rasterised once at
// their drawn size and kept, so an unchanged frame only copies pictures. On the app's canvas,
// whose pixels stay from one frame to the next, a frame in which only what draws inside its box
// changed, came or went (the drifting gems, a clip's picture and seek bar) draws again only the
// rectangles they left and reached. What an opaque page over the whole canvas hides (the screen
// under a clip) is not drawn.
//
// Rotation turns each object about its own centre by the sum of its ancestors' rotations and its
// own; positions follow GameObject::WorldRect (which ignores rotation). A control that is not
// interactable is drawn in greys of the same lightness, with everything on it, so a parent sees
// at a glance what is locked and can still read it.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Subscription.h"
#include "platform/engine/TextMarks.h"
#include "platform/engine/Types.h"

namespace velquin::platform {
class Engine;
class GameObject;
class Image;
class TextInput;
} // namespace velquin::platform

namespace velquin::host {

class Compositor;
class Picture;
class SpriteCache;
class TextRenderer;

class Renderer {
public:
    struct Config {
        /// The size every screen is laid out at, in canvas pixels.
        int canvasWidth { 1080 };
        int canvasHeight { 1920 };
        /// The phone's screen in pixels (--size); 0: the canvas size. The canvas is scaled to
        /// fit it whole and centred, so any phone shows the whole screen.
        int outputWidth { 0 };
        int outputHeight { 0 };
        bool headless { false }; ///< offscreen video driver, software renderer, window = canvas
        std::filesystem::path imagesFolder;
        std::string title { "Velquin" };
    };

    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    /// Initialises SDL video, the fonts and the image loader and opens the window. On failure
    /// returns false and Error() says why.
    bool Open(const Config& config);
    const std::string& Error() const { return m_error; }

    /// Draws the shown tree of `engine` into the back buffer: only where pictures changed, when
    /// nothing else did since the last Draw and the renderer keeps its pixels; all of it when
    /// `whole` (something outside the tree drew over the last picture, or changes it unseen).
    void Draw(const platform::Engine& engine, bool whole = false);
    /// Pictures rasterised from their SVG so far.
    std::uint64_t SpriteRasterisations() const;
    /// Canvas pixels the last Draw drew again (the whole canvas for a whole drawing).
    std::int64_t LastDrawnArea() const { return m_lastDrawnArea; }
    /// Shows the back buffer.
    void Present();
    /// Writes the back buffer as a PNG (the phone's whole screen); call between Draw and Present.
    bool SavePng(const std::string& file);

    /// The back buffer's pixels as 0xAARRGGBB, row by row; call between Draw and Present.
    bool ReadPixels(std::vector<std::uint32_t>& pixels, int& width, int& height);
    /// Where a canvas rectangle lands in the back buffer, in pixels.
    SDL_FRect CanvasToWindow(const platform::Rect& rect) const { return ToWindow(rect); }

    /// Canvas coordinates (origin at the centre, y up) of a window pixel.
    platform::Vec2 WindowToCanvas(float x, float y) const;
    /// Canvas coordinates of a normalised (0 to 1) window position, as touch events give it.
    platform::Vec2 NormalizedToCanvas(float x, float y) const;
    SDL_Window* Window() const { return m_window; }
    /// SDL's renderer, for what SDL draws over the screen (overlays, clips).
    SDL_Renderer* SdlRenderer() const;
    /// Changes when SDL's renderer is made again (a resized window on the app's canvas): the
    /// textures made on the last one are gone and must be made again.
    std::uint64_t SdlGeneration() const;
    /// Lays the screens out on a canvas of `width` x `height` from the next Draw on (the window
    /// changed shape); the whole canvas is drawn again.
    void SetCanvas(int width, int height);
    /// Window pixels per canvas pixel, as of the last Draw.
    float Scale() const { return m_scale; }
    /// Images whose sprite is `sprite` draw `texture` (owned by the caller) until withdrawn.
    void LendSprite(const std::string& sprite, SDL_Texture* texture, int width, int height);
    void WithdrawSprite(const std::string& sprite);
    /// Tells that the pixels of the texture lent as `sprite` changed: the image is drawn again.
    void LentSpriteChanged(const std::string& sprite);
    /// How often any lent texture changed, for telling whether the picture did.
    std::uint64_t LentChanges() const;

private:
    /// One object that draws something, as the last or next Draw sees it.
    struct Drawn {
        const platform::GameObject* object { nullptr };
        std::uint64_t signature { 0 }; ///< of what it draws, where and how
        SDL_Rect bounds {};            ///< window pixels it may touch (a label's text may run past)
        SDL_FRect rect {};             ///< its box in window pixels
        float opacity { 1 };           ///< with its ancestors'
        float rotation { 0 };          ///< with its ancestors', degrees
        bool locked { false };         ///< in a control that is not interactable
        bool text { false };           ///< draws a label
        bool ring { false };           ///< the focus ring around the object and its children
        bool bounded { false };        ///< draws nothing outside `bounds` (no text)
    };
    struct Shape;
    void UpdateView();
    /// Fills a rectangle of window pixels.
    void Fill(const SDL_FRect& rect, platform::Color color, float opacity);
    SDL_FRect ToWindow(const platform::Rect& rect) const;
    enum class FirstDraw { Nothing,
                           OpaquePage,
                           Other };
    /// What the subtree of `object` draws first: nothing, an opaque page over all of `canvas`
    /// (window pixels), or anything else.
    FirstDraw FirstDrawOf(const platform::GameObject& object, float opacity, float rotation, const SDL_Rect& canvas) const;
    /// True when `drawn` paints every pixel of `canvas` (window pixels) opaque, hiding what is under it.
    bool CoversCanvas(const Drawn& drawn, const SDL_Rect& canvas) const;
    /// Appends what the subtree of `object` draws to `out`, in drawing order.
    void Plan(const platform::GameObject& object, float opacity, float rotation, bool locked,
              std::vector<Drawn>& out) const;
    /// The window rectangles to draw again to go from the picture of `before` to that of `now`;
    /// false when it has to be drawn whole (a text changed, the order changed, or the rectangles
    /// cover much of the canvas).
    bool ChangedAreas(const std::vector<Drawn>& before, const std::vector<Drawn>& now, const SDL_Rect& canvas,
                      std::vector<SDL_Rect>& areas) const;
    /// Draws the tree with every pixel outside `area` left as it is.
    void DrawArea(const platform::Engine& engine, const SDL_Rect& canvas, const SDL_Rect& area);
    /// What `image` draws in `rect`, and where it goes (`dest`); false when it has nothing.
    bool ImagePicture(const platform::Image& image, const SDL_FRect& rect, bool locked, SDL_FRect& dest,
                      const Picture*& picture, SDL_Texture*& lent);
    /// What `drawn`'s object itself draws; its children are drawn as their own entries.
    void DrawObject(const Drawn& drawn);
    /// A rounded rectangle; a border of `borderWidth` window pixels is drawn inside its edge.
    void FillRoundedRect(const SDL_FRect& rect, float radius, platform::Color color, float opacity, float rotation);
    void StrokeRoundedRect(const SDL_FRect& rect, float radius, float borderWidth, platform::Color color,
                           float opacity, float rotation);
    /// A mask of the coverage of a w x h rounded rectangle (or its ring); null on failure.
    const Picture* ShapeMask(int w, int h, int radius, int ring);
    void DrawShape(const SDL_FRect& rect, float radius, int ring, platform::Color color, float opacity,
                   float rotation);
    /// `part` of `picture` (all of it when null) in `rect`: a mask in `color`, other pictures
    /// their own colours times `color`.
    void DrawPicture(const Picture& picture, const SDL_Rect* part, const SDL_FRect& rect, platform::Color color,
                     float opacity, float rotation);
    void DrawText(const platform::GameObject& object, const std::string& text, float fontSize, bool bold,
                  int align, platform::Color color, float opacity, float rotation, float padding);
    /// A text field's text, its lines when it is a text area, and the caret when it has the focus.
    void DrawFieldText(const platform::GameObject& object, const platform::TextInput& input, platform::Color ink,
                       platform::Color caretInk, float opacity);
    /// `text` with its left edge at `x` and its top at `y` (window pixels).
    void DrawTextAt(const std::string& text, int pixelSize, float x, float y, platform::Color color, float opacity,
                    platform::TextMarks marks = platform::TextMarks::Plain);

    SDL_Window* m_window { nullptr };
    std::unique_ptr<Compositor> m_compositor;
    std::unique_ptr<TextRenderer> m_text;
    platform::Subscription m_textMeasure;       ///< the widgets measure text with m_text's fonts
    platform::Subscription m_textExtentMeasure; ///< and the screens' flow their wrapped texts
    std::unique_ptr<SpriteCache> m_sprites;
    std::map<std::uint64_t, std::unique_ptr<Shape>> m_shapes;
    std::vector<Drawn> m_drawn;   ///< what the picture in the back buffer shows
    std::vector<Drawn> m_planned; ///< what the next one shows
    bool m_hasPicture { false };  ///< the back buffer holds the picture of m_drawn
    int m_pictureWidth { 0 };
    int m_pictureHeight { 0 };
    std::vector<SDL_Rect> m_areas; ///< what the last Draw drew again, when not whole
    SDL_Rect m_area {};            ///< the window pixels this pass draws
    bool m_wholePass { true };     ///< this pass draws the whole picture
    std::int64_t m_lastDrawnArea { 0 };
    std::uint64_t m_shapesSwept { 0 }; ///< the frame unused shapes were last freed
    std::string m_screen;              ///< the shown screen, as of the last Draw
    bool m_screenChanged { false };    ///< and it has not been drawn whole yet
    std::uint64_t m_trimmedAt { 0 };   ///< SDL ticks when the heap's free pages were last given back
    Config m_config {};
    std::string m_error;
    float m_scale { 1 }; ///< window pixels per canvas pixel
    float m_offsetX { 0 };
    float m_offsetY { 0 };
    std::uint64_t m_frame { 0 };
    double m_time { 0 };
    const platform::GameObject* m_focused { nullptr };
    bool m_sdlStarted { false };
    bool m_software { false }; ///< drawing into the app's canvas, whose pixels stay
    bool m_locked { false };   ///< drawing inside a control that is not interactable
};

} // namespace velquin::host
