/*
 * Installs its recording media for its lifetime; destruction sets null, not the media before it.
 */
#include "support/FakeMedia.h"

namespace velquin::testing {

FakeMedia::FakeMedia() : m_media(std::make_shared<platform::RecordingMedia>())
{
    platform::Media::SetCurrent(m_media);
}

FakeMedia::~FakeMedia() { platform::Media::SetCurrent(nullptr); }

} // namespace velquin::testing
