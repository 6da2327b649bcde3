/*
 * Steers a gem by changing its body's velocity: Update reads it once, adds the due jitter and tilt
 * pushes, and writes it back once. Size and Gems::sizeOffset set the strength of all of them, so
 * big gems are slower and are pushed less. A collision resets the speed, which keeps jitters and
 * pushes from piling up for good.
 */
#include "playground/Move.h"

#include <cmath>

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/StaticReset.h"
#include "platform/physics/Rigidbody2D.h"
#include "playground/AccelerometerSensor.h"
#include "playground/Gems.h"

namespace velquin {

using platform::Vec2;

float Move::goopSpeed = 0.07f;

namespace {
platform::StaticReset s_reset([] { Move::goopSpeed = 0.07f; });

// A vertical reading above this lets gems rise (the phone held flat), below the other one sink
// (held upright); in between they are left alone.
constexpr float kRiseAbove = -0.3f;
constexpr float kSinkBelow = -0.8f;
} // namespace

Vec2 Move::Pos() const
{
    const auto* body = Object().GetComponent<platform::Rigidbody2D>();
    return body ? body->Velocity() : Vec2 {};
}

// Despite the name this sets the velocity; the position follows from the physics body.
void Move::SetPos(Vec2 velocity)
{
    if (auto* body = Object().GetComponent<platform::Rigidbody2D>())
        body->SetVelocity(velocity);
}

float Move::Speed() const { return Gems::sizeOffset / size; }

void Move::Start()
{
    const double now = platform::Engine::Get().Time();
    // All clocks start together, so the first jitter and tilt push wait out their interval.
    startingTime = timeSinceVelocityChange = xTimeOffset = yTimeOffset = now;
}

void Move::Update()
{
    const double now = platform::Engine::Get().Time();
    Vec2 v = Pos();
    if (now - timeSinceVelocityChange > velocityChange) {
        const Vec2 d = Gems::RandomDirection();
        // At size 1 and sizeOffset 1.5 the jitter adds 0.2 * 1.5 = 0.3 m/s in a random direction.
        const float k = brownianSpeedScale * Speed();
        v = { v.x + d.x * k, v.y + d.y * k };
        timeSinceVelocityChange = now;
    }
    // This only queues the gem; RemoveGems destroys it later, so the object can still be used
    // below.
    if (now - startingTime > halfLife && !bLeftField)
        Gems::LeaveField(Object());
    const float push = goopSpeed * Speed();
    if (now - xTimeOffset > goopAddTime) {
        const float horizontal = AccelerometerSensor::horizontalVar();
        if (horizontal > horizontalLimit) {
            v.x += push;
            // Restarted only by a push, so a phone tilted after lying level is answered at once.
            xTimeOffset = now;
        } else if (horizontal < -horizontalLimit) {
            v.x -= push;
            xTimeOffset = now;
        }
    }
    if (now - yTimeOffset > goopAddTime) {
        const float vertical = AccelerometerSensor::verticleVar();
        if (vertical > kRiseAbove) {
            v.y += push;
            yTimeOffset = now;
        } else if (vertical < kSinkBelow) {
            v.y -= push;
            yTimeOffset = now;
        }
    }
    SetPos(v);
}

void Move::OnCollisionEnter2D(platform::Rigidbody2D& /*other*/)
{
    auto* body = Object().GetComponent<platform::Rigidbody2D>();
    if (!body || body->Type() == platform::BodyType::Static)
        return;
    const Vec2 v = body->Velocity();
    const float length = std::hypot(v.x, v.y);
    // A body brought to a standstill has no direction to restore and is left to the next jitter.
    if (length > 0) {
        const float speed = velocityIncrease * Speed();
        body->SetVelocity({ v.x / length * speed, v.y / length * speed });
    }
    // Gives the bounce a full interval before a jitter bends it.
    timeSinceVelocityChange = platform::Engine::Get().Time();
}

} // namespace velquin
