/*
 * Runs a Box2D world in the engine's fixed steps and tells components about new contacts. Each
 * Step copies body state in, advances the world, copies the results out and then reports. Contacts
 * found while the world steps are only queued, because Box2D locks the world during that time;
 * Report delivers them afterwards, when handlers may change bodies.
 */
#include "platform/physics/Physics2D.h"

#include <box2d/box2d.h>

#include <algorithm>

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/StaticReset.h"
#include "platform/physics/Rigidbody2D.h"

namespace velquin::platform {

namespace {
std::shared_ptr<Physics2D>& WorldSlot()
{
    static std::shared_ptr<Physics2D> s_world;
    return s_world;
}

// Drops the shared world; it lives on while someone else holds a pointer from Shared(), and the
// next Shared() makes a new one.
StaticReset s_reset([] { WorldSlot().reset(); });

// Box2D's solver iterations: its own recommended values.
constexpr int kVelocityIterations = 8;
constexpr int kPositionIterations = 3;

// Tells the components on self's object about other. An earlier handler in the same batch may have
// destroyed or deactivated the object, hence the first test.
void Deliver(Rigidbody2D& self, Rigidbody2D& other, bool trigger)
{
    GameObject& object = self.Object();
    if (object.IsDestroyed() || !object.ActiveInHierarchy())
        return;
    // By index: a handler may add components.
    const auto& components = object.Components();
    for (std::size_t i = 0; i < components.size(); ++i) {
        Component& component = *components[i];
        if (!component.IsActiveAndEnabled())
            continue;
        if (auto* handler = dynamic_cast<ContactHandler*>(&component)) {
            if (trigger)
                handler->OnTriggerEnter2D(other);
            else
                handler->OnCollisionEnter2D(other);
        }
    }
}
} // namespace

// Turns Box2D's contact callback into a queued record. Bodies without a Rigidbody2D in their user
// data are skipped, and one sensor fixture is enough to make the contact a trigger.
class Physics2D::Listener : public b2ContactListener {
public:
    explicit Listener(Physics2D& owner) : m_owner(owner) { }
    void BeginContact(b2Contact* contact) override
    {
        b2Fixture* fa = contact->GetFixtureA();
        b2Fixture* fb = contact->GetFixtureB();
        auto* a = reinterpret_cast<Rigidbody2D*>(fa->GetBody()->GetUserData().pointer);
        auto* b = reinterpret_cast<Rigidbody2D*>(fb->GetBody()->GetUserData().pointer);
        if (a && b)
            m_owner.OnContactBegan(*a, *b, fa->IsSensor() || fb->IsSensor());
    }

private:
    Physics2D& m_owner;
};

std::shared_ptr<Physics2D> Physics2D::Shared()
{
    auto& slot = WorldSlot();
    if (!slot)
        slot = std::make_shared<Physics2D>();
    slot->EnsureHooked();
    return slot;
}

// The reference relies on the slot keeping the world alive; hold the pointer from Shared() to keep
// it beyond a reset.
Physics2D& Physics2D::Get() { return *Shared(); }

Physics2D::Physics2D()
    : m_world(std::make_unique<b2World>(b2Vec2(0.0f, kGravity))), m_listener(std::make_unique<Listener>(*this))
{
    m_world->SetContactListener(m_listener.get());
}

Physics2D::~Physics2D()
{
    // Bodies that outlive the world find it gone through their weak handle.
    m_world->SetContactListener(nullptr);
}

void Physics2D::EnsureHooked()
{
    // Again after the engine was replaced.
    if (!m_hook.Active())
        m_hook = Engine::Get().AddFixedStepHook([this] { Step(static_cast<float>(Engine::kFixedStep)); },
                                                [this](FrameNeed& need) { NeedFrame(need); });
}

// Asks for frames only while something moves. One moving body that is not ambient needs a frame
// now and settles the matter; moving ambient bodies ask for one a kAmbientPeriod later.
void Physics2D::NeedFrame(FrameNeed& need) const
{
    const double now = Engine::Get().Time();
    for (const Rigidbody2D* body : m_bodies) {
        if (!body->Moving())
            continue;
        if (!body->Ambient()) {
            need.At(now);
            return;
        }
        need.PacedAt(now + kAmbientPeriod);
    }
}

void Physics2D::Add(Rigidbody2D& body)
{
    EnsureHooked();
    m_bodies.push_back(&body);
}

// Fills the gap with the last entry, so the order of m_bodies is not kept. Step uses these raw
// pointers, so a body must be removed before it dies; an unknown body is ignored.
void Physics2D::Remove(Rigidbody2D& body)
{
    auto it = std::find(m_bodies.begin(), m_bodies.end(), &body);
    if (it != m_bodies.end()) {
        *it = m_bodies.back();
        m_bodies.pop_back();
    }
}

void Physics2D::OnContactBegan(Rigidbody2D& a, Rigidbody2D& b, bool trigger)
{
    // Kept as references that can turn null, since a handler may remove a body before its contact
    // is reported.
    m_contacts.push_back({ a.GetRef<Rigidbody2D>(), b.GetRef<Rigidbody2D>(), trigger });
}

void Physics2D::Step(float seconds)
{
    for (Rigidbody2D* body : m_bodies)
        body->SyncIn();
    m_world->Step(seconds, kVelocityIterations, kPositionIterations);
    for (Rigidbody2D* body : m_bodies)
        body->SyncOut();
    // Comes after both loops because handlers may add or remove bodies, which would upset a walk
    // over m_bodies. They also see positions already copied out.
    Report();
}

void Physics2D::Report()
{
    m_reporting.clear();
    // Contacts queued while handlers run go into the emptied m_contacts and wait for the next
    // report, leaving this loop's list untouched.
    std::swap(m_reporting, m_contacts);
    for (const Contact& contact : m_reporting) {
        Rigidbody2D* a = contact.a.Get();
        Rigidbody2D* b = contact.b.Get();
        if (!a || !b)
            continue;
        Deliver(*a, *b, contact.trigger);
        // The first handler may have removed the second body.
        if ((a = contact.a.Get()) && (b = contact.b.Get()))
            Deliver(*b, *a, contact.trigger);
    }
    m_reporting.clear();
}

} // namespace velquin::platform
