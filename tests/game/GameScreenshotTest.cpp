// Pictures of the game screen's states, drawn by the host's renderer headless, for a person to
// look at. Runs only when VELQUIN_SCREENSHOTS names a folder to write them to:
//
//   VELQUIN_SCREENSHOTS=/tmp/shots build/default/velquin_tests --gtest_filter='GameScreenshots*'
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "game/GameFixture.h"
#include "host/Renderer.h"

namespace velquin::testing {
namespace {

class GameScreenshots : public GameFixture {
protected:
    void SetUp() override
    {
        const char* folder = std::getenv("VELQUIN_SCREENSHOTS");
        if (!folder || !*folder)
            GTEST_SKIP() << "set VELQUIN_SCREENSHOTS to a folder to draw the game screen's states";
        m_folder = folder;
        std::filesystem::create_directories(m_folder);
        host::Renderer::Config config;
        config.headless = true;
        config.imagesFolder = platform::App().resourceFolder / "Images";
        ASSERT_TRUE(m_renderer.Open(config)) << m_renderer.Error();
    }

    void Shot(const std::string& name)
    {
        m_renderer.Draw(t.engine());
        EXPECT_TRUE(m_renderer.SavePng((m_folder / (name + ".png")).string())) << m_renderer.Error();
        m_renderer.Present();
    }

    std::filesystem::path m_folder;
    host::Renderer m_renderer;
};

TEST_F(GameScreenshots, EveryStateOfARound)
{
    OpenScreen();
    t.Frame();
    Shot("01_welcome");
    ASSERT_TRUE(t.Click("continueButton"));
    ASSERT_TRUE(t.RunUntil([&] { return Shown("makeAFace"); }, 2.0));
    t.Run(1.0);
    Shot("02_make_a_face");
    Glass(Shared::FaceDetected);
    t.Run(1.2);
    Shot("03_face_seen");
    Glass(Shared::EmotionConfirmed);
    t.Run(1.2);
    Shot("04_awaiting_answer");
    Glass("cor:10");
    t.Run(1.0);
    Shot("05_correct_prompt");
    t.Run(20.0);
    Shot("06_correct_next_round_ready");
    ASSERT_TRUE(t.Click("gemsButtonObject"));
    ASSERT_TRUE(t.Click("Feedback1"));
    t.Run(0.5);
    Shot("07_gem_panel");
    ASSERT_TRUE(t.Click("CloseGemScreen"));
    ASSERT_TRUE(t.Click("nextRoundButtonObject"));
    t.Run(1.0);
    Glass(Shared::FaceDetected);
    t.Frame();
    Glass(Shared::EmotionConfirmed);
    t.Frame();
    Glass(Shared::IncorrectAnswer);
    t.Run(1.5);
    Shot("08_incorrect_answer");
    t.Run(6.0);
    ASSERT_TRUE(t.Click("quitButton"));
    t.Run(0.6);
    Shot("09_quit_panel");
    ASSERT_TRUE(t.Click("CancelQuit"));
    Glass(Shared::BluetoothLost);
    t.Run(0.5);
    Shot("10_link_lost");
    ASSERT_TRUE(t.Click("pairingButtonObject"));
    t.Run(0.5);
    Shot("11_link_lost_waiting");
    t.Run(4.0);
    Glass(Shared::BluetoothReconnected);
    t.Run(0.5);
    Shot("12_link_back");
    ASSERT_TRUE(t.Click("reconnectButton"));
    t.Run(300.0);
    Shot("13_continue_panel");
    ASSERT_TRUE(t.Click("EndGameScript"));
    t.Run(1.0);
    Shot("14_summary");
}

} // namespace
} // namespace velquin::testing
