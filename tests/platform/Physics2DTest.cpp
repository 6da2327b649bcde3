// The physics seam: bodies follow their objects, move in metres per second, and their contacts
// are reported after the fixed step to the components of both objects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/physics/Physics2D.h"
#include "platform/physics/Rigidbody2D.h"
#include "support/TestEngine.h"

namespace velquin {
namespace {

using platform::BodyDef;
using platform::BodyType;
using platform::GameObject;
using platform::Rigidbody2D;

// One contact as one side heard it. The tests compare these entries to see who was told, in what
// order and in which fixed step.
struct Heard {
    std::string kind;
    std::string other;
    std::uint64_t fixedStep;
};

// Recorders given the same vector append to it in the order they are called, so one list shows the
// order of reports across objects. The vector belongs to the test and is held by reference.
class ContactRecorder : public platform::Component, public platform::ContactHandler {
public:
    explicit ContactRecorder(std::vector<Heard>& heard) : m_heard(heard) { }
    void OnCollisionEnter2D(Rigidbody2D& other) override { Record("collision", other); }
    void OnTriggerEnter2D(Rigidbody2D& other) override { Record("trigger", other); }

private:
    void Record(const char* kind, Rigidbody2D& other)
    {
        m_heard.push_back({ kind, other.Object().Name(), platform::Engine::Get().FixedStepCount() });
    }
    std::vector<Heard>& m_heard;
};

// Places and sizes the object before adding the body, so the layout is already set when
// Rigidbody2D is attached. With a null `heard` the object gets no recorder and its contacts go
// unrecorded. It goes through Engine::Get(), so each test makes its TestEngine first.
GameObject& Body(const std::string& name, platform::Vec2 at, const BodyDef& def, std::vector<Heard>* heard = nullptr)
{
    GameObject& object = platform::Engine::Get().CreateObject(name);
    object.GetLayout().position = at;
    object.GetLayout().size = { 100, 100 };
    object.AddComponent<Rigidbody2D>(def);
    if (heard)
        object.AddComponent<ContactRecorder>(*heard);
    return object;
}

TEST(Physics2DTest, VelocityIsInMetresPerSecondAndPositionsInCanvasPixels)
{
    testing::TestEngine t;
    GameObject& ball = Body("Ball", { 0, 0 }, { .gravityScale = 0 });
    ball.GetComponent<Rigidbody2D>()->SetVelocity({ 1, 0 });
    GameObject& falling = Body("Falling", { 500, 0 }, { .gravityScale = 1 });
    t.Run(1.0);
    // 1 m/s for 1 s is one metre, so the ball should stand kPixelsPerMetre from its start at 0,
    // give or take half a pixel.
    EXPECT_NEAR(ball.GetLayout().position.x, platform::Physics2D::kPixelsPerMetre, 0.5);
    EXPECT_FLOAT_EQ(ball.GetLayout().position.y, 0);
    EXPECT_LT(falling.GetLayout().position.y, -300) << "a body with gravity falls";
}

TEST(Physics2DTest, CollisionsAreReportedToBothSidesAfterTheStep)
{
    testing::TestEngine t;
    std::vector<Heard> heard;
    GameObject& a = Body("A", { -200, 0 }, { .gravityScale = 0 }, &heard);
    GameObject& b = Body("B", { 200, 0 }, { .gravityScale = 0 }, &heard);
    a.GetComponent<Rigidbody2D>()->SetVelocity({ 2, 0 });
    b.GetComponent<Rigidbody2D>()->SetVelocity({ -2, 0 });
    // The bodies start 400 px apart and close at 4 m/s. The wait ends once both sides have
    // reported; the exact count after it catches a surplus report.
    ASSERT_TRUE(t.RunUntil([&] { return heard.size() >= 2; }, 2.0));
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].kind, "collision");
    EXPECT_EQ(heard[0].other, "B");
    EXPECT_EQ(heard[1].other, "A");
    EXPECT_EQ(heard[0].fixedStep, heard[1].fixedStep);
    // Reported after the solver ran: the bodies already bounced apart.
    EXPECT_LT(a.GetComponent<Rigidbody2D>()->Velocity().x, 0);
    // Running on past the bounce would show a contact that is reported again on later steps.
    t.Run(0.5);
    EXPECT_EQ(heard.size(), 2u) << "a contact begins once";
}

TEST(Physics2DTest, TriggersReportButLetBodiesThrough)
{
    testing::TestEngine t;
    std::vector<Heard> heard;
    // Both objects start at the same place, so they overlap from the outset and a short run is
    // enough.
    Body("Trigger", { 0, 0 }, { .type = BodyType::Static, .isTrigger = true }, &heard);
    GameObject& ball = Body("Ball", { 0, 0 }, { .gravityScale = 0 }, &heard);
    ball.GetComponent<Rigidbody2D>()->SetVelocity({ 1, 0 });
    t.Run(0.1);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].kind, "trigger");
    EXPECT_EQ(heard[1].kind, "trigger");
    // An unchanged velocity shows that the overlap caused no push or bounce.
    EXPECT_FLOAT_EQ(ball.GetComponent<Rigidbody2D>()->Velocity().x, 1);
}

TEST(Physics2DTest, BodiesGoWithTheirObjectsAndFollowMovesInCode)
{
    testing::TestEngine t;
    GameObject& ball = Body("Ball", { 0, 0 }, { .gravityScale = 0 });
    t.Frame();
    const auto before = platform::Physics2D::Get().BodyCount();
    ball.GetLayout().position = { 300, -40 };
    t.Frame(1.0 / 32);
    // With no gravity or velocity the position must come back exactly as written; a body still at
    // its old place would pull the object back towards 0, 0.
    EXPECT_EQ(ball.GetLayout().position.x, 300);
    EXPECT_EQ(ball.GetLayout().position.y, -40);
    t.engine().Destroy(ball);
    // The count is read after a further frame, so the body need not vanish inside Destroy itself.
    t.Frame();
    EXPECT_EQ(platform::Physics2D::Get().BodyCount(), before - 1);
}

} // namespace
} // namespace velquin
