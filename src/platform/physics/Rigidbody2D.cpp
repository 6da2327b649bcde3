/*
 * Ties an object's layout to one Box2D body with a single circular fixture. Awake creates the body
 * and registers it with the shared world; OnDestroy or the destructor undoes both. Around a step,
 * SyncIn carries changes of position, size and enabled state made in code into Box2D, and SyncOut
 * writes the resulting position back, with m_syncedPosition telling the two kinds of movement
 * apart. The setters also keep their value in the component, so one called before Awake takes
 * effect when the body is made.
 */
#include "platform/physics/Rigidbody2D.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/engine/GameObject.h"
#include "platform/physics/Physics2D.h"

namespace velquin::platform {

namespace {
constexpr float kPpm = Physics2D::kPixelsPerMetre;
constexpr float kMinRadius = 0.01f; // metres; Box2D wants a shape of some size

b2BodyType ToBox2D(BodyType type)
{
    switch (type) {
    case BodyType::Static: return b2_staticBody;
    case BodyType::Kinematic: return b2_kinematicBody;
    case BodyType::Dynamic: break;
    }
    return b2_dynamicBody;
}
} // namespace

Rigidbody2D::~Rigidbody2D() { DestroyBody(); }

void Rigidbody2D::Awake() { CreateBody(); }

void Rigidbody2D::OnDestroy() { DestroyBody(); }

float Rigidbody2D::RadiusMetres() const
{
    const Layout& layout = Object().GetLayout();
    const float width = std::fabs(layout.size.x * layout.scale.x);
    // A 200 px wide object with fraction 0.5 gives 200 * 0.5 / 100 = 1 m. A zero width gives
    // kMinRadius, which also keeps the area that RebuildFixture divides by above zero.
    return std::max(kMinRadius, width * m_def.radiusFraction / kPpm);
}

void Rigidbody2D::CreateBody()
{
    if (m_body)
        return;
    auto world = Physics2D::Shared();
    m_world = world;
    const Layout& layout = Object().GetLayout();
    b2BodyDef def;
    def.type = ToBox2D(m_def.type);
    def.position.Set(layout.position.x / kPpm, layout.position.y / kPpm);
    def.linearVelocity.Set(m_velocity.x, m_velocity.y);
    def.gravityScale = m_def.gravityScale;
    def.linearDamping = m_def.linearDamping;
    def.fixedRotation = true;
    def.userData.pointer = reinterpret_cast<uintptr_t>(this);
    m_body = world->World().CreateBody(&def);
    m_syncedPosition = layout.position;
    RebuildFixture(RadiusMetres());
    world->Add(*this);
    m_registered = true;
}

void Rigidbody2D::DestroyBody()
{
    // OnDestroy and the destructor both come here; the flag makes the second call do nothing.
    if (!m_registered)
        return;
    m_registered = false;
    // A world that is already gone has freed its bodies, so then the pointer is only cleared.
    if (auto world = m_world.lock()) {
        world->Remove(*this);
        if (m_body)
            world->World().DestroyBody(m_body);
    }
    m_body = nullptr;
}

void Rigidbody2D::RebuildFixture(float radiusMetres)
{
    if (!m_body)
        return;
    if (b2Fixture* old = m_body->GetFixtureList())
        m_body->DestroyFixture(old);
    b2CircleShape circle;
    circle.m_radius = radiusMetres;
    b2FixtureDef def;
    def.shape = &circle;
    // Box2D computes mass as density times area, so dividing by the circle's area keeps the set
    // mass at any radius: 2 kg at 0.5 m gives about 2.55 kg per square metre.
    def.density = m_def.mass / (std::numbers::pi_v<float> * radiusMetres * radiusMetres);
    def.friction = m_def.friction;
    def.restitution = m_def.restitution;
    def.isSensor = m_def.isTrigger;
    m_body->CreateFixture(&def);
    m_radius = radiusMetres;
}

void Rigidbody2D::SetType(BodyType type)
{
    m_def.type = type;
    if (m_body && m_world.lock())
        m_body->SetType(ToBox2D(type));
}

void Rigidbody2D::SetMass(float kg)
{
    m_def.mass = kg;
    if (m_body && m_world.lock())
        if (b2Fixture* fixture = m_body->GetFixtureList()) {
            fixture->SetDensity(kg / (std::numbers::pi_v<float> * m_radius * m_radius));
            // A new density does not change the body's mass until this call.
            m_body->ResetMassData();
        }
}

void Rigidbody2D::SetGravityScale(float scale)
{
    m_def.gravityScale = scale;
    if (m_body && m_world.lock())
        m_body->SetGravityScale(scale);
}

bool Rigidbody2D::Moving() const
{
    return m_body && !m_world.expired() && m_def.type != BodyType::Static && m_body->IsEnabled() && m_body->IsAwake();
}

Vec2 Rigidbody2D::Velocity() const
{
    if (m_body && !m_world.expired()) {
        const b2Vec2 v = m_body->GetLinearVelocity();
        return { v.x, v.y };
    }
    return m_velocity;
}

void Rigidbody2D::SetVelocity(Vec2 metresPerSecond)
{
    m_velocity = metresPerSecond;
    if (m_body && m_world.lock()) {
        m_body->SetLinearVelocity({ metresPerSecond.x, metresPerSecond.y });
        // Box2D wakes a body by itself only for a nonzero velocity.
        m_body->SetAwake(true);
    }
}

void Rigidbody2D::SyncIn()
{
    const bool live = IsActiveAndEnabled() && !Object().IsDestroyed();
    if (m_body->IsEnabled() != live)
        m_body->SetEnabled(live);
    if (!live)
        return;
    const Layout& layout = Object().GetLayout();
    // SyncOut leaves the layout equal to m_syncedPosition, so a difference means that code moved
    // the object since.
    if (layout.position != m_syncedPosition) {
        m_body->SetTransform({ layout.position.x / kPpm, layout.position.y / kPpm }, 0.0f);
        m_body->SetAwake(true);
        m_syncedPosition = layout.position;
    }
    // The tolerance of 0.0001 m is 0.01 px, so rounding alone does not rebuild the fixture.
    if (const float r = RadiusMetres(); std::fabs(r - m_radius) > 1e-4f)
        RebuildFixture(r);
}

void Rigidbody2D::SyncOut()
{
    if (!m_body->IsEnabled() || m_def.type == BodyType::Static)
        return;
    const b2Vec2 p = m_body->GetPosition();
    m_syncedPosition = { p.x * kPpm, p.y * kPpm };
    Object().GetLayout().position = m_syncedPosition;
}

} // namespace velquin::platform
