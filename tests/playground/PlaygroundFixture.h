// A test engine on one of the app's screens with the gem field of the persistent object, and
// small helpers to reach the field, its gems and the playground's widgets.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "account/PersistentVariables.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Widgets.h"
#include "platform/physics/Rigidbody2D.h"
#include "playground/Gems.h"
#include "playground/Move.h"
#include "support/FakeMedia.h"
#include "support/OfflineHttp.h"
#include "support/TestEngine.h"

namespace velquin::playgroundtest {

class PlaygroundTest : public ::testing::Test {
protected:
    testing::TestEngine t;
    testing::FakeMedia media;
    std::shared_ptr<testing::OfflineHttp> http = testing::OfflineHttp::Install();

    Gems& Field()
    {
        auto* persistent = PersistentVariables::instance.Get();
        Gems* gems = persistent ? persistent->Object().GetComponent<Gems>() : nullptr;
        EXPECT_NE(gems, nullptr) << "the persistent object carries the gem field";
        static Gems s_none;
        return gems ? *gems : s_none;
    }

    /// The gems under the canvas, in drawing order.
    std::vector<platform::GameObject*> GemObjects()
    {
        std::vector<platform::GameObject*> gems;
        if (platform::GameObject* canvas = t.Find(Gems::CANVAS_NAME))
            for (const auto& child : canvas->Children())
                if (child->Name().rfind(Gems::GEM_NAME_PREFIX, 0) == 0 && !child->IsDestroyed())
                    gems.push_back(child.get());
        return gems;
    }

    /// On the playground: the count slider at 0, so the field spawns nothing more.
    void StopSpawning()
    {
        if (auto* slider = t.engine().FindAny("MaxGemsSlider"))
            slider->GetComponent<platform::Slider>()->SetValue(0);
        Gems::maxGemsAutoCreated = 0;
        t.Frame();
    }

    /// A moving gem of the field at `at` with velocity `velocity` (m/s), without jitter; of a
    /// random size, or of `size`.
    platform::GameObject& AddGem(platform::Vec2 at, platform::Vec2 velocity, float size = 0)
    {
        auto ref = Field().InstantiatePrefab();
        platform::GameObject& gem = *ref.Get();
        Gems::RandomSize(gem);
        gem.GetLayout().position = at;
        Move& move = *gem.GetComponent<Move>();
        if (size > 0) {
            move.size = size;
            gem.GetComponent<platform::Rigidbody2D>()->SetMass(Gems::MASS_PER_SIZE * size);
            gem.GetLayout().scale = { size, size, 1 };
        }
        move.brownianSpeedScale = 0;
        move.SetPos(velocity);
        Gems::gemList.push_back(ref);
        ++Gems::numGems;
        return gem;
    }

    static platform::Vec2 Velocity(const platform::GameObject& gem)
    {
        return gem.GetComponent<platform::Rigidbody2D>()->Velocity();
    }

    void Touch(platform::TouchPhase phase, platform::Vec2 at)
    {
        platform::Touch touch;
        touch.id = 1;
        touch.position = at;
        touch.phase = phase;
        t.engine().QueueTouch(touch);
    }
};

} // namespace velquin::playgroundtest
