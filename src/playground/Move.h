// The motion of one gem: a size-dependent speed, a random jitter every 0.3 s, a push toward the
// side the phone is tilted at most every 0.1 s per axis, a limited life, and after a collision
// its speed restored in the direction it bounced to. Speeds are sizeOffset / size in metres
// per second (Physics2D converts to canvas pixels).
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Types.h"
#include "platform/physics/Physics2D.h"

namespace velquin {

class Move : public platform::Component, public platform::ContactHandler {
public:
    /// Strength of one tilt push relative to the base speed ("Gravity Force" on the options panel).
    static float goopSpeed;

    float size { 1 };
    float halfLife { 30 };         ///< seconds of life after the motion starts
    float velocityChange { 0.3f }; ///< seconds between two jitters
    float brownianSpeedScale { 0.2f };
    float goopAddTime { 0.1f }; ///< seconds between two tilt pushes on one axis
    float horizontalLimit { 0.2f };
    float velocityIncrease { 1 };
    double startingTime { 0 };
    double timeSinceVelocityChange { 0 };
    double xTimeOffset { 0 };
    double yTimeOffset { 0 };
    /// Set once the gem has been queued for removal, so that it leaves the field only once.
    bool bLeftField { false };

    /// The body's velocity, in metres per second.
    platform::Vec2 Pos() const;
    void SetPos(platform::Vec2 velocity);

    void Start() override;
    void Update() override;
    void OnCollisionEnter2D(platform::Rigidbody2D& other) override;

    /// The base speed of this gem.
    float Speed() const;
};

} // namespace velquin
