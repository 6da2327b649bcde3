/*
 * Copies the input acceleration into one static vector at Start and at each Update; the rounded
 * readings are worked out from it on demand.
 */
#include "playground/AccelerometerSensor.h"

#include <cmath>

#include "platform/engine/Input.h"
#include "platform/engine/StaticReset.h"

namespace velquin {

platform::Vec3 AccelerometerSensor::sensorValue {};

namespace {
// The static value outlasts the component, so a reset to zero is registered for it.
platform::StaticReset s_reset([] { AccelerometerSensor::sensorValue = {}; });
}

// 0.25 becomes 2.5, then 2, giving 0.2; 0.75 becomes 7.5, then 8, giving 0.8.
float AccelerometerSensor::RoundToTenths(float value)
{
    // nearbyint rounds halves to even in the default rounding mode.
    return static_cast<float>(std::nearbyint(static_cast<double>(value) * 10.0) / 10.0);
}

float AccelerometerSensor::horizontalVar() { return RoundToTenths(sensorValue.x); }

float AccelerometerSensor::verticleVar() { return RoundToTenths(sensorValue.y); }

void AccelerometerSensor::Start() { sensorValue = platform::Input::Acceleration(); }

void AccelerometerSensor::Update() { sensorValue = platform::Input::Acceleration(); }

} // namespace velquin
