// The phone's acceleration as the gems read it: refreshed from Input when it starts and every
// frame, and rounded to one decimal place (midpoints to even) for the tilt rules of Move.
// One lives on the persistent object beside the gem field.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Types.h"

namespace velquin {

class AccelerometerSensor : public platform::Component {
public:
    /// Acceleration in g along the device's axes; (0, -1, 0) held upright.
    static platform::Vec3 sensorValue;
    /// x rounded to one decimal place.
    static float horizontalVar();
    /// y rounded to one decimal place.
    static float verticleVar();
    /// `value` rounded to one decimal place, midpoints to even.
    static float RoundToTenths(float value);

    void Start() override;
    void Update() override;
};

} // namespace velquin
