/*
 * Swells and shrinks the button's scale once after each wait. Update runs in two states: while
 * pulse is false it waits for pulseTime to pass since startTime, and while true it moves the scale
 * by one step per call, in the direction increase gives.
 */
#include "playground/DemoPulse.h"

#include "platform/app/App.h"
#include "platform/app/Random.h"
#include "platform/engine/Engine.h"

namespace velquin {

void DemoPulse::changeIncrease() { increase = !increase; }

void DemoPulse::Start()
{
    if (!demoButton)
        demoButton = Object().GetRef();
    startTime = platform::Engine::Get().Time();
}

void DemoPulse::Update()
{
    platform::GameObject* button = demoButton.Get();
    // With reduced motion the hint stays at rest.
    if (!button || platform::App().accessibility.reduceMotion)
        return;
    const double now = platform::Engine::Get().Time();
    auto& scale = button->GetLayout().scale;
    if (!pulse) {
        if (now - startTime > pulseTime) {
            pulse = true;
            increase = true;
        }
        return;
    }
    if (increase) {
        // The call that finds the scale at its top only turns the direction; shrinking begins with
        // the next one.
        if (scale.x >= PULSE_MAX) {
            changeIncrease();
        } else {
            scale.x += PULSE_STEP;
            scale.y += PULSE_STEP;
        }
    } else if (scale.x <= 1.0f) {
        // Back at rest exactly, so float steps never drift the resting size.
        scale.x = scale.y = 1.0f;
        pulse = false;
        // Each wait after a pulse is drawn anew around FIRST_WAIT and counted from the pulse's
        // end.
        pulseTime = FIRST_WAIT + platform::Random::Range(-WAIT_SPREAD, WAIT_SPREAD);
        startTime = now;
    } else {
        scale.x -= PULSE_STEP;
        scale.y -= PULSE_STEP;
    }
}

} // namespace velquin
