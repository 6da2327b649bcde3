/*
 * Holds the process's one Media in a static pointer, filled on demand by Current() and emptied
 * through a callback given to StaticReset.
 */
#include "platform/media/Media.h"

#include "platform/engine/StaticReset.h"

namespace velquin::platform {

namespace {
std::shared_ptr<Media> s_media;
StaticReset s_reset([] { s_media.reset(); });
} // namespace

Media& Media::Current()
{
    if (!s_media)
        s_media = std::make_shared<RecordingMedia>();
    return *s_media;
}

void Media::SetCurrent(std::shared_ptr<Media> media) { s_media = std::move(media); }

} // namespace velquin::platform
