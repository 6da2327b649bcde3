#include "playground/GemButtonEffect.h"

#include "platform/Media.h"

namespace velquin {

void GemButtonEffect::GemEffect()
{
    Invoke(VIBRATE_CALL, 0, [] { platform::Media::Current().Vibrate(); });
}

} // namespace velquin
