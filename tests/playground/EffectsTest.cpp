// The short-lived effects: Explosion's rise and end, ScaleGemAtCenter's growth near the centre.
#include <gtest/gtest.h>

#include "platform/engine/Engine.h"
#include "playground/Explosion.h"
#include "playground/ScaleGemAtCenter.h"
#include "support/TestEngine.h"

namespace velquin {
namespace {

TEST(EffectsTest, AnExplosionRisesOverItsFadeAndThenGoes)
{
    testing::TestEngine t;
    auto& object = t.engine().CreateObject("Sparkle");
    auto& effect = object.AddComponent<Explosion>();
    effect.duration = 2;
    effect.fadeTime = 1;
    // The weak ref is what can be asked after the object is destroyed; object and effect dangle by
    // then.
    const auto ref = object.GetRef();
    EXPECT_EQ(effect.sortingLayerName, "top");
    const struct {
        // z stays 0 until duration - fadeTime = 1 s, then climbs to 2 at the end: halfway through
        // the fade, at 1.5 s, it is 1.
        double at;
        float z;
    } cases[] = { { 0.5, 0.0f }, { 1.0, 0.0f }, { 1.5, 1.0f }, { 2.0, 2.0f } };
    for (const auto& c : cases) {
        // Run takes a length of time, so the clock is subtracted to reach the absolute time of the
        // case.
        t.Run(c.at - t.engine().Time());
        EXPECT_NEAR(effect.z, c.z, 0.02f) << c.at;
    }
    t.Run(0.1);
    EXPECT_FALSE(ref) << "gone after its duration";
}

TEST(EffectsTest, ScaleGemAtCenterGrowsWithinTheTargetDistanceOnly)
{
    testing::TestEngine t;
    auto& centre = t.engine().CreateObject("Centre");
    auto& item = t.engine().CreateObject("Item");
    auto& scaler = item.AddComponent<ScaleGemAtCenter>();
    scaler.CenterToCompare = centre.GetRef();
    scaler.targetDist = 200;
    scaler.scalingFactor = 1;
    const struct {
        float x;
        float scale; // 0: left as it was
    } cases[] = { { 0, 1.0f }, { 100, 0.75f }, { -150, 0.625f }, { 200, 0 }, { 500, 0 } };
    for (const auto& c : cases) {
        // Set afresh for each case: 3 is no scale the cases in range expect, so an untouched gem
        // shows.
        item.GetLayout().scale = { 3, 3, 1 };
        item.GetLayout().position.x = c.x;
        t.Frame();
        EXPECT_FLOAT_EQ(scaler.dist, std::abs(c.x));
        EXPECT_FLOAT_EQ(item.GetLayout().scale.x, c.scale > 0 ? c.scale : 3) << c.x;
    }
}

} // namespace
} // namespace velquin
