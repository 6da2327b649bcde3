// The screens the other screenshot tests draw at 16:9 only, on a 20:9 phone (1080x2400): the
// playground with its gem field, its hint and its options, the classic-link console and the
// heart-rate example. The checker asks for readable text, big enough buttons and nothing cut off
// by the canvas's edges; with VELQUIN_SCREENSHOTS naming a folder the pictures are kept:
//
//   VELQUIN_SCREENSHOTS=/tmp/shots build/default/velquin_tests --gtest_filter='TallPhoneScreenshotTest*'
//
// The account screens, the chooser, pairing, the game and Progress are drawn at the tall sizes by
// their own screenshot tests.
#include <gtest/gtest.h>

#include <string>

#include "foundation/Utils.h"
#include "playground/Gems.h"
#include "playground/OptionsScreen.h"
#include "playground/PlaygroundFixture.h"
#include "screens/BluetoothGUIScreen.h"
#include "screens/CardellExampleScreen.h"
#include "support/FakeSerialComponent.h"
#include "support/ScreenLook.h"

namespace velquin::playgroundtest {
namespace {

constexpr int kHeight = 2400;

class TallPhoneScreenshotTest : public PlaygroundTest {
protected:
    void SetUp() override
    {
        // Before a screen is built: it is laid out on the phone's canvas.
        if (!look.Open(1080, kHeight))
            GTEST_SKIP() << "no offscreen renderer: " << look.Error();
    }
    testing::ScreenLook look;
};

// The gem field spreads over the whole taller canvas, the banner keeps to the top edge and the
// Back and Options row to the bottom one.
TEST_F(TallPhoneScreenshotTest, ThePlaygroundFillsThePhone)
{
    t.LoadScreen(Utils::PlayScene);
    t.Run(3.0, 1.0 / 60);
    EXPECT_FLOAT_EQ(Gems::yOffScreen, kHeight) << "the field knows the canvas it fills";
    const platform::Rect banner = t.Get("banner").WorldRect();
    EXPECT_NEAR(banner.centre.y + banner.size.y / 2, kHeight / 2, 1);
    const platform::Rect row = t.Get("buttons").WorldRect();
    EXPECT_LT(row.centre.y - row.size.y / 2, -kHeight / 2 + 200) << "the row sits near the bottom edge";
    look.Check("play_2400_hint1");
    OptionsScreen::enterOptions();
    t.Frame();
    look.Check("play_2400_options");
}

TEST_F(TallPhoneScreenshotTest, TheConsoleAndTheHeartRateExample)
{
    auto serial = testing::FakeSerialComponent::Install();
    t.LoadScreen(kBluetoothGUIScreen);
    t.Frame();
    look.Check("console_2400");
    t.LoadScreen(kCardellExampleScreen);
    t.Frame();
    look.Check("heart_rate_2400");
}

} // namespace
} // namespace velquin::playgroundtest
