// Every form with the keyboard only, in German at text scale 2 on a 16:9 phone, where the pages
// run past the canvas: Tab round the screen reaches every control a finger could (the picker's
// rows scrolled out of sight too), and each one focused shows whole: inside the canvas, inside
// its list, not covered. Shift+Tab goes round the same way back.
//
//   VELQUIN_SCREENSHOTS=/tmp/shots build/default/velquin_tests --gtest_filter='KeyboardReachTest*'
// keeps a picture of each screen with its last control focused.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "account/AccountFixture.h"
#include "account/AddUsers.h"
#include "account/ErrorMessage.h"
#include "account/LoginRequest.h"
#include "account/PersistentVariables.h"
#include "game/PromptTestSupport.h"
#include "platform/app/Display.h"
#include "platform/engine/Widgets.h"
#include "platform/store/Preferences.h"
#include "support/ScreenLook.h"
#include "support/TestEngine.h"

namespace velquin {
namespace {

using platform::GameObject;

std::string PathOf(const GameObject& object)
{
    return object.Parent() ? PathOf(*object.Parent()) + "/" + object.Name() : object.Name();
}

/// What a finger could work on the shown screen: every usable control shown and not covered,
/// and every usable row of a shown list, shown or scrolled out of sight.
std::set<const GameObject*> Reachable(const platform::Engine& engine)
{
    std::set<const GameObject*> found;
    const std::function<void(GameObject&)> visit = [&](GameObject& object) {
        if (!object.ActiveSelf() || object.IsDestroyed())
            return;
        if (const auto* control = object.GetComponent<platform::Control>();
            control && control->interactable && control->Enabled() && !control->FollowsFinger() &&
            engine.HitTest(object.WorldRect().centre) == &object)
            found.insert(&object);
        if (const auto* list = object.GetComponent<platform::ScrollList>())
            for (const auto& row : list->rows)
                if (const GameObject* r = row.Get())
                    if (const auto* control = r->GetComponent<platform::Control>(); control && control->interactable)
                        found.insert(r);
        for (const auto& child : object.Children())
            visit(*child);
    };
    engine.ForEachRoot([&](GameObject& root) { visit(root); });
    return found;
}

/// Why `object` does not show whole, or empty.
std::string NotInSight(const platform::Engine& engine, const GameObject& object)
{
    if (!object.ActiveInHierarchy())
        return "hidden";
    const platform::Rect r = object.WorldRect();
    const platform::Vec2 canvas = platform::Display::Canvas();
    const auto within = [&](const platform::Rect& area) {
        return r.centre.y + r.size.y / 2 <= area.centre.y + area.size.y / 2 + 0.5f &&
               r.centre.y - r.size.y / 2 >= area.centre.y - area.size.y / 2 - 0.5f;
    };
    if (!within({ { 0, 0 }, canvas }))
        return "outside the canvas (" + std::to_string(r.centre.y) + ")";
    for (const GameObject* at = object.Parent(); at; at = at->Parent())
        if (at->GetComponent<platform::ScrollList>() && !within(at->WorldRect()))
            return "outside its list";
    if (engine.HitTest(r.centre) != &object)
        return "covered";
    return {};
}

struct FormCase {
    const char* screen;
    std::function<void(testing::TestEngine&)> before; ///< what the screen needs to show
    std::size_t atLeast;                              ///< controls it has, so an empty screen fails
};

TEST(KeyboardReachTest, EveryControlOfEveryFormIsReachedAndShownWhenFocused)
{
    const auto signedIn = [](testing::TestEngine&) {
        LoginRequest::IsSomeoneLoggedIn = true;
        PersistentVariables::adult = *User::FromJson(testing::UserJson(9, "Pat Morgan"));
        PersistentVariables::current_user = PersistentVariables::adult;
        PersistentVariables::mode = "user";
    };
    const FormCase cases[] = {
        { "V2-Login", {}, 5 },
        { "ForgotPassword", {}, 2 },
        { "Feedback", {}, 4 },
        { "MultiUser",
          [](testing::TestEngine&) {
              std::string users;
              for (int i = 1; i <= 12; ++i)
                  users += (i > 1 ? "," : "") + testing::UserJson(i, "Kind Nummer " + std::to_string(i));
              AddUsers::userList = *UserList::FromJson("{\"users\":[" + users + "]}");
              platform::Preferences::Current().SetInt("numUsers", 12);
          },
          14 },
        { "ErrorDialog", [](testing::TestEngine&) { ErrorMessage::errorType = ErrorMessage::ErrorType::FORGOT; }, 2 },
        { "V2-CorvaneIntro", signedIn, 4 },
        { "PairMobileWithGlass", signedIn, 1 },
    };
    for (const FormCase& c : cases) {
        SCOPED_TRACE(c.screen);
        testing::TestEngine t;
        auto offline = prompttest::GoOffline();
        platform::Preferences::SetCurrent(std::make_shared<platform::MemoryPreferences>());
        t.app().systemLanguage = "German";
        t.app().accessibility.fontScale = 2;
        testing::ScreenLook look;
        if (!look.Open(1080, 1920))
            GTEST_SKIP() << "no offscreen renderer: " << look.Error();
        if (c.before)
            c.before(t);
        t.LoadScreen(c.screen);
        t.Run(0.5);
        const auto reachable = Reachable(t.engine());
        EXPECT_GE(reachable.size(), c.atLeast);

        for (platform::Key key : { platform::Key::Tab, platform::Key::BackTab }) {
            std::set<const GameObject*> visited;
            for (std::size_t press = 0; press < reachable.size(); ++press) {
                t.engine().QueueKey(key);
                t.Frame();
                const GameObject* focused = t.engine().FocusedInput().Get();
                ASSERT_NE(focused, nullptr) << "press " << press;
                visited.insert(focused);
                const std::string why = NotInSight(t.engine(), *focused);
                EXPECT_EQ(why, "") << PathOf(*focused) << (key == platform::Key::Tab ? " (Tab)" : " (Shift+Tab)");
            }
            for (const GameObject* object : reachable)
                EXPECT_TRUE(visited.count(object)) << PathOf(*object) << " not reached";
            if (key == platform::Key::Tab)
                look.Check(std::string("German_x2_keyboard_") + c.screen);
            t.engine().SetFocus(nullptr);
        }
    }
}

} // namespace
} // namespace velquin
