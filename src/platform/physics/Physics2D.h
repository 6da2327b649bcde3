// The 2D physics seam on Box2D 2.4: one world per process, stepped once per engine fixed step
// (0.02 s). Bodies are Rigidbody2D components; their positions live in canvas pixels on the
// object's layout, their velocities in metres per second, and kPixelsPerMetre converts
// between them (Box2D is tuned for objects of 0.1 to 10 m, our gems are 50 to 400 px).
//
// Contacts that begin during a step are collected and reported after the step, never during
// it, to the ContactHandler components of both bodies' objects. What a handler does (set a
// velocity, destroy an object) therefore never meets Box2D in the middle of its solver.
//
// Not a scene graph: a body follows its object's own layout position, so every body of the
// world should sit under the same unrotated, unscaled parent (the screen's canvas).
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/engine/FrameNeed.h"
#include "platform/engine/HookHandle.h"
#include "platform/engine/Ref.h"

class b2World;

namespace velquin::platform {

class Rigidbody2D;

/// Implemented by components that want to hear about their object's contacts. Only enabled
/// components of shown objects hear them.
class ContactHandler {
public:
    virtual ~ContactHandler() = default;
    /// A contact between this object's solid body and `other` began in the last step; the
    /// velocities are those after the step.
    virtual void OnCollisionEnter2D(Rigidbody2D& /*other*/) { }
    /// A contact in which one of the two is a trigger began in the last step.
    virtual void OnTriggerEnter2D(Rigidbody2D& /*other*/) { }
};

class Physics2D {
public:
    /// Canvas pixels per physics metre.
    static constexpr float kPixelsPerMetre = 100.0f;
    /// Gravity of the world in m/s^2 (a body scales it with its gravity scale).
    static constexpr float kGravity = -9.81f;
    /// Frames a second apart that ambient bodies need when nothing else moves: two fixed steps,
    /// so that each frame moves them evenly.
    static constexpr double kAmbientPeriod = 0.04;

    /// The process's world; made (and hooked to the engine's fixed step) on first use.
    static Physics2D& Get();
    /// The world as a handle that bodies keep, so that a body outliving the world is a no-op.
    static std::shared_ptr<Physics2D> Shared();

    Physics2D();
    ~Physics2D();
    Physics2D(const Physics2D&) = delete;
    Physics2D& operator=(const Physics2D&) = delete;

    /// Copies every body's object state in, advances the world by `seconds`, copies positions
    /// out and reports the contacts that began. The engine's fixed-step hook calls it.
    void Step(float seconds);
    std::size_t BodyCount() const { return m_bodies.size(); }
    b2World& World() { return *m_world; }

    // Used by Rigidbody2D.
    void Add(Rigidbody2D& body);
    void Remove(Rigidbody2D& body);
    void OnContactBegan(Rigidbody2D& a, Rigidbody2D& b, bool trigger);

private:
    struct Contact {
        Ref<Rigidbody2D> a;
        Ref<Rigidbody2D> b;
        bool trigger { false };
    };
    class Listener;
    void EnsureHooked();
    /// A moving body needs the next frame; ambient ones only kAmbientPeriod after this one.
    void NeedFrame(FrameNeed& need) const;
    void Report();

    std::unique_ptr<b2World> m_world;
    std::unique_ptr<Listener> m_listener;
    std::vector<Rigidbody2D*> m_bodies;
    std::vector<Contact> m_contacts;
    std::vector<Contact> m_reporting;
    HookHandle m_hook;
};

} // namespace velquin::platform
