#include <gtest/gtest.h>

#include "account/PersistentVariables.h"
#include "platform/Widgets.h"
#include "support/TestEngine.h"

namespace velquin {
namespace {

TEST(ChooserScreen, AppButtonsLogUntilNavigationBindsThem)
{
    testing::TestEngine t;
    t.LoadScreen("V2-CorvaneIntro");
    for (const char* handler : { "HandleKelvo", "HandleOrvid", "HandleTamsel" }) {
        SCOPED_TRACE(handler);
        ASSERT_TRUE(t.Click(handler));
        EXPECT_TRUE(t.log().Contains(std::string(handler) + " pressed"));
        // Kelvo already opens the pairing screen; the others only log.
        const bool kelvo = std::string(handler) == "HandleKelvo";
        EXPECT_EQ(t.engine().ActiveScreen(), kelvo ? "PairMobileWithGlass" : "V2-CorvaneIntro");
        if (kelvo)
            t.LoadScreen("V2-CorvaneIntro");
    }
    EXPECT_EQ(t.Text("HandleKelvo/Title"), "Kelvo");
    EXPECT_EQ(t.Text("SignedInAsText"), "Signed in as ");
}

TEST(ChooserScreen, SignedInBarShowsTheCurrentUsersName)
{
    testing::TestEngine t;
    t.LoadScreen("V2-CorvaneIntro");
    EXPECT_EQ(t.Text("UserNameText"), "Parent account");

    User user;
    user.displayName = "Mara Quill";
    PersistentVariables::current_user = user;
    t.LoadScreen("V2-CorvaneIntro");
    EXPECT_EQ(t.Text("UserNameText"), "Mara Quill");
}

} // namespace
} // namespace velquin
