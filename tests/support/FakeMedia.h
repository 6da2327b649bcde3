// A recording Media for tests: installs itself as the process's media services for its life
// and remembers every vibration, address and video asked for.
//
//   FakeMedia media;
//   ... run the screen ...
//   EXPECT_EQ(media->vibrations, 1);
#pragma once

#include <memory>

#include "platform/media/Media.h"

namespace velquin::testing {

class FakeMedia {
public:
    FakeMedia();
    ~FakeMedia();
    FakeMedia(const FakeMedia&) = delete;
    FakeMedia& operator=(const FakeMedia&) = delete;

    platform::RecordingMedia* operator->() const { return m_media.get(); }
    platform::RecordingMedia& get() const { return *m_media; }

private:
    std::shared_ptr<platform::RecordingMedia> m_media;
};

} // namespace velquin::testing
