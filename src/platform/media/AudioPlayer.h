// The audio-player seam: one sound that can be started and asked whether it still plays.
// Nothing in the app makes one yet: the desktop host has no audio output, and only tests make a
// player (scripting how long it plays) for Shared::PlayAudioSource. Not a mixer and not a
// resource loader: whoever creates a player has chosen its sound.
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
