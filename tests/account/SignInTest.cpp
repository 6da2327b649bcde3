/*
 * Drives the sign-in, password reset and error dialog screens frame by frame against a loopback
 * server and checks what the adult sees, what is stored and what is logged. A good sign-in is two
 * requests in order: a form POST for the token, then a GET of the user list with that token. The
 * size of that list picks the next screen. Mode, token and login flag are static state, so each
 * case builds its own fixture before it signs in. Replies arrive while frames run, so the tests
 * wait for a screen or a request count before they look.
 */
#include <gtest/gtest.h>

#include "account/AccountFixture.h"
#include "account/AddUsers.h"
#include "account/ChooseInitialScene.h"
#include "account/ErrorMessage.h"
#include "account/LoginRequest.h"
#include "account/PersistentVariables.h"
#include "foundation/Utils.h"

namespace velquin {
namespace {

using testing::AccountFixture;
using testing::UserJson;

// No children: the adult plays; two: the picker. Each stores "numUsers" and signs in.
TEST(SignInTest, TheUserListDecidesTheModeTheCurrentUserAndTheNextScreen)
{
    struct Case {
        std::string users;
        int numUsers;
        const char* mode;
        const char* screen;
    };
    // An empty list must lead to the intro with the adult as the player, and two children to the
    // picker in "multi" mode.
    for (const Case& c : { Case { "[]", 0, "user", "V2-CorvaneIntro" },
                           Case { "[" + UserJson(11, "Anna") + "," + UserJson(12, "Dan") + "]", 2, "multi",
                                  "MultiUser" } }) {
        SCOPED_TRACE(c.users);
        AccountFixture f;
        // Set before the sign-in, so the log checks at the end of the loop look at a log written
        // with tracing on.
        LoginRequest::m_bLocalTraceFlag = true;
        f.ServeSignIn(c.users);
        f.SignIn(true);
        // The values below are only settled once the new screen is up, so a wrong screen ends the
        // test here and prints the one that was active.
        ASSERT_TRUE(f.UntilScreen(c.screen)) << f.t.engine().ActiveScreen();
        // The default of -1 differs from both expected counts, so a missing key cannot pass for
        // zero children.
        EXPECT_EQ(f.prefs->GetInt("numUsers", -1), c.numUsers);
        EXPECT_EQ(PersistentVariables::mode, c.mode);
        EXPECT_EQ(PersistentVariables::token, AccountFixture::kToken);
        EXPECT_TRUE(LoginRequest::IsSomeoneLoggedIn);
        EXPECT_EQ(AddUsers::userList.users.size(), static_cast<std::size_t>(c.numUsers));
        if (c.numUsers == 0) {
            ASSERT_TRUE(PersistentVariables::current_user);
            EXPECT_EQ(PersistentVariables::current_user->displayName, "Pat");
        }
        // The wire: the form fields, and the token percent-encoded in the user list's query.
        const auto requests = f.server.Requests();
        // At least two, because the next screen may ask for more; the indexing below needs both.
        ASSERT_GE(requests.size(), 2u);
        EXPECT_EQ(requests[0].Form("username"), "pat");
        // The space and the ampersand test the form encoding: sent raw, the field would end at "pw
        // 1".
        EXPECT_EQ(requests[0].Form("password"), "pw 1&2");
        // Decoded, this is tok/en+9=&secret. A raw ampersand would end the parameter early, and a
        // raw plus could be read as a space.
        EXPECT_EQ(requests[1].query, "auth_token=tok%2Fen%2B9%3D%26secret");
        EXPECT_TRUE(f.t.log().Contains("api/supervisor/user?auth_token=<token>"));
        EXPECT_FALSE(f.t.log().Contains(AccountFixture::kToken));
        EXPECT_FALSE(f.t.log().Contains("pw 1&2"));
    }
}

TEST(SignInTest, RememberMeDecidesWhatIsStored)
{
    for (const bool remember : { true, false }) {
        SCOPED_TRACE(remember);
        AccountFixture f;
        f.ServeSignIn("[]");
        f.SignIn(remember);
        ASSERT_TRUE(f.UntilScreen("V2-CorvaneIntro"));
        EXPECT_EQ(f.prefs->HasKey("token"), remember);
        EXPECT_EQ(f.prefs->HasKey("userAsJSON"), remember);
        // Without remember-me the key is absent, so the given default "null" comes back.
        EXPECT_EQ(f.prefs->GetProtectedString("token", "null"), remember ? AccountFixture::kToken : "null");
        EXPECT_EQ(f.prefs->GetString("token", "plain"), "plain"); // never in the clear area
        // The number of users is kept whichever way the toggle stands; only the token and the
        // user's JSON depend on it.
        EXPECT_TRUE(f.prefs->HasKey("numUsers"));
    }
}

TEST(SignInTest, TheButtonWaitsForBothFieldsAndThePasswordIsMasked)
{
    AccountFixture f;
    f.t.LoadScreen("V2-Login");
    f.t.Frame();
    EXPECT_TRUE(f.t.Get("pass").GetComponent<platform::TextInput>()->masked);
    struct Case {
        const char* user;
        const char* pass;
        bool enabled;
    };
    // The four combinations of empty and filled; only the last may enable the button.
    for (const Case c : { Case { "", "", false }, Case { "pat", "", false }, Case { "", "pw", false },
                          Case { "pat", "pw", true } }) {
        f.Type("user", c.user);
        f.Type("pass", c.pass);
        // The button is read only after a frame has run, so the screen has had a turn to react to
        // the typed text.
        f.t.Frame();
        EXPECT_EQ(f.t.Get("loginButton").GetComponent<platform::Button>()->interactable, c.enabled)
            << c.user << "/" << c.pass;
    }
}

// Failures open the dialog with their text, type and way back; a failed or unreadable user
// list only logs and leaves the adult on the sign-in screen.
TEST(SignInTest, FailuresTellTheAdultAndChangeNothing)
{
    {
        AccountFixture f;
        f.server.Serve("POST", "/api/auth/token", { 401, "no" });
        f.SignIn(true);
        ASSERT_TRUE(f.UntilScreen("ErrorDialog"));
        // One more frame after the dialog becomes active, before its texts are read.
        f.t.Frame();
        EXPECT_EQ(f.t.Text("ErrorText"), "Username or password was incorrect.");
        // The way to a new password is offered for refused credentials; the connection failure
        // below expects it to be missing.
        EXPECT_NE(f.t.Find("toForgotPassword"), nullptr);
        EXPECT_FALSE(LoginRequest::IsSomeoneLoggedIn);
        EXPECT_FALSE(f.prefs->HasKey("token"));
        f.t.Click("OptionScreenExitButton");
        f.t.Frame();
        EXPECT_EQ(f.t.engine().ActiveScreen(), "V2-Login");
        EXPECT_NE(f.t.Find("loginButton"), nullptr); // the form, not bounced away
    }
    {
        AccountFixture f;
        // A refused connection gives no HTTP status at all, which has to read differently from a
        // 401.
        Shared::SetCorvaneServerRoot("http://127.0.0.1:1/"); // nothing listens there
        f.SignIn(true);
        ASSERT_TRUE(f.UntilScreen("ErrorDialog"));
        f.t.Frame();
        EXPECT_EQ(f.t.Text("ErrorText"), "Please check your internet connection.");
        EXPECT_EQ(f.t.Find("toForgotPassword"), nullptr);
        EXPECT_EQ(ErrorMessage::errorType, ErrorMessage::ErrorType::NORMAL);
    }
    // First a 500 whose body is no JSON, then a 200 whose JSON is an object instead of a list.
    // Both must end the same way.
    for (const bool bUnreadable : { false, true }) {
        AccountFixture f;
        f.ServeSignIn(bUnreadable ? "{\"not\":\"a list\"}" : "oops", bUnreadable ? 200 : 500);
        f.SignIn(true);
        // No screen change marks this failure, so the test waits until the second request has
        // reached the server and then runs a little longer for the reply to be handled.
        ASSERT_TRUE(testing::FramesUntil([&] { return f.server.RequestCount() >= 2; }));
        f.t.Run(0.25);
        EXPECT_EQ(f.t.engine().ActiveScreen(), "V2-Login");
        // The token request did succeed, so the flag is set, while token, mode and user count stay
        // untouched because the list did not arrive.
        EXPECT_TRUE(LoginRequest::IsSomeoneLoggedIn);
        EXPECT_TRUE(PersistentVariables::token.empty());
        EXPECT_TRUE(PersistentVariables::mode.empty());
        EXPECT_FALSE(f.prefs->HasKey("numUsers"));
    }
    {
        AccountFixture f;
        f.server.Serve("POST", "/api/auth/token", { 200, "<html>tok-in-html</html>" });
        f.SignIn(true);
        ASSERT_TRUE(f.UntilScreen("ErrorDialog"));
        EXPECT_TRUE(f.t.log().Contains("is not a sign-in"));
        // A reply that cannot be parsed may still contain a token, so its text must not be quoted
        // in the log.
        EXPECT_FALSE(f.t.log().Contains("tok-in-html"));
        EXPECT_FALSE(LoginRequest::IsSomeoneLoggedIn);
    }
}

TEST(SignInTest, PlainHttpIsOnlyForLoopbackOrDevelopmentRoots)
{
    testing::TestEngine t;
    struct Case {
        const char* root;
        bool debugBuild;
        bool allowed;
    };
    // The whole host has to match: 127.0.0.1.example.org starts like loopback but is another
    // machine. Plain http to the dev host is allowed here with debugBuild set, and a scheme other
    // than http or https is refused.
    for (const Case c : { Case { "https://api.corvane.invalid/", false, true },
                          Case { "http://127.0.0.1:8080/", false, true }, Case { "http://localhost/", false, true },
                          Case { "http://[::1]:99/", false, true }, Case { "http://api.example.org/", false, false },
                          Case { "http://127.0.0.1.example.org/", false, false },
                          Case { "http://dev.corvane.invalid/", true, true }, Case { "ftp://x/", false, false } }) {
        t.app().debugBuild = c.debugBuild;
        EXPECT_EQ(LoginRequest::IsSignInRootAllowed(c.root), c.allowed) << c.root;
    }
}

TEST(SignInTest, PasswordResetTellsTheOutcome)
{
    struct Case {
        int status;
        const char* text;
        const char* back;
    };
    // Success leads back to the sign-in form; an unknown name leads back to the reset form, where
    // it can be typed again.
    for (const Case c : { Case { 200, "An e-mail has been sent to you with further instructions.", "V2-Login" },
                          Case { 404, "Please enter a valid e-mail address or username.", "ForgotPassword" } }) {
        AccountFixture f;
        f.server.Serve("POST", "/api/auth/forgot", { c.status, "" });
        f.t.LoadScreen("ForgotPassword");
        f.Type("sendEmail", "pat@example.org");
        // The frame lets the screen take in the typed address before the button is clicked.
        f.t.Frame();
        ASSERT_TRUE(f.t.Click("sendEmailButton"));
        ASSERT_TRUE(f.UntilScreen("ErrorDialog"));
        f.t.Frame();
        EXPECT_EQ(f.t.Text("ErrorText"), c.text);
        EXPECT_EQ(f.server.Requests().at(0).Form("username"), "pat@example.org");
        f.t.Click("OptionScreenExitButton");
        f.t.Frame();
        EXPECT_EQ(f.t.engine().ActiveScreen(), c.back);
    }
}

} // namespace
} // namespace velquin
