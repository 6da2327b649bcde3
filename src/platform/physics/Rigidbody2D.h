// A body of the 2D physics world on an object, with one circular collider: dynamic (moved by
// the world), kinematic (moved by its velocity, pushes dynamic bodies, is not pushed) or
// static. Velocity is in metres per second; the collider's radius is a fraction of the object's
// drawn width (size x scale), so a body grows with its object.
//
// The body follows its object: a position or scale set in code between steps moves or resizes
// it at the next step, and after each step the world writes the body's position back. Created
// with its component, removed with it; hidden objects and disabled bodies leave the world.
#pragma once

#include <memory>

#include "platform/engine/Component.h"
#include "platform/engine/Types.h"

class b2Body;

namespace velquin::platform {

class Physics2D;

enum class BodyType { Dynamic,
                      Kinematic,
                      Static };

/// The settings of a body, for AddComponent<Rigidbody2D>(def).
struct BodyDef {
    BodyType type { BodyType::Dynamic };
    float mass { 1 }; ///< kg
    float gravityScale { 1 };
    bool isTrigger { false };      ///< reports trigger contacts and is passed through
    float radiusFraction { 0.5f }; ///< collider radius as a fraction of the drawn width
    float restitution { 1 };
    float friction { 0 };
    float linearDamping { 0 };
    /// Background motion that may be shown at a lower frame rate (Physics2D::kAmbientPeriod).
    bool ambient { false };
};

class Rigidbody2D : public Component {
public:
    Rigidbody2D() = default;
    explicit Rigidbody2D(const BodyDef& def) : m_def(def) { }
    ~Rigidbody2D() override;

    BodyType Type() const { return m_def.type; }
    void SetType(BodyType type);
    float Mass() const { return m_def.mass; }
    void SetMass(float kg);
    float GravityScale() const { return m_def.gravityScale; }
    void SetGravityScale(float scale);
    bool IsTrigger() const { return m_def.isTrigger; }
    bool Ambient() const { return m_def.ambient; }
    void SetAmbient(bool ambient) { m_def.ambient = ambient; }
    /// True while the next step may move it: a shown body that is not static and is awake.
    bool Moving() const;

    /// Metres per second.
    Vec2 Velocity() const;
    void SetVelocity(Vec2 metresPerSecond);

    void Awake() override;
    void OnDestroy() override;

    // Used by Physics2D around each step.
    void SyncIn();
    void SyncOut();

private:
    void CreateBody();
    void DestroyBody();
    void RebuildFixture(float radiusMetres);
    float RadiusMetres() const;

    BodyDef m_def {};
    std::weak_ptr<Physics2D> m_world;
    b2Body* m_body { nullptr };
    Vec2 m_velocity {};       ///< until the body exists
    Vec2 m_syncedPosition {}; ///< the layout position the body had after the last step
    float m_radius { 0 };     ///< metres, of the current fixture
    bool m_registered { false };
};

} // namespace velquin::platform
