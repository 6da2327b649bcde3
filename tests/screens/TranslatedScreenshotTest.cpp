// The chooser and every state of the pairing screen in each packed language, drawn by the host's
// renderer headless: no text may be hard to read (its contrast is measured from the drawn
// pixels), and with VELQUIN_SCREENSHOTS naming a folder the pictures are kept for a person to
// check that no translated text is cut or runs into another:
//
//   VELQUIN_SCREENSHOTS=/tmp/shots build/default/velquin_tests --gtest_filter='*TranslatedScreenshotTest*'
//
// The game screen's states in every language are drawn, from a real game, by GameScreenshots.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/Utils.h"
#include "game/PromptTestSupport.h"
#include "platform/app/App.h"
#include "screens/PairMobileWithGlassScreen.h"
#include "support/FakeSerialComponent.h"
#include "support/ScreenLook.h"
#include "support/TestEngine.h"

namespace velquin {
namespace {

/// The chooser and the pairing screen's states on a phone `height` pixels tall (1080 wide).
void ShootChooserAndPairing(int height, const std::vector<testing::Reading>& readings)
{
    for (const testing::Reading& reading : readings) {
        SCOPED_TRACE(reading.Prefix());
        testing::TestEngine t;
        auto offline = prompttest::GoOffline();
        auto serial = testing::FakeSerialComponent::Install();
        reading.Apply();
        testing::ScreenLook look;
        if (!look.Open(1080, height))
            GTEST_SKIP() << "no offscreen renderer: " << look.Error();
        const std::string prefix = reading.Prefix() + (height == 1920 ? "" : "_" + std::to_string(height)) + "_";
        auto shot = [&](const std::string& name) {
            t.Frame();
            look.Check(prefix + name);
        };

        t.LoadScreen(Utils::V2CorvaneIntroScene);
        shot("chooser");
        t.LoadScreen(kPairingLoaderScreen);
        t.Run(0.5);
        shot("pairing_loading");
        t.Run(1.5);
        ASSERT_EQ(t.engine().ActiveScreen(), Utils::ParentPairingScene);
        shot("pairing_ready");
        ASSERT_TRUE(t.Click("connectButton"));
        t.Run(1.0);
        shot("pairing_searching");
        t.Run(15.0);
        ASSERT_NE(t.Find("suggestionScreen"), nullptr);
        shot("pairing_howto");
    }
}

/// One phone in one language at one text size: a case of its own, so that ctest spreads the
/// cases over the cores.
struct TranslatedShots {
    int height;
    testing::Reading reading;
};

class TranslatedScreenshotTest : public ::testing::TestWithParam<TranslatedShots> { };

TEST_P(TranslatedScreenshotTest, ChooserAndPairing) { ShootChooserAndPairing(GetParam().height, { GetParam().reading }); }

std::vector<TranslatedShots> Shots(int height, const std::vector<testing::Reading>& readings)
{
    std::vector<TranslatedShots> shots;
    for (const testing::Reading& reading : readings)
        shots.push_back({ height, reading });
    return shots;
}

std::string ShotsName(const ::testing::TestParamInfo<TranslatedShots>& info)
{
    return info.param.reading.TestName() + (info.param.height == 1920 ? "" : "_" + std::to_string(info.param.height));
}

INSTANTIATE_TEST_SUITE_P(InEveryLanguage, TranslatedScreenshotTest, ::testing::ValuesIn(Shots(1920, testing::Readings())),
                         ShotsName);
INSTANTIATE_TEST_SUITE_P(OnATallPhone, TranslatedScreenshotTest,
                         ::testing::ValuesIn(Shots(2400, { { "English", 1 }, { "Spanish", 1 }, { "French", 1 }, { "German", 1 }, { "Chinese", 1 } })),
                         ShotsName);

} // namespace
} // namespace velquin
