/*
 * Queues the phone's vibration as a zero-delay timed call named by VIBRATE_CALL.
 */
#include "playground/GemButtonEffect.h"

#include "platform/media/Media.h"

namespace velquin {

void GemButtonEffect::GemEffect()
{
    Invoke(VIBRATE_CALL, 0, [] { platform::Media::Current().Vibrate(); });
}

} // namespace velquin
