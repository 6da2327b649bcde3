/*
 * Waits from Awake for a first contact or the time limit, whichever comes first. Either one sets
 * m_bUsed and destroys the object, so the other can no longer act.
 */
#include "playground/ColliderMove.h"

#include <cmath>

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/physics/Rigidbody2D.h"
#include "playground/Gems.h"

namespace velquin {

platform::Vec2 ColliderMove::pos() const { return Object().GetLayout().position; }

void ColliderMove::Awake() { m_startTime = platform::Engine::Get().Time(); }

void ColliderMove::Update()
{
    if (!m_bUsed && platform::Engine::Get().Time() - m_startTime > LIFE_SECONDS) {
        m_bUsed = true;
        platform::Engine::Get().Destroy(Object());
    }
}

void ColliderMove::OnTriggerEnter2D(platform::Rigidbody2D& other)
{
    if (m_bUsed)
        return;
    m_bUsed = true;
    const platform::Vec2 v = other.Velocity();
    // Velocity (3, 4) has length 5 and becomes (-1.2, -1.6). A gem at rest has no direction, and
    // the test avoids dividing by zero.
    const float length = std::hypot(v.x, v.y);
    if (length > 0)
        other.SetVelocity({ -v.x / length * BUMP_SPEED, -v.y / length * BUMP_SPEED });
    Gems::createGem = false;
    platform::Engine::Get().Destroy(Object());
}

} // namespace velquin
