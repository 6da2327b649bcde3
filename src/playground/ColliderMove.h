// The trigger placed at each new touch on the playground: the first gem it touches is bumped
// back the way it came at speed 2 (m/s), and the tap then creates no gem. Gone after its first
// bump, or after 0.3 s without one.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Types.h"
#include "platform/physics/Physics2D.h"

namespace velquin {

class ColliderMove : public platform::Component, public platform::ContactHandler {
public:
    static constexpr float BUMP_SPEED = 2.0f; ///< metres per second
    static constexpr double LIFE_SECONDS = 0.3;

    /// Its position on the canvas.
    platform::Vec2 pos() const;

    void Awake() override;
    void Update() override;
    void OnTriggerEnter2D(platform::Rigidbody2D& other) override;

private:
    double m_startTime { 0 };
    bool m_bUsed { false };
};

} // namespace velquin
