// The gem field on the virtual clock with the harness's seeded generator: spawning, removal,
// life, tilt, collisions and the touches of the playground.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "foundation/Utils.h"
#include "platform/engine/Input.h"
#include "playground/AccelerometerSensor.h"
#include "playground/ColliderMove.h"
#include "playground/PlaygroundFixture.h"

namespace velquin::playgroundtest {
namespace {

using platform::GameObject;
using platform::TouchPhase;
using platform::Vec2;

constexpr double kFrame = 1.0 / 32; // at least one fixed step in every frame

class GemFieldTest : public PlaygroundTest { };

float Length(Vec2 v) { return std::hypot(v.x, v.y); }

TEST_F(GemFieldTest, SpawnsAtMostNineGemsAndAtMostOneEveryFourTenthsOfASecond)
{
    t.LoadScreen(Utils::V2CorvaneIntroScene);
    // Held weakly, so a new gem is never taken for an old one that had the same address.
    std::vector<std::weak_ptr<GameObject>> seen;
    // Negative until the first spawn, which has no gap before it to check.
    double lastSpawn = -1;
    int spawns = 0;
    for (int frame = 0; frame < 64 * 40; ++frame) {
        t.Frame();
        std::erase_if(seen, [](const auto& gem) { return gem.expired(); });
        int created = 0;
        if (GameObject* canvas = t.Find(Gems::CANVAS_NAME))
            for (const auto& child : canvas->Children()) {
                // rfind with position 0 matches only at the start, so this is a prefix test. A
                // destroyed gem can still be among the children and must not count as a spawn.
                if (child->Name().rfind(Gems::GEM_NAME_PREFIX, 0) != 0 || child->IsDestroyed())
                    continue;
                if (std::none_of(seen.begin(), seen.end(), [&](const auto& gem) { return gem.lock() == child; })) {
                    seen.push_back(child);
                    ++created;
                }
            }
        ASSERT_LE(created, 1) << "one spawn a frame at most";
        if (created) {
            if (lastSpawn >= 0) {
                EXPECT_GT(t.engine().Time() - lastSpawn, 0.4);
            }
            lastSpawn = t.engine().Time();
            ++spawns;
        }
        // The count and the list are checked apart because they can differ: a gem held by a finger
        // is counted but not listed.
        ASSERT_LE(Gems::numGems, 9);
        ASSERT_LE(static_cast<int>(Gems::gemList.size()), 9);
    }
    EXPECT_GT(spawns, 9) << "gems that leave are replaced";
}

TEST_F(GemFieldTest, OutsideThePlaygroundGemsAreFadedAndTouchesDoNothing)
{
    t.LoadScreen(Utils::V2CorvaneIntroScene);
    t.Run(1.0);
    ASSERT_FALSE(GemObjects().empty());
    for (GameObject* gem : GemObjects())
        EXPECT_FLOAT_EQ(gem->GetComponent<platform::Image>()->color.a, Gems::BACKGROUND_ALPHA);
    // With no new gems coming, the count can only stay or fall, since gems may still leave during
    // the hold. That is why the last check is "at most before".
    Gems::maxGemsAutoCreated = 0;
    const int before = Gems::numGems;
    Touch(TouchPhase::Began, { 0, -880 });
    // In the playground a finger resting this long would create a gem and grow it; here neither a
    // gem nor the touch's trigger object may appear.
    t.Run(2.0);
    Touch(TouchPhase::Ended, { 0, -880 });
    t.Frame();
    EXPECT_EQ(t.engine().FindAny("justCollider"), nullptr);
    EXPECT_LE(Gems::numGems, before);
}

TEST_F(GemFieldTest, ALeftEdgeGemStartsOutsideAndIsRemovedAtTheBounds)
{
    t.LoadScreen(Utils::PlayScene);
    StopSpawning();
    const float W = Gems::xOffScreen, H = Gems::yOffScreen;
    // Draw placements until one comes from the left.
    GameObject* left = nullptr;
    // RandomLocation picks the side itself, so gems are placed until one starts at x = -0.6 W.
    // Those from other sides stay in the field until the first case below clears them.
    for (int i = 0; i < 100 && !left; ++i) {
        GameObject& gem = AddGem({}, {});
        Gems::RandomLocation(gem);
        if (gem.GetLayout().position.x == -0.6f * W)
            left = &gem;
    }
    ASSERT_NE(left, nullptr);
    EXPECT_GT(Velocity(*left).x, 0) << "aimed across the screen";

    // The bounds belong to the outside: a gem exactly at 0.9 W or 0.8 H goes, one pixel nearer it
    // stays. Both lie beyond the 0.6 W start, so an arriving gem is not removed at once.
    struct Case {
        Vec2 at;
        bool removed;
    } cases[] = {
        { { 0.9f * W - 1, 0 }, false },
        { { 0.9f * W, 0 }, true },
        { { -0.9f * W, 0 }, true },
        { { 0, 0.8f * H - 1 }, false },
        { { 0, 0.8f * H }, true },
        { { 0, -0.8f * H }, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.at.x << ", " << c.at.y);
        // Each case starts from an empty field. The list and the count are reset by hand, and the
        // frame after lets the destroyed objects go before the next gem is added.
        for (GameObject* gem : GemObjects())
            t.engine().Destroy(*gem);
        Gems::gemList.clear();
        Gems::numGems = 0;
        t.Frame();
        GameObject& gem = AddGem(c.at, {});
        gem.GetComponent<Move>()->SetEnabled(false); // no tilt pushes: it stays where it is put
        t.Frame(kFrame);
        t.Frame(kFrame);
        EXPECT_EQ(Gems::numGems, c.removed ? 0 : 1);
        EXPECT_EQ(GemObjects().size(), c.removed ? 0u : 1u);
    }
}

TEST_F(GemFieldTest, AGemLeavesAfterThirtySecondsOfMotionAndTheCountDropsByOne)
{
    t.LoadScreen(Utils::PlayScene);
    StopSpawning();
    platform::Input::SetAcceleration({ 0, -0.5f, -0.8f }); // neither rise nor sink
    AddGem({ 100, 0 }, {});
    GameObject& gem = AddGem({ -100, 0 }, {});
    t.Frame(); // motion starts
    // Taken after the first frame, since a gem's life counts from the start of its motion and not
    // from its creation.
    const double start = t.engine().Time();
    t.Run(29.9 - (t.engine().Time() - start));
    EXPECT_EQ(Gems::numGems, 2);
    // Held weakly because gem dangles once its life ends within the next 0.25 s, which takes the
    // clock from 29.9 to 30.15 s.
    const auto ref = gem.GetRef();
    t.Run(0.25);
    EXPECT_EQ(Gems::numGems, 0) << "both started together, both leave";
    EXPECT_FALSE(ref);
    t.Run(1.0);
    // A gem removed twice would take the count below 0.
    EXPECT_EQ(Gems::numGems, 0) << "each leaves once";
}

TEST_F(GemFieldTest, TiltPushesGemsTowardTheLowSide)
{
    t.LoadScreen(Utils::PlayScene);
    StopSpawning();
    const float p = Move::goopSpeed * Gems::sizeOffset; // push of a gem of size 1
    struct Case {
        const char* name;
        platform::Vec3 acceleration;
        Vec2 push; // in units of p
    } cases[] = {
        { "upright", { 0, -1, 0 }, { 0, -1 } },
        { "flat", { 0, 0, -1 }, { 0, 1 } },
        { "in between", { 0, -0.5f, -0.8f }, { 0, 0 } },
        { "left", { -0.5f, -0.5f, -0.7f }, { -1, 0 } },
        { "right", { 0.5f, -0.5f, -0.7f }, { 1, 0 } },
        { "a quarter right rounds to 0.2", { 0.25f, -0.5f, 0 }, { 0, 0 } },
        { "y of -0.25 rounds to -0.2", { 0, -0.25f, 0 }, { 0, 1 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::Input::SetAcceleration(c.acceleration);
        GameObject& gem = AddGem({}, {});
        // The push depends on the size; at 1 it is exactly p.
        gem.GetComponent<Move>()->size = 1;
        t.Frame();    // motion starts
        t.Run(0.125); // one push on each axis at most
        const Vec2 v = Velocity(gem);
        EXPECT_NEAR(v.x, c.push.x * p, 1e-4);
        EXPECT_NEAR(v.y, c.push.y * p, 1e-4);
        // The next gem is put at the same spot, so this one must be gone first or the two would
        // collide and spoil the velocity.
        t.engine().Destroy(gem);
        Gems::gemList.clear();
        t.Frame();
    }
}

TEST(GemFieldTestSensor, RoundsToTenthsWithMidpointsToEven)
{
    const struct {
        float in, out;
    } cases[] = { { 0.25f, 0.2f }, { -0.25f, -0.2f }, { 0.75f, 0.8f }, { 0.45f, 0.4f }, { -0.96f, -1.0f }, { 0.04f, 0.0f } };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(AccelerometerSensor::RoundToTenths(c.in), c.out) << c.in;
}

TEST_F(GemFieldTest, ACollisionKeepsTheDirectionAndRestoresTheSpeed)
{
    t.LoadScreen(Utils::PlayScene);
    StopSpawning();
    // The tilt that pushes neither up nor down, so only the collision changes the velocities.
    platform::Input::SetAcceleration({ 0, -0.5f, -0.8f });
    GameObject& a = AddGem({ -300, 0 }, { 3, 0 }, 1);
    GameObject& b = AddGem({ 300, 0 }, { -1, 0 }, 1);
    t.Frame();
    const float speedA = a.GetComponent<Move>()->Speed(), speedB = b.GetComponent<Move>()->Speed();
    // The gems close in on each other along x, so the sign of a's velocity turning is the sign of
    // the bounce.
    ASSERT_TRUE(t.RunUntil([&] { return Velocity(a).x < 0; }, 3.0, kFrame)) << "they meet and bounce";
    EXPECT_NEAR(Length(Velocity(a)), speedA, 1e-3);
    EXPECT_NEAR(Length(Velocity(b)), speedB, 1e-3);
    EXPECT_GT(Velocity(b).x, 0);

    // The rule itself: the direction after the bounce, the gem's own speed.
    Move& move = *a.GetComponent<Move>();
    move.size = 1;
    // (3, 4) has length 5, so the direction is (0.6, 0.8); a gem of size 1 moves at sizeOffset.
    // The handler is called directly, with no physics step in between to alter the result.
    move.SetPos({ 3, 4 });
    move.OnCollisionEnter2D(*b.GetComponent<platform::Rigidbody2D>());
    EXPECT_NEAR(Velocity(a).x, 0.6f * Gems::sizeOffset, 1e-5);
    EXPECT_NEAR(Velocity(a).y, 0.8f * Gems::sizeOffset, 1e-5);
}

TEST_F(GemFieldTest, HoldingStillGrowsANewGemUpToTwoAndAHalf)
{
    t.LoadScreen(Utils::PlayScene);
    StopSpawning();
    const int before = Gems::numGems;
    Touch(TouchPhase::Began, { 0, 200 });
    t.Frame();
    EXPECT_TRUE(GemObjects().empty()) << "a gem comes only once the finger rests";
    t.Frame(); // the first resting frame creates it at 0.75 and grows it once
    ASSERT_EQ(GemObjects().size(), 1u);
    GameObject& gem = *GemObjects().front();
    Move& move = *gem.GetComponent<Move>();
    // One step of growth is 0.025 a frame, added to the starting 0.75.
    EXPECT_FLOAT_EQ(move.size, 0.775f);
    EXPECT_EQ(Gems::numGems, before + 1);
    EXPECT_TRUE(Gems::gemList.empty()) << "held gems cannot be removed";
    // 69 more frames: 0.775 + 69 * 0.025 = 2.5, the limit. The tolerance allows for the rounding
    // of repeated float additions.
    for (int frame = 1; frame < 70; ++frame)
        t.Frame();
    EXPECT_NEAR(move.size, 2.5f, 1e-4);
    t.Run(1.0);
    EXPECT_NEAR(move.size, 2.5f, 1e-4) << "and no further";
    EXPECT_NEAR(gem.GetComponent<platform::Rigidbody2D>()->Mass(), 12.5f, 1e-3);

    Touch(TouchPhase::Moved, { 120, 260 });
    t.Frame();
    EXPECT_EQ(gem.GetLayout().position.x, 120) << "a moving finger drags it";
    EXPECT_NEAR(move.size, 2.5f, 1e-4);
    // Letting go hands the gem over to the field: its Move is enabled, it joins gemList and so can
    // be removed, and it sets off at a speed divided by its size.
    Touch(TouchPhase::Ended, { 120, 260 });
    t.Frame();
    EXPECT_TRUE(move.Enabled());
    ASSERT_EQ(Gems::gemList.size(), 1u);
    EXPECT_NEAR(Length(Velocity(gem)), Gems::sizeOffset / 2.5f, 1e-4);
}

TEST_F(GemFieldTest, ATapOnAGemBumpsItBackAndCreatesNothing)
{
    t.LoadScreen(Utils::PlayScene);
    StopSpawning();
    GameObject& gem = AddGem({ 0, 300 }, { 0.5f, 0 });
    gem.GetComponent<Move>()->SetEnabled(false);
    t.Frame(kFrame);
    // Read after a frame, as the gem has drifted from where it was added and the finger has to
    // land on it.
    const Vec2 at = gem.GetLayout().position;
    Touch(TouchPhase::Began, at);
    t.Frame(kFrame);
    t.Frame(kFrame); // resting, after the trigger's step
    t.Frame(kFrame);
    Touch(TouchPhase::Ended, at);
    t.Frame(kFrame);
    // The bump turns the direction round and sets its own speed: 0.5 to the right becomes
    // BUMP_SPEED to the left, not 0.5.
    EXPECT_NEAR(Velocity(gem).x, -ColliderMove::BUMP_SPEED, 1e-4);
    EXPECT_NEAR(Velocity(gem).y, 0, 1e-4);
    EXPECT_EQ(GemObjects().size(), 1u);
    EXPECT_EQ(t.engine().FindAny("justCollider"), nullptr);
}

TEST_F(GemFieldTest, ATapThatEndsBeforeRestingCreatesNothing)
{
    t.LoadScreen(Utils::PlayScene);
    StopSpawning();
    Touch(TouchPhase::Began, { 0, 0 });
    t.Frame();
    // Ended comes in the very next frame, so the finger has no resting frame, the one in which a
    // gem would be created.
    Touch(TouchPhase::Ended, { 0, 0 });
    t.Frame();
    t.Run(0.5);
    EXPECT_TRUE(GemObjects().empty());
    EXPECT_EQ(t.engine().FindAny("justCollider"), nullptr) << "the trigger goes after 0.3 s";
}

TEST_F(GemFieldTest, LeftAloneTheFieldRestsAndATouchWakesIt)
{
    t.LoadScreen(Utils::V2CorvaneIntroScene);
    // A touch before the rest is due puts it off.
    t.Run(50.0, kFrame);
    Touch(TouchPhase::Began, { 0, -880 });
    t.Frame(kFrame);
    Touch(TouchPhase::Ended, { 0, -880 });
    // Without the touch at 50 s the field would have rested at 60 s; the touch moves that to about
    // 110 s, so at 105 s it still spawns.
    t.Run(55.0, kFrame);
    EXPECT_FALSE(Field().Resting());
    EXPECT_FALSE(GemObjects().empty()) << "still spawning 105 s in, 55 s after the touch";
    // A minute after the touch it rests: the gems out leave within their life and none come.
    t.Run(40.0, kFrame);
    EXPECT_TRUE(Field().Resting());
    EXPECT_TRUE(GemObjects().empty());
    EXPECT_EQ(Gems::numGems, 0);
    t.Run(30.0, kFrame);
    EXPECT_TRUE(GemObjects().empty()) << "a resting field stays empty";
    Touch(TouchPhase::Began, { 0, -880 });
    t.Frame(kFrame);
    Touch(TouchPhase::Ended, { 0, -880 });
    // Began alone wakes the field: no frame has run since Ended. The touch creates no gem in this
    // scene, so those found a second later were spawned.
    EXPECT_FALSE(Field().Resting());
    t.Run(1.0, kFrame);
    EXPECT_FALSE(GemObjects().empty()) << "a touch wakes the field";
}

TEST_F(GemFieldTest, NavigationClearsTheLiveGems)
{
    t.LoadScreen(Utils::V2CorvaneIntroScene);
    t.Run(2.0);
    ASSERT_FALSE(Gems::gemList.empty());
    // The list must be empty as soon as the call returns, with no frame run, while the field
    // component stays enabled.
    PersistentVariables::ClearGems();
    EXPECT_TRUE(Gems::gemList.empty());
    EXPECT_TRUE(Field().Enabled());
}

} // namespace
} // namespace velquin::playgroundtest
