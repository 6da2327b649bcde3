/*
 * Loads the chooser screen in a test engine, clicks its app buttons, and checks where each one
 * leads, which promo films the fake media was asked to play, and what the signed-in bar says. The
 * fake records its calls across the whole loop, so films are compared at the end, in click order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "account/PersistentVariables.h"
#include "platform/engine/Widgets.h"
#include "support/FakeMedia.h"
#include "support/TestEngine.h"

namespace velquin {
namespace {

TEST(ChooserScreenTest, AppButtonsStartKelvoOrPlayTheirPromo)
{
    testing::TestEngine t;
    testing::FakeMedia media;
    t.LoadScreen("V2-CorvaneIntro");
    for (const char* handler : { "HandleKelvo", "HandleOrvid", "HandleTamsel" }) {
        SCOPED_TRACE(handler);
        ASSERT_TRUE(t.Click(handler));
        EXPECT_TRUE(t.log().Contains(std::string(handler) + " pressed"));
        // Kelvo already opens the pairing screen; the others leave the chooser shown under their promo.
        const bool kelvo = std::string(handler) == "HandleKelvo";
        EXPECT_EQ(t.engine().ActiveScreen(), kelvo ? "PairMobileWithGlass" : "V2-CorvaneIntro");
        // The pairing screen has replaced the chooser, so it is loaded again for the next button
        // to be found.
        if (kelvo)
            t.LoadScreen("V2-CorvaneIntro");
    }
    EXPECT_EQ(t.Text("HandleKelvo/Title"), "Kelvo");
    EXPECT_EQ(t.Text("SignedInAsText"), "Signed in as ");
    // Orvid and Tamsel play their promo on the promo background; Kelvo plays none.
    EXPECT_EQ(media->movies, (std::vector<std::string> { "orvid_promo_noaudio.mp4", "tamsel_promo.mp4" }));
    for (const auto& background : media->movieBackgrounds)
        EXPECT_EQ(background, platform::Color::Rgb(231, 226, 212));
    EXPECT_EQ(media->vibrations, 0);
}

TEST(ChooserScreenTest, SignedInBarShowsTheCurrentUsersName)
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
