// Pictures of the chooser and of the game screen's panels in every packed language, drawn by the
// host's renderer headless, for a person to check that no translated text is cut or runs into
// another. Runs only when VELQUIN_SCREENSHOTS names a folder to write them to:
//
//   VELQUIN_SCREENSHOTS=/tmp/shots build/default/velquin_tests --gtest_filter='TranslatedScreenshots*'
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "game/PromptTestSupport.h"
#include "host/Renderer.h"
#include "platform/App.h"
#include "support/TestEngine.h"

namespace velquin {
namespace {

TEST(TranslatedScreenshots, ChooserAndGamePanelsInEveryLanguage)
{
    const char* folder = std::getenv("VELQUIN_SCREENSHOTS");
    if (!folder || !*folder)
        GTEST_SKIP() << "set VELQUIN_SCREENSHOTS to a folder to draw the translated screens";
    const std::filesystem::path out(folder);
    std::filesystem::create_directories(out);

    for (const char* language : { "English", "Spanish", "French", "German", "Chinese" }) {
        SCOPED_TRACE(language);
        testing::TestEngine t;
        auto offline = prompttest::GoOffline();
        t.app().systemLanguage = language;
        host::Renderer renderer;
        host::Renderer::Config config;
        config.headless = true;
        config.imagesFolder = platform::App().resourceFolder / "Images";
        ASSERT_TRUE(renderer.Open(config)) << renderer.Error();
        auto shot = [&](const std::string& name) {
            t.Frame();
            renderer.Draw(t.engine());
            EXPECT_TRUE(renderer.SavePng((out / (std::string(language) + "_" + name + ".png")).string()))
                << renderer.Error();
            renderer.Present();
        };

        t.LoadScreen("V2-CorvaneIntro");
        shot("chooser");
        t.LoadScreen("KelvoGame");
        shot("welcome");
        t.Get("Welcome Screen").SetActive(false);
        for (const char* panel : { "Make Face Screen", "Incorrect Screen", "gemScreen", "quitScreen", "ContScreen",
                                   "gameSummaryScreen", "bluetoothLostObject" }) {
            t.Get(panel).SetActive(true);
            if (std::string(panel) == "Make Face Screen") {
                t.Get("makeAFace").SetActive(true);
            }
            if (std::string(panel) == "bluetoothLostObject") {
                t.Get("reconnectButton").SetActive(true);
            }
            shot(panel);
            t.Get(panel).SetActive(false);
        }
    }
}

} // namespace
} // namespace velquin
