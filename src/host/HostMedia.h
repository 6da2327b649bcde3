// The desktop's media services: vibration through SDL haptics when the machine has a haptic
// device, otherwise a short flash along the canvas edge so that a desktop user sees when the
// phone would vibrate; addresses opened with SDL_OpenURL; packed videos played in the window by
// a VideoPlayer, with the captions of the app's language beside the clip ("<clip>.<Language>.srt",
// else English's). A video that is missing is warned about and nothing else changes.
#pragma once

#include <SDL.h>

#include <filesystem>
#include <string>

#include "host/VideoPlayer.h"
#include "platform/engine/Ref.h"
#include "platform/media/Media.h"

namespace velquin::host {

class Renderer;

class HostMedia : public platform::Media {
public:
    struct Config {
        std::filesystem::path videoFolder; ///< resources/Video
        bool audio { true };               ///< false headless: videos play without audio output
        bool muted { false };              ///< the phone is silenced: videos start muted
    };

    HostMedia(Renderer& renderer, Config config);
    ~HostMedia() override;

    void Vibrate() override;
    void OpenURL(const std::string& url) override;
    void PlayFullScreenMovie(const std::string& path, platform::Color background) override;

    /// The player on screen, or nullptr.
    VideoPlayer* Player() const;

    /// The caption file of `clip` for `language` ("German"), else English's, else empty.
    static std::filesystem::path CaptionsFor(const std::filesystem::path& clip, const std::string& language);

private:
    void FlashEdge();

    Renderer& m_renderer;
    Config m_config;
    platform::Ref<VideoPlayer> m_player;
    bool m_hapticTried { false };
    SDL_Haptic* m_haptic { nullptr };
};

} // namespace velquin::host
