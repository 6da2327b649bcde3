/*
 * Checks where the account screens' buttons, the sign-out dialog and the back key lead, by running
 * real screens in a test engine one frame at a time. Most tests walk a table: a row gets its own
 * engine, sets the static state that decides the route (mode, back target, signed-in flag, dialog
 * type), triggers one action, runs a frame and reads the active screen. Because that state is
 * static and outlives a screen, a row sets what it depends on itself. Handlers are called directly
 * on a bare bench screen, while the dialog and back-key tests go through the widgets and key
 * queue.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "account/AccountFixture.h"
#include "account/ButtonHandlers.h"
#include "account/ErrorMessage.h"
#include "account/LoginRequest.h"
#include "account/PersistentVariables.h"
#include "foundation/Utils.h"
#include "platform/engine/Engine.h"
#include "platform/store/Preferences.h"
#include "support/FakeMedia.h"
#include "support/TestEngine.h"
#include "support/TestScreen.h"

namespace velquin {
namespace {

// A screen with just enough on it to call handlers without the real layouts. The panel starts
// inactive so that the options test can see it open; the handlers' own references to panel and
// logo are not set here, and that test fills them in.
void BuildHandlerBench()
{
    auto& root = platform::Engine::Get().CreateObject("Bench");
    root.AddComponent<ButtonHandlers>();
    root.CreateChild("optionsPanel").SetActive(false);
    root.CreateChild("logo");
}
const testing::TestScreen s_bench("HandlerBench", BuildHandlerBench);

// Dereferences the component unchecked, so "HandlerBench" must be loaded first. The reference
// belongs to the loaded screen and must not be kept across another load.
ButtonHandlers& Handlers(testing::TestEngine& t) { return *t.Get("Bench").GetComponent<ButtonHandlers>(); }

// Mode before, handler, mode after, back target, screen opened ("" stays on the bench).
TEST(NavigationTest, EveryHandlerByMode)
{
    using H = void (ButtonHandlers::*)();
    struct Case {
        const char* modeBefore;
        bool signedIn;
        const char* handler;
        H call;
        const char* modeAfter;
        const char* prevScene; ///< nullptr: unchanged ("before")
        const char* screen;
        const char* promo; ///< the video asked for, or nullptr
        bool clears;       ///< clears the live gems
    };
    // The BackButton rows show how one handler branches on the mode: "multi" returns to the
    // picker, "user" asks about signing out in the dialog, "demo" goes to the sign-in form, and an
    // empty mode opens nothing yet still records the back target and clears the gems. A back
    // target of "HandlerBench" means the handler recorded the screen being left; toLogin and
    // LogOut record "V2-Login" instead.
    const Case cases[] = {
        { "user", true, "HandleKelvo", &ButtonHandlers::HandleKelvo, "user", "HandlerBench", "PairMobileWithGlass", nullptr, true },
        { "demo", false, "HandleKelvo", &ButtonHandlers::HandleKelvo, "demo", nullptr, "", "kv_promo_noaudio.mp4", false },
        { "user", true, "HandleOrvid", &ButtonHandlers::HandleOrvid, "user", nullptr, "", "orvid_promo_noaudio.mp4", false },
        { "multi", true, "HandleTamsel", &ButtonHandlers::HandleTamsel, "multi", nullptr, "", "tamsel_promo.mp4", false },
        { "multi", true, "toV2Demo", &ButtonHandlers::toV2Demo, "demo", "HandlerBench", "V2-CorvaneIntro", nullptr, true },
        { "demo", true, "DemoBack", &ButtonHandlers::DemoBack, "saved", "HandlerBench", "V2-CorvaneIntro", nullptr, true },
        { "demo", false, "DemoBack", &ButtonHandlers::DemoBack, "saved", "HandlerBench", "V2-Login", nullptr, true },
        { "multi", true, "BackButton", &ButtonHandlers::BackButton, "multi", "HandlerBench", "MultiUser", nullptr, true },
        { "user", true, "BackButton", &ButtonHandlers::BackButton, "user", "HandlerBench", "ErrorDialog", nullptr, true },
        { "demo", false, "BackButton", &ButtonHandlers::BackButton, "demo", "HandlerBench", "V2-Login", nullptr, true },
        { "", false, "BackButton", &ButtonHandlers::BackButton, "", "HandlerBench", "", nullptr, true },
        { "user", true, "toBack", &ButtonHandlers::toBack, "user", nullptr, "V2-CorvaneIntro", nullptr, false },
        { "user", true, "toForgotPassword", &ButtonHandlers::toForgotPassword, "user", "HandlerBench", "ForgotPassword", nullptr, false },
        { "demo", false, "toLogin", &ButtonHandlers::toLogin, "demo", "V2-Login", "V2-Login", nullptr, true },
        { "multi", true, "toApps", &ButtonHandlers::toApps, "multi", "HandlerBench", "MultiUser", nullptr, true },
        { "user", true, "toApps", &ButtonHandlers::toApps, "user", "HandlerBench", "V2-CorvaneIntro", nullptr, true },
        { "user", true, "toPlay", &ButtonHandlers::toPlay, "user", "HandlerBench", "Play", nullptr, true },
        { "user", true, "toPrescene", &ButtonHandlers::toPrescene, "user", "HandlerBench", "", nullptr, true }, // no V3
        { "user", true, "toFeedback", &ButtonHandlers::toFeedback, "user", "HandlerBench", "Feedback", nullptr, true },
        { "user", true, "toConfirmation", &ButtonHandlers::toConfirmation, "user", nullptr, "ErrorDialog", nullptr, false },
        { "user", true, "LogOut", &ButtonHandlers::LogOut, "", "V2-Login", "V2-Login", nullptr, true },
        { "user", true, "toSignUp", &ButtonHandlers::toSignUp, "user", nullptr, "", nullptr, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.handler) + " in mode \"" + c.modeBefore + "\"");
        testing::TestEngine t;
        testing::FakeMedia media;
        int cleared = 0;
        // The hook works only while this subscription lives, so it is held for the whole row. It
        // is declared after the counter it captures by reference and is therefore destroyed before
        // it.
        const platform::Subscription clearing = PersistentVariables::ClearGemsWith([&] { ++cleared; });
        t.LoadScreen("HandlerBench");
        // Set after loading and right before the call, so the handler sees exactly the row's
        // values.
        PersistentVariables::mode = c.modeBefore;
        // Differs from both targets a handler may record, "HandlerBench" and "V2-Login", so an
        // untouched value can be told from a written one. It is also where toBack must lead.
        PersistentVariables::prev_scene = "V2-CorvaneIntro";
        // A marker that no handler would produce by itself: when DemoBack leaves the mode at
        // "saved", it can only have come from here.
        ButtonHandlers::storedMode = "saved";
        LoginRequest::IsSomeoneLoggedIn = c.signedIn;
        (Handlers(t).*c.call)();
        // The handler asks for a screen; the frame lets the change happen before the active screen
        // is read.
        t.Frame();
        EXPECT_EQ(PersistentVariables::mode, c.modeAfter);
        EXPECT_EQ(PersistentVariables::prev_scene, c.prevScene ? c.prevScene : "V2-CorvaneIntro");
        // Tests the first character, so an empty string stands for the bench: toSignUp has "" and
        // must leave "HandlerBench" active.
        EXPECT_EQ(t.engine().ActiveScreen(), *c.screen ? c.screen : "HandlerBench");
        if (c.promo) {
            // Stops the test when no video was asked for, since the next line reads the first
            // entry.
            ASSERT_EQ(media->movies.size(), 1u);
            EXPECT_EQ(media->movies[0], c.promo);
            EXPECT_TRUE(t.log().Contains(std::string("Promo video: ") + c.promo));
        } else {
            EXPECT_TRUE(media->movies.empty());
        }
        // Entering the demo has to put the old mode aside for DemoBack: "multi" goes into
        // storedMode, replacing "saved", while the mode becomes "demo".
        if (std::string(c.handler) == "toV2Demo") {
            EXPECT_EQ(ButtonHandlers::storedMode, "multi");
        }
        // Compares the exact count, so a handler that clears twice on its way fails as well as one
        // that forgets to.
        EXPECT_EQ(cleared, c.clears ? 1 : 0);
    }
}

// The default address is used first because SetWebsiteUrl replaces it for later calls. The fake
// must exist before either call in order to record it.
TEST(NavigationTest, TheWebSiteOpensThroughTheMediaSeam)
{
    testing::TestEngine t;
    testing::FakeMedia media;
    t.LoadScreen("HandlerBench");
    Handlers(t).toCorvaneWebsite();
    ButtonHandlers::SetWebsiteUrl("https://example.org/velquin");
    Handlers(t).toCorvaneWebsite();
    EXPECT_EQ(media->openedUrls, (std::vector<std::string> { ButtonHandlers::DEFAULT_WEBSITE_URL, "https://example.org/velquin" }));
}

// Seven taps within 5 s open the panel; six and a pause do not, and the next tap starts anew.
TEST(NavigationTest, TheHiddenOptionsSequence)
{
    struct Case {
        const char* name;
        std::vector<double> gaps; ///< seconds before each tap
        bool opens;
    };
    // The times add up from the first tap: 4 x 1 + 0.5 + 0.25 puts the seventh at 4.75 s, inside
    // the limit, while 5 x 0.5 + 5.25 puts it at 7.75 s, outside. The last two rows show that the
    // late tap only ends the old run and is not the first of the new one: with six more there are
    // seven taps within 3 s, yet the panel stays shut until one more comes.
    for (const Case& c : { Case { "seven quick taps", { 0, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5 }, true },
                           Case { "the seventh at 4.75 s", { 0, 1, 1, 1, 1, 0.5, 0.25 }, true },
                           Case { "six then a pause", { 0, 0.5, 0.5, 0.5, 0.5, 0.5, 5.25 }, false },
                           Case { "six, a late one, seven more",
                                  { 0, 0.5, 0.5, 0.5, 0.5, 0.5, 5.25, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5 },
                                  true },
                           Case { "six, a late one, six more",
                                  { 0, 0.5, 0.5, 0.5, 0.5, 0.5, 5.25, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5 },
                                  false } }) {
        SCOPED_TRACE(c.name);
        testing::TestEngine t;
        t.LoadScreen("HandlerBench");
        auto& h = Handlers(t);
        h.optionsPanel = t.Get("Bench/optionsPanel").GetRef();
        h.gemGameCorvaneLogo = t.Get("Bench/logo").GetRef();
        // The gaps are multiples of 0.25, which floating point holds exactly, so no rounding blurs
        // the 5 s limit. The first gap is 0 and lets no time pass.
        for (double gap : c.gaps) {
            if (gap > 0)
                t.Run(gap, 0.25);
            h.getOptionsScreen();
        }
        EXPECT_EQ(t.Get("Bench/optionsPanel").ActiveSelf(), c.opens);
        EXPECT_EQ(t.Get("Bench/logo").ActiveSelf(), !c.opens);
        // Runs for the rows that never opened the panel too: leaving must give the same end state
        // from either side.
        h.ExitOptionsScreen();
        EXPECT_FALSE(t.Get("Bench/optionsPanel").ActiveSelf());
        EXPECT_TRUE(t.Get("Bench/logo").ActiveSelf());
    }
}

// The sign-out question has yes and no and no exit; yes signs out, and the next launch shows
// the sign-in form.
TEST(NavigationTest, SignOutThroughTheDialogForgetsTheStoredSignIn)
{
    // Held outside the block so that the same store serves both launches, as a device's storage
    // would.
    auto prefs = std::make_shared<platform::MemoryPreferences>();
    {
        testing::TestEngine t;
        // Must come before the sign-in screen loads, because its routing reads the current store.
        platform::Preferences::SetCurrent(prefs);
        prefs->SetProtectedString("token", "tok");
        prefs->SetInt("numUsers", 0);
        prefs->SetString("userAsJSON", testing::UserJson(5, "Pat"));
        t.LoadScreen("V2-Login");
        t.Frame();
        ASSERT_EQ(t.engine().ActiveScreen(), "V2-CorvaneIntro");
        // In "user" mode this asks the sign-out question; the SignOut button further down has to
        // reach the same dialog.
        ASSERT_TRUE(t.Click("BackButton"));
        t.Frame();
        ASSERT_EQ(t.engine().ActiveScreen(), "ErrorDialog");
        t.Frame();
        EXPECT_EQ(t.Text("ErrorText"), "Are you sure you want to sign out?");
        EXPECT_NE(t.Find("LogOut"), nullptr);
        EXPECT_NE(t.Find("toBack"), nullptr);
        EXPECT_EQ(t.Find("OptionScreenExitButton"), nullptr);
        EXPECT_EQ(t.Find("toForgotPassword"), nullptr);
        ASSERT_TRUE(t.Click("toBack")); // no: back where the question was asked
        t.Frame();
        EXPECT_EQ(t.engine().ActiveScreen(), "V2-CorvaneIntro");
        ASSERT_TRUE(t.Click("SignOut"));
        t.Frame();
        ASSERT_TRUE(t.Click("LogOut"));
        t.Frame();
        EXPECT_EQ(t.engine().ActiveScreen(), "V2-Login");
        // Signing out has two halves: the stored token, which would sign the next launch in again,
        // and the static state of the running program.
        EXPECT_FALSE(prefs->HasKey("token"));
        EXPECT_TRUE(PersistentVariables::mode.empty());
        EXPECT_TRUE(PersistentVariables::token.empty());
        EXPECT_FALSE(LoginRequest::IsSomeoneLoggedIn);
        EXPECT_NE(t.Find("loginButton"), nullptr);
    }
    testing::TestEngine next; // the next launch
    platform::Preferences::SetCurrent(prefs);
    next.LoadScreen("V2-Login");
    next.Frame();
    EXPECT_EQ(next.engine().ActiveScreen(), "V2-Login");
}

TEST(NavigationTest, TheDialogFitsItsBoxAndShowsTheButtonsOfItsType)
{
    struct Case {
        ErrorMessage::ErrorType type;
        bool exit, forgot, yesNo;
    };
    // The exit button and the yes/no pair exclude each other: the sign-out question has to be
    // answered, while the other two types can simply be closed.
    for (const Case c : { Case { ErrorMessage::ErrorType::NORMAL, true, false, false },
                          Case { ErrorMessage::ErrorType::FORGOT, true, true, false },
                          Case { ErrorMessage::ErrorType::LOGOUT, false, false, true } }) {
        testing::TestEngine t;
        // Message and type are static and must be in place before the dialog loads and builds
        // itself from them.
        ErrorMessage::SetMessage("Hello");
        ErrorMessage::errorType = c.type;
        t.LoadScreen("ErrorDialog");
        t.Frame();
        EXPECT_EQ(t.Text("ErrorText"), "Hello");
        EXPECT_EQ(t.Find("OptionScreenExitButton") != nullptr, c.exit);
        EXPECT_EQ(t.Find("toForgotPassword") != nullptr, c.forgot);
        EXPECT_EQ(t.Find("LogOut") != nullptr, c.yesNo);
        EXPECT_EQ(t.Find("toBack") != nullptr, c.yesNo);
        // The box takes 85 percent of a width of 1080, so 918, whatever the dialog's type.
        EXPECT_FLOAT_EQ(t.Get("errorDialogBox").WorldRect().size.x, 0.85f * 1080);
    }
}

} // namespace
} // namespace velquin

namespace velquin {
namespace {

// The phone's back key on the account screens.
TEST(NavigationBackKeyTest, TheBackKeyTakesTheScreensWayBack)
{
    struct Case {
        const char* screen;
        const char* mode;
        const char* opens;
    };
    // The first and third rows lead to "V2-Login" although the back target is "V2-CorvaneIntro":
    // these screens have a way back of their own. The chooser goes by the mode, as BackButton
    // does.
    for (const Case c : { Case { "ForgotPassword", "", "V2-Login" }, Case { "Feedback", "user", "V2-CorvaneIntro" },
                          Case { "ErrorDialog", "", "V2-Login" }, Case { "V2-CorvaneIntro", "multi", "MultiUser" },
                          Case { "V2-CorvaneIntro", "demo", "V2-Login" } }) {
        SCOPED_TRACE(std::string(c.screen) + " " + c.mode);
        testing::TestEngine t;
        PersistentVariables::mode = c.mode;
        PersistentVariables::prev_scene = "V2-CorvaneIntro";
        ErrorMessage::errorType = ErrorMessage::ErrorType::NORMAL;
        t.LoadScreen(c.screen);
        t.Frame();
        t.engine().QueueKey(platform::Key::Back);
        // One frame to handle the queued key, another for the screen it asks for to become active.
        t.Frame();
        t.Frame();
        EXPECT_EQ(t.engine().ActiveScreen(), c.opens);
    }
}

} // namespace
} // namespace velquin
