// A button's padlock follows its state: shown while the button is locked, hidden while it can
// be used and while it is busy (its spinner says why it waits), in whatever order the states
// come.
#include <gtest/gtest.h>

#include "platform/engine/Engine.h"
#include "platform/engine/Widgets.h"
#include "screens/LockMark.h"
#include "support/TestEngine.h"
#include "support/TestScreen.h"

namespace velquin {
namespace {

void BuildButton()
{
    auto& root = platform::Engine::Get().CreateObject("Root");
    root.GetLayout().size = { 1080, 1920 };
    auto& object = root.CreateChild("Button");
    object.GetLayout().size = { 680, 170 };
    object.AddComponent<platform::Panel>();
    kit::AddLockMark(object.AddComponent<platform::Button>(), { -285, 0 });
}

const testing::TestScreen s_screen("LockMarkTestScreen", BuildButton);

TEST(LockMarkTest, ThePadlockShowsExactlyWhileTheButtonIsLockedAndNotBusy)
{
    testing::TestEngine t;
    t.LoadScreen("LockMarkTestScreen");
    auto& button = *t.Get("Root/Button").GetComponent<platform::Button>();
    auto& padlock = t.Get("Root/Button/Lock");
    EXPECT_FALSE(padlock.ActiveSelf()) << "built usable";
    const struct {
        const char* state;
        bool interactable, busy, shown;
    } steps[] = {
        { "locked", false, false, true },
        { "usable", true, false, false },
        { "locked again", false, false, true },
        { "busy", false, true, false },
        { "locked after busy", false, false, true },
        { "busy and usable", true, true, false },
    };
    for (const auto& step : steps) {
        button.interactable = step.interactable;
        button.busy = step.busy;
        t.Frame();
        EXPECT_EQ(padlock.ActiveSelf(), step.shown) << step.state;
    }
}

} // namespace
} // namespace velquin
