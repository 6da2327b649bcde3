// Pictures of the gem field and the playground, drawn by the host's renderer headless, for a
// person to look at. Runs only when VELQUIN_SCREENSHOTS names a folder to write them to:
//
//   VELQUIN_SCREENSHOTS=/tmp/shots build/default/velquin_tests --gtest_filter='PlaygroundScreenshotTest*'
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "foundation/Utils.h"
#include "host/Renderer.h"
#include "platform/app/App.h"
#include "playground/OptionsScreen.h"
#include "playground/PlaygroundFixture.h"

namespace velquin::playgroundtest {
namespace {

using platform::TouchPhase;

// Opens a headless renderer over the test engine, brings the playground into one state after
// another and saves a numbered picture of each. The engine moves only when a test runs frames, so
// each Shot() captures the state reached by the steps before it. The checks cover opening, tapping
// and saving; how the pictures look is left to the viewer.
class PlaygroundScreenshotTest : public PlaygroundTest {
protected:
    // A skip or a failed assertion here keeps the test body from running, so Shot() can rely on an
    // open renderer and an existing folder.
    void SetUp() override
    {
        const char* folder = std::getenv("VELQUIN_SCREENSHOTS");
        if (!folder || !*folder)
            GTEST_SKIP() << "set VELQUIN_SCREENSHOTS to a folder to draw the playground";
        m_folder = folder;
        std::filesystem::create_directories(m_folder);
        host::Renderer::Config config;
        config.headless = true;
        config.imagesFolder = platform::App().resourceFolder / "Images";
        ASSERT_TRUE(m_renderer.Open(config)) << m_renderer.Error();
    }

    // The picture is saved between Draw and Present, so it holds the frame just drawn. A failed
    // save is reported without ending the test, and the later pictures are still taken.
    void Shot(const std::string& name)
    {
        m_renderer.Draw(t.engine());
        EXPECT_TRUE(m_renderer.SavePng((m_folder / (name + ".png")).string())) << m_renderer.Error();
        m_renderer.Present();
    }

    std::filesystem::path m_folder;
    host::Renderer m_renderer;
};

TEST_F(PlaygroundScreenshotTest, TheFieldBehindTheChooserAndThePlaygroundsStates)
{
    t.LoadScreen(Utils::V2CorvaneIntroScene);
    t.Run(9.0, 1.0 / 60);
    Shot("play_01_chooser_with_gems");

    ASSERT_TRUE(t.Click("toPlay"));
    t.Run(1.0, 1.0 / 60);
    Shot("play_02_hint1");
    // Without this, newly spawned gems would drift into the pictures of the held gem and the bump.
    StopSpawning();
    t.Run(2.0, 1.0 / 60);

    Touch(TouchPhase::Began, { -150, 250 });
    t.Run(0.9, 1.0 / 60);
    Shot("play_03_held_growing_gem");
    Touch(TouchPhase::Ended, { -150, 250 });
    t.Frame();

    platform::GameObject& gem = AddGem({ 250, -200 }, { -1.2f, 0.4f }, 1.2f);
    gem.GetComponent<Move>()->SetEnabled(false);
    t.Run(0.5, 1.0 / 60);
    // The position is read at the moment of the touch, so the tap lands on the gem even if it has
    // moved since it was added.
    Touch(TouchPhase::Began, gem.GetLayout().position);
    t.Frame(1.0 / 30);
    Touch(TouchPhase::Ended, gem.GetLayout().position);
    t.Run(0.4, 1.0 / 60);
    Shot("play_04_after_a_bump");

    // Each tap dismisses the current hint and the next appears 30 s later, hence 30.2 s. Steps of
    // 1/8 s need about 242 frames instead of 1812 at 1/60. Hint 2 is saved as play_05_hint2 and
    // hint 5 as play_08_hint5, just before play_09.
    for (int hint = 2; hint <= 5; ++hint) {
        ASSERT_TRUE(t.Click("hintButton"));
        t.Run(30.2, 1.0 / 8);
        Shot("play_0" + std::to_string(3 + hint) + "_hint" + std::to_string(hint));
    }
    ASSERT_TRUE(t.Click("enterOptions"));
    t.Frame();
    Shot("play_09_options_panel");
}

TEST(PlaygroundScreenshotTestLanguages, ThePlaygroundInEveryLanguage)
{
    const char* folder = std::getenv("VELQUIN_SCREENSHOTS");
    if (!folder || !*folder)
        GTEST_SKIP() << "set VELQUIN_SCREENSHOTS to a folder to draw the playground";
    for (const char* language : { "English", "Spanish", "French", "German", "Chinese" }) {
        SCOPED_TRACE(language);
        testing::TestEngine t;
        auto http = testing::OfflineHttp::Install();
        // The language is set before the screen loads, on an engine made for this pass, so no text
        // from the previous language remains.
        t.app().systemLanguage = language;
        host::Renderer renderer;
        host::Renderer::Config config;
        config.headless = true;
        config.imagesFolder = platform::App().resourceFolder / "Images";
        ASSERT_TRUE(renderer.Open(config)) << renderer.Error();
        t.LoadScreen(Utils::PlayScene);
        t.Run(3.0, 1.0 / 60);
        auto shot = [&](const std::string& name) {
            renderer.Draw(t.engine());
            EXPECT_TRUE(renderer.SavePng((std::filesystem::path(folder) / (name + "_" + language + ".png")).string()));
            renderer.Present();
        };
        shot("play_lang");
        // Opens the panel by a direct call, without a tap on the button; the frame after it lets
        // the panel update before the picture.
        OptionsScreen::enterOptions();
        t.Frame();
        shot("play_lang_options");
    }
}

} // namespace
} // namespace velquin::playgroundtest
