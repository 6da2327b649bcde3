// The media seam: what the app asks of the phone's media and device services beyond the screen:
// one vibration, opening an address in the system browser, and full-screen video playback. The
// host supplies the real services; until it does (and in tests) Current() is a default that
// only counts and remembers what was asked, so nothing reaches the machine.
//
// The calls do not wait: a video plays over the shown screen while the frame loop runs on, and
// a video that cannot be played is only warned about.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Types.h"

namespace velquin::platform {

class Media {
public:
    virtual ~Media() = default;

    /// Vibrates the phone once (a short pulse).
    virtual void Vibrate() = 0;
    /// Opens `url` in the system's browser.
    virtual void OpenURL(const std::string& url) = 0;
    /// Plays the packed video `path` (under resources/Video) full-screen over `background`,
    /// with full playback controls, scaled to fit with its aspect ratio kept.
    virtual void PlayFullScreenMovie(const std::string& path, Color background) = 0;

    /// The process's media services; a RecordingMedia until SetCurrent.
    static Media& Current();
    /// Replaces the process's media services; nullptr restores a fresh RecordingMedia.
    static void SetCurrent(std::shared_ptr<Media> media);
};

/// Media services that do nothing but remember what was asked, in order.
class RecordingMedia : public Media {
public:
    void Vibrate() override { ++vibrations; }
    void OpenURL(const std::string& url) override { openedUrls.push_back(url); }
    void PlayFullScreenMovie(const std::string& path, Color background) override
    {
        movies.push_back(path);
        movieBackgrounds.push_back(background);
    }

    int vibrations { 0 };
    std::vector<std::string> openedUrls;
    std::vector<std::string> movies;
    std::vector<Color> movieBackgrounds; ///< one per entry of movies
};

} // namespace velquin::platform
