// The audio-player seam: one sound that can be started and asked whether it still plays. The
// host plays it through its audio output; a test scripts how long it plays. Not a mixer and not
// a resource loader: whoever creates a player has chosen its sound.
#pragma once

#include <string>

namespace velquin::platform {

class AudioPlayer {
public:
    virtual ~AudioPlayer() = default;
    /// The player's name, as traces show it.
    virtual std::string Name() const = 0;
    /// Starts playback from the beginning.
    virtual void Play() = 0;
    /// True while the sound plays.
    virtual bool IsPlaying() const = 0;
};

} // namespace velquin::platform
