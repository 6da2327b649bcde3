// A desktop window resized to another shape: the shown screen is laid out again on the new
// canvas without being built again. Each screen opened on a 16:9 canvas and then given a 20:9
// one places every piece where a screen built on 20:9 does (and back again), at text scale 1 and
// 2, and keeps what the adult typed.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "account/PersistentVariables.h"
#include "game/PromptTestSupport.h"
#include "platform/app/Display.h"
#include "platform/engine/Widgets.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/store/Preferences.h"
#include "screens/ScreenKit.h"
#include "support/ChildProcess.h"
#include "support/FakeSerialComponent.h"
#include "support/TestEngine.h"

namespace velquin {
namespace {

using platform::GameObject;
using platform::Rect;

/// Where every shown piece is, by its path; what physics moves is left out.
std::map<std::string, Rect> Places(const platform::Engine& engine)
{
    std::map<std::string, Rect> places;
    const std::function<void(const GameObject&, const std::string&)> visit = [&](const GameObject& object,
                                                                                 const std::string& parent) {
        if (!object.ActiveSelf() || object.IsDestroyed() || object.GetComponent<platform::Rigidbody2D>())
            return;
        const std::string path = parent + "/" + object.Name();
        places.emplace(path, object.WorldRect());
        for (const auto& child : object.Children())
            visit(*child, path);
    };
    engine.ForEachRoot([&](GameObject& root) { visit(root, ""); });
    return places;
}

/// The pieces placed differently (by more than a pixel) or shown in only one of the two.
std::vector<std::string> Differences(const std::map<std::string, Rect>& a, const std::map<std::string, Rect>& b)
{
    std::vector<std::string> out;
    for (const auto& [path, r] : a) {
        const auto it = b.find(path);
        if (it == b.end()) {
            out.push_back(path + " shown only after the resize");
            continue;
        }
        const Rect& s = it->second;
        if (std::fabs(r.centre.x - s.centre.x) > 1 || std::fabs(r.centre.y - s.centre.y) > 1 ||
            std::fabs(r.size.x - s.size.x) > 1 || std::fabs(r.size.y - s.size.y) > 1)
            out.push_back(path + " at y " + std::to_string(r.centre.y) + " height " + std::to_string(r.size.y) +
                          ", built there: y " + std::to_string(s.centre.y) + " height " + std::to_string(s.size.y));
    }
    for (const auto& [path, r] : b)
        if (!a.count(path))
            out.push_back(path + " shown only when built there");
    return out;
}

struct Screen {
    const char* name;
    const char* mode;
    const char* field; ///< a text field typed into before the resize; empty: none
};

class Rig {
public:
    Rig(const Screen& s, float scale, int height)
    {
        t.app().accessibility.fontScale = scale;
        t.app().accessibility.reduceMotion = true; // nothing moves by the clock
        platform::Preferences::SetCurrent(std::make_shared<platform::MemoryPreferences>());
        PersistentVariables::mode = s.mode;
        platform::Display::SetScreenSize(1080, height);
        t.LoadScreen(s.name);
        if (*s.field)
            t.Get(s.field).GetComponent<platform::TextInput>()->SetText("Straße 12, Köln");
        // A page read on an I/O thread (the progress) is filled in when the read ends, by the
        // wall clock: the comparison waits for it, or a loaded machine compares it half-built.
        EXPECT_TRUE(testing::FramesUntil(t, [this] { return t.Find("LoadingText") == nullptr; }));
        t.Run(0.25);
    }
    void Resize(int height)
    {
        platform::Display::SetScreenSize(1080, height);
        kit::FollowCanvas();
        t.Run(0.25);
    }
    testing::TestEngine t;
    std::shared_ptr<testing::FakeSerialComponent> serial = testing::FakeSerialComponent::Install();
};

TEST(CanvasFollowTest, AScreenLaidOutAgainForAnotherShapeIsAsIfBuiltForIt)
{
    auto offline = prompttest::GoOffline();
    const Screen screens[] = {
        { "V2-Login", "", "user" },
        { "ForgotPassword", "", "sendEmail" },
        { "MultiUser", "multi", "search" },
        { "Feedback", "user", "MessageTextGo" },
        { "V2-CorvaneIntro", "user", "" },
        { "PairMobileWithGlass", "user", "" },
        { "KelvoGame", "user", "" },
        { "Progress", "multi", "" },
    };
    for (const Screen& s : screens)
        for (const float scale : { 1.0f, 2.0f }) {
            SCOPED_TRACE(std::string(s.name) + " at text scale " + std::to_string(scale));
            std::map<std::string, Rect> tall, design;
            {
                Rig built(s, scale, 2400);
                tall = Places(built.t.engine());
            }
            {
                Rig built(s, scale, 1920);
                design = Places(built.t.engine());
            }
            Rig resized(s, scale, 1920);
            const GameObject* root = resized.t.Find(s.name);
            resized.Resize(2400);
            EXPECT_EQ(resized.t.Find(s.name), root) << "the screen was built again";
            EXPECT_EQ(Differences(Places(resized.t.engine()), tall), std::vector<std::string> {}) << "1920 to 2400";
            if (*s.field) {
                EXPECT_EQ(resized.t.Get(s.field).GetComponent<platform::TextInput>()->text, "Straße 12, Köln");
            }
            resized.Resize(1920);
            EXPECT_EQ(Differences(Places(resized.t.engine()), design), std::vector<std::string> {}) << "and back";
        }
}

} // namespace
} // namespace velquin
