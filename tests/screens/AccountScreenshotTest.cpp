// The account screens in every packed language: the sign-in form (empty, filled and masked),
// the dialog's three types, the reset form, the picker with five children and with a search, the
// feedback form with each panel, and the chooser as an adult, as a child and in demo mode, on a
// 16:9 phone and on tall ones. No text may be below 4.5:1 against what it is drawn on, no button
// under 144 px and nothing cut off by the canvas's edges; with
// VELQUIN_SCREENSHOTS naming a folder the pictures are kept for a person to check:
//
//   VELQUIN_SCREENSHOTS=/tmp/shots build/default/velquin_tests --gtest_filter='*AccountScreenshotTest*'
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "account/AccountFixture.h"
#include "account/AddUsers.h"
#include "account/ErrorMessage.h"
#include "account/LoginRequest.h"
#include "account/PersistentVariables.h"
#include "account/SendFeedbackToCorvane.h"
#include "game/PromptTestSupport.h"
#include "localization/LocalizationManager.h"
#include "platform/app/App.h"
#include "platform/store/Preferences.h"
#include "screens/TextFlow.h"
#include "support/ScreenLook.h"
#include "support/TestEngine.h"

namespace velquin {
namespace {

/// Every account screen on a phone `height` pixels tall (1080 wide) in each of `languages`; the
/// pictures of a tall phone are named with its height.
void ShootEveryAccountScreen(int height, std::initializer_list<const char*> languages, float textScale = 1)
{
    for (const char* language : languages) {
        SCOPED_TRACE(language);
        testing::TestEngine t;
        auto offline = prompttest::GoOffline();
        auto prefs = std::make_shared<platform::MemoryPreferences>();
        platform::Preferences::SetCurrent(prefs);
        t.app().systemLanguage = language;
        t.app().accessibility.fontScale = textScale;
        testing::ScreenLook look;
        if (!look.Open(1080, height))
            GTEST_SKIP() << "no offscreen renderer: " << look.Error();
        const std::string prefix = std::string(language) + testing::ScaleTag(textScale) +
                                   (height == 1920 ? "" : "_" + std::to_string(height)) + "_";
        auto shot = [&](const std::string& name) {
            t.Frame();
            look.Check(prefix + name);
        };
        // The list gives way to the larger text: the sign-out stays at the bottom, shown without
        // scrolling (the checker then finds it inside the canvas).
        auto signOutInView = [&] {
            EXPECT_EQ(t.Get("Canvas").GetComponent<kit::TextFlow>()->Overflow(), 0) << prefix << "picker scrolls";
            EXPECT_GE(t.Get("SignOut").WorldRect().centre.y - t.Get("SignOut").WorldRect().size.y / 2,
                      -static_cast<float>(height) / 2)
                << prefix << "picker";
        };
        auto type = [&](const std::string& path, const std::string& text) {
            t.Get(path).GetComponent<platform::TextInput>()->SetText(text);
        };

        t.LoadScreen("V2-Login");
        shot("signin_empty");
        type("user", "pat@example.org");
        type("pass", "correct horse");
        t.Click("pass");
        shot("signin_filled");
        t.Get("loginButton").GetComponent<platform::Button>()->busy = true;
        shot("signin_busy");
        t.Get("loginButton").GetComponent<platform::Button>()->busy = false;
        type("pass", "");
        t.engine().SetFocus(&t.Get("pass"));
        shot("signin_password_empty_focused");

        for (const auto& [name, typeOfDialog, text] :
             { std::tuple { "dialog_normal", ErrorMessage::ErrorType::NORMAL, "check_internet" },
               std::tuple { "dialog_forgot", ErrorMessage::ErrorType::FORGOT, "signin_error_msg" },
               std::tuple { "dialog_logout", ErrorMessage::ErrorType::LOGOUT, "confirm_sign_out_msg" } }) {
            ErrorMessage::errorType = typeOfDialog;
            t.LoadScreen("ErrorDialog");
            t.Frame();
            ErrorMessage::SetMessage(LocalizationManager::Localized(text, text));
            shot(name);
        }

        t.LoadScreen("ForgotPassword");
        type("sendEmail", "pat@example.org");
        shot("forgot");

        AddUsers::userList = *UserList::FromJson(
            "{\"users\":[" + testing::UserJson(1, "Anna") + "," + testing::UserJson(2, "Bob") + "," +
            testing::UserJson(3, "Dan") + "," + testing::UserJson(4, "Eve") + "," +
            testing::UserJson(5, "Maximilian-Alexander von Hohenberg") + "]}");
        prefs->SetInt("numUsers", 5);
        // The list places its rows from the size the flow gave it, a frame later.
        t.LoadScreen("MultiUser");
        t.Frame();
        shot("picker");
        signOutInView();
        type("search", "an");
        shot("picker_search");
        // Eight children, some with names wide, narrow or accented: the list scrolls and says so.
        AddUsers::userList = *UserList::FromJson(
            "{\"users\":[" + testing::UserJson(1, std::string(25, 'W')) + "," +
            testing::UserJson(2, std::string(30, 'i')) + "," + testing::UserJson(3, "Émile Ångström-Ødegaard") + "," +
            testing::UserJson(4, "Anna") + "," + testing::UserJson(5, "Bob") + "," + testing::UserJson(6, "Dan") +
            "," + testing::UserJson(7, "Eve") + "," + testing::UserJson(8, "Zoë") + "]}");
        prefs->SetInt("numUsers", 8);
        t.LoadScreen("MultiUser");
        t.Frame();
        shot("picker_eight");
        signOutInView();
        type("search", "zzz");
        shot("picker_no_match");

        t.LoadScreen("Feedback");
        type("EmailTextGo", "pat@example.org");
        type("SubjectTextGo", "The glass");
        type("MessageTextGo", "Thank you for the game.");
        shot("feedback");
        type("MessageTextGo", "We played two rounds and earned a gem.\nThe second line after a Return, and a "
                              "third one that wraps at the field's width and then some more.");
        t.engine().SetFocus(&t.Get("MessageTextGo"));
        shot("feedback_long_message");
        t.engine().SetFocus(nullptr);
        t.Get("SubmitButton").GetComponent<SendFeedbackToCorvane>()->RespondToSubmit();
        shot("feedback_sending");
        t.Get("ConfirmationDialog").SetActive(true);
        shot("feedback_confirmation");
        t.Get("ConfirmationDialog").SetActive(false);
        t.Get("FixEmailDialog").SetActive(true);
        shot("feedback_fix_email");

        LoginRequest::IsSomeoneLoggedIn = true;
        PersistentVariables::adult = *User::FromJson(testing::UserJson(9, "Pat Morgan"));
        PersistentVariables::current_user = PersistentVariables::adult;
        PersistentVariables::mode = "user";
        t.LoadScreen("V2-CorvaneIntro");
        shot("chooser_adult");
        PersistentVariables::current_user = AddUsers::userList.users[4];
        PersistentVariables::mode = "multi";
        t.LoadScreen("V2-CorvaneIntro");
        shot("chooser_child");
        PersistentVariables::mode = "demo";
        t.LoadScreen("V2-CorvaneIntro");
        shot("chooser_demo");
    }
}

/// One phone in one language at one text size: a case of its own, so that ctest spreads the
/// cases over the cores.
struct AccountShots {
    int height;
    testing::Reading reading;
};

class AccountScreenshotTest : public ::testing::TestWithParam<AccountShots> { };

TEST_P(AccountScreenshotTest, EveryAccountScreen)
{
    ShootEveryAccountScreen(GetParam().height, { GetParam().reading.language }, GetParam().reading.textScale);
}

std::vector<AccountShots> Shots(int height, const std::vector<testing::Reading>& readings)
{
    std::vector<AccountShots> shots;
    for (const testing::Reading& reading : readings)
        shots.push_back({ height, reading });
    return shots;
}

std::vector<AccountShots> TallPhones()
{
    std::vector<AccountShots> shots = Shots(2340, { { "English", 1 }, { "German", 1 } });
    for (const AccountShots& shot :
         Shots(2400, { { "English", 1 }, { "Spanish", 1 }, { "French", 1 }, { "German", 1 }, { "Chinese", 1 } }))
        shots.push_back(shot);
    return shots;
}

std::string ShotsName(const ::testing::TestParamInfo<AccountShots>& info)
{
    return info.param.reading.TestName() + (info.param.height == 1920 ? "" : "_" + std::to_string(info.param.height));
}

INSTANTIATE_TEST_SUITE_P(InEveryLanguage, AccountScreenshotTest,
                         ::testing::ValuesIn(Shots(1920, { { "English", 1 }, { "Spanish", 1 }, { "French", 1 }, { "German", 1 }, { "Chinese", 1 } })),
                         ShotsName);
// A 19.5:9 and a 20:9 phone: the screens fill their height, in the longest languages and all.
INSTANTIATE_TEST_SUITE_P(OnTallPhones, AccountScreenshotTest, ::testing::ValuesIn(TallPhones()), ShotsName);
INSTANTIATE_TEST_SUITE_P(AtLargerTextSizes, AccountScreenshotTest,
                         ::testing::ValuesIn(Shots(1920, testing::LargerTextReadings())), ShotsName);

} // namespace
} // namespace velquin
