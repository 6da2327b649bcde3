// The in-window video player: one clip over the shown screen, on its own background, scaled to
// fit with its aspect kept, with controls a finger can work (play/pause, a seek bar with the
// elapsed and total time, sound on and off, close; each at least 130 canvas pixels), and the
// captions of the app's language drawn into the picture by mpv. It lives on a root object of
// the screen that was shown, so the frame loop and that screen keep running under it; closing
// it, or the clip's end, leaves that screen as it was. mpv (MpvVideo) decodes and times the
// clip; the picture is drawn into a texture that the renderer shows as the image "VideoPicture".
//
// While it shows, the back key closes it, and the app going to the background pauses it.
//
// Nothing shows until mpv has opened the file: a file mpv cannot play is warned about and the
// player goes away without having covered the screen.
#pragma once

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/MpvVideo.h"
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/HookHandle.h"
#include "platform/engine/Types.h"

namespace velquin::platform {
class Button;
class Image;
class Label;
class Slider;
} // namespace velquin::platform

namespace velquin::host {

class Renderer;

class VideoPlayer : public platform::Component {
public:
    struct Clip {
        std::filesystem::path file;
        std::string name; ///< as asked for, for traces and scripts
        platform::Color background {};
        MpvVideo::Options play; ///< audio, captions, sound, where and how it opens
        platform::Vec2 canvas { 1080, 1920 };
    };

    VideoPlayer(Renderer& renderer, Clip clip);
    ~VideoPlayer() override;

    void Awake() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;

    const std::string& ClipName() const { return m_clip.name; }
    /// True once a picture of the clip has been drawn, until the player closes.
    bool PictureShown() const { return m_pictureShown && !m_closed; }
    bool Closed() const { return m_closed; }
    MpvVideo::FrameCounts Counts() const;
    /// Stops the clip and removes the player at the end of the frame.
    void Close();

private:
    void Build();
    void Show();
    void DrawPicture();
    void UpdateControls();

    Renderer& m_renderer;
    Clip m_clip;
    std::unique_ptr<MpvVideo> m_video;
    std::string m_sprite;
    std::chrono::steady_clock::time_point m_openedAt {};
    bool m_shown { false };
    bool m_pictureShown { false };
    bool m_closed { false };
    platform::HookHandle m_frameNeed; ///< frames paced by the decoder's pictures while it plays
    platform::ObjectRef m_backOwner;  ///< the screen's back action, put back on close
    std::function<void()> m_backAction;

    platform::Rect m_area {}; ///< where the picture may go, canvas pixels
    platform::GameObject* m_screen { nullptr };
    platform::GameObject* m_picture { nullptr };
    platform::Image* m_playPauseIcon { nullptr };
    platform::Image* m_muteIcon { nullptr };
    platform::Slider* m_seek { nullptr };
    platform::Label* m_time { nullptr };

    SDL_Texture* m_texture { nullptr };
    std::uint64_t m_textureGeneration { 0 }; ///< of the SDL renderer it was made on
    int m_textureWidth { 0 };
    int m_textureHeight { 0 };
};

} // namespace velquin::host
