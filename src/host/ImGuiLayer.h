// The host's side of the immediate-mode overlays: owns the Dear ImGui context (display size =
// the phone's screen in pixels, the DejaVu font, a dark style that reads on any screen), takes
// the pointer first (a press on a widget drawn last frame belongs to the overlay until it is
// released; anything else goes to the screen below), and draws the engine's GUI phase over the
// drawn screen with SDL's renderer. Overlays are laid out in screen pixels, not in the canvas
// the screens scale from, as a phone's developer overlays are.
//
// The drawing is our own short loop over ImGui's draw lists: Debian's libimgui-dev ships the
// SDL_Renderer backend only as an example source, not in its library.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "platform/engine/Types.h"

namespace velquin::host {

class Renderer;

class ImGuiLayer {
public:
    ImGuiLayer() = default;
    ~ImGuiLayer();
    ImGuiLayer(const ImGuiLayer&) = delete;
    ImGuiLayer& operator=(const ImGuiLayer&) = delete;

    /// Creates the context and the font's atlas; the texture is made on `renderer`'s SDL renderer
    /// when an overlay is first drawn. False when the atlas cannot be made.
    bool Open(SDL_Window* window, const Renderer& renderer);
    /// Gives the context the phone's screen size (the renderer's output, in pixels); before each
    /// engine frame, so the overlays' rows follow a resized window. The font texture is made
    /// again when SDL's renderer was.
    void UpdateDisplaySize();

    // The pointer, in window points as SDL's mouse events give them.

    /// True when an overlay widget drawn last frame lies under the point.
    bool Covers(float x, float y) const;
    /// True when the press belongs to the overlay (and the screen must not see it).
    bool PointerDown(float x, float y);
    /// True while the overlay holds the pointer.
    bool PointerMove(float x, float y);
    /// True when the release ends a press that the overlay held.
    bool PointerUp(float x, float y);

    /// Draws the last GUI phase's widgets over the screen; between Renderer::Draw and Present.
    void Draw();
    /// True when the last GUI phase drew an overlay (the frame is drawn while one is shown).
    bool Shown() const;

private:
    platform::Vec2 ToScreen(float x, float y) const;
    /// What the draw lists name the font texture by, before it is made.
    void* FontId();
    /// The font texture, made on first use; null when it cannot be made.
    SDL_Texture* FontTexture();

    SDL_Window* m_window { nullptr };
    const Renderer* m_host { nullptr };
    SDL_Renderer* m_renderer { nullptr };
    std::uint64_t m_generation { 0 }; ///< of the SDL renderer the font texture was made on
    SDL_Texture* m_font { nullptr };
    bool m_holding { false };
};

} // namespace velquin::host
