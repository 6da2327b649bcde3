// A button's small reward: the phone vibrates once, in a timed call right after the click.
#pragma once

#include "platform/engine/Component.h"

namespace velquin {

class GemButtonEffect : public platform::Component {
public:
    static constexpr const char* VIBRATE_CALL = "Vibrate";
    /// Bound to the button's click: one vibration through the media seam, after 0 s.
    void GemEffect();
};

} // namespace velquin
