// A gentle pulse that draws the eye to the button it sits on: about every 6 s its scale grows
// by 0.008 a frame up to 1.08 and shrinks back to 1. The steps are per frame, so a pulse lasts
// about 20 frames.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"

namespace velquin {

class DemoPulse : public platform::Component {
public:
    static constexpr float PULSE_STEP = 0.008f;
    static constexpr float PULSE_MAX = 1.08f;
    static constexpr float FIRST_WAIT = 6.0f; ///< seconds
    static constexpr float WAIT_SPREAD = 0.75f;

    float pulseTime { FIRST_WAIT };
    double startTime { 0 };
    bool pulse { false };
    bool increase { true };
    platform::ObjectRef demoButton;

    /// Reverses the direction of a running pulse.
    void changeIncrease();

    void Start() override;
    void Update() override;
};

} // namespace velquin
