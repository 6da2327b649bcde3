// The sign-in form as a person fills it in: against a slow service the button shows that it is
// working and takes no second tap; a mistyped password brings the form back with the user name
// kept and the focus in the password field; Tab walks the form and Return signs in.
#include <gtest/gtest.h>

#include "account/AccountFixture.h"
#include "account/ErrorMessage.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Widgets.h"

namespace velquin {
namespace {

using testing::AccountFixture;
using testing::UserJson;

std::size_t SignInPosts(const AccountFixture& f)
{
    std::size_t posts = 0;
    for (const auto& request : f.server.Requests())
        posts += request.method == "POST" && request.path == "/api/auth/token";
    return posts;
}

TEST(SignInFormTest, ASlowServiceGetsOneRequestWhileTheButtonIsBusy)
{
    AccountFixture f;
    testing::Reply slow { 200, std::string(R"({"user":)") + UserJson(5, "Pat") + R"(,"token":"t"})", "application/json" };
    slow.delaySeconds = 5;
    f.server.Serve("POST", "/api/auth/token", slow);
    f.server.Serve("GET", "/api/supervisor/user", { 200, "[]", "application/json" });
    f.SignIn(false);
    auto& button = *f.t.Get("loginButton").GetComponent<platform::Button>();
    EXPECT_TRUE(button.busy); // from the tap on, not only once the request is out
    ASSERT_TRUE(testing::FramesUntil([&] { return f.server.RequestCount() >= 1; }));
    // A second tap 1.1 s later, and Return in the password field: neither sends again.
    f.t.Run(1.1);
    EXPECT_TRUE(button.busy);
    EXPECT_TRUE(button.interactable); // busy, not greyed out
    f.t.Click("loginButton");
    f.t.engine().SetFocus(&f.t.Get("pass"));
    f.t.engine().QueueKey(platform::Key::Enter);
    f.t.Run(0.5);
    EXPECT_EQ(SignInPosts(f), 1u);
    f.server.ReleaseDelayed();
    ASSERT_TRUE(f.UntilScreen("V2-CorvaneIntro"));
    EXPECT_EQ(SignInPosts(f), 1u);
}

TEST(SignInFormTest, AMistypedPasswordKeepsTheUserNameAndFocusesThePassword)
{
    AccountFixture f;
    f.server.Serve("POST", "/api/auth/token", { 401, "no" });
    f.SignIn(true, "pat@example.org", "wrong");
    ASSERT_TRUE(f.UntilScreen("ErrorDialog"));
    f.t.Frame();
    EXPECT_EQ(f.t.Text(ErrorMessage::ERROR_TEXT_NAME), "Username or password was incorrect.");
    ASSERT_TRUE(f.t.Click(ErrorMessage::EXIT_BUTTON_NAME));
    ASSERT_TRUE(f.UntilScreen("V2-Login"));
    f.t.Frame();
    EXPECT_EQ(f.t.Get("user").GetComponent<platform::TextInput>()->text, "pat@example.org");
    EXPECT_EQ(f.t.Get("pass").GetComponent<platform::TextInput>()->text, "");
    EXPECT_EQ(f.t.engine().FocusedInput().Get(), &f.t.Get("pass"));
    EXPECT_FALSE(f.t.Get("loginButton").GetComponent<platform::Button>()->busy);
    // Typing goes straight into the password; Return tries again.
    f.t.engine().QueueText("right");
    f.t.Frame();
    f.t.engine().QueueKey(platform::Key::Enter);
    ASSERT_TRUE(testing::FramesUntil([&] { return SignInPosts(f) == 2; }));
    EXPECT_EQ(f.server.Requests().back().Form("username"), "pat@example.org");
    EXPECT_EQ(f.server.Requests().back().Form("password"), "right");
}

TEST(SignInFormTest, TabWalksTheFormInReadingOrderAndReturnSignsIn)
{
    AccountFixture f;
    f.ServeSignIn("[]");
    f.t.LoadScreen("V2-Login");
    f.t.Frame();
    std::vector<std::string> order;
    for (platform::GameObject* control : f.t.engine().FocusOrder())
        order.push_back(control->Name());
    EXPECT_EQ(order, (std::vector<std::string> { "user", "pass", "rememberMeToggle", "toForgotPassword", "toDemo",
                                                 "toCorvaneWebsite" })); // the sign-in button waits for both fields
    auto press = [&](platform::Key key) {
        f.t.engine().QueueKey(key);
        f.t.Frame();
    };
    press(platform::Key::Tab);
    f.t.engine().QueueText("pat");
    press(platform::Key::Tab);
    EXPECT_EQ(f.t.engine().FocusedInput().Get(), &f.t.Get("pass"));
    f.t.engine().QueueText("pw 1&2");
    press(platform::Key::BackTab);
    EXPECT_EQ(f.t.engine().FocusedInput().Get(), &f.t.Get("user"));
    press(platform::Key::Enter); // Return in either field
    ASSERT_TRUE(f.UntilScreen("V2-CorvaneIntro"));
    ASSERT_EQ(SignInPosts(f), 1u);
    EXPECT_EQ(f.server.Requests().front().Form("username"), "pat");
    EXPECT_EQ(f.server.Requests().front().Form("password"), "pw 1&2");
}

} // namespace
} // namespace velquin
