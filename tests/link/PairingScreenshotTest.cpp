// Pictures of the pairing states a UI script cannot stop at: "CONNECTING..." lasts only the frame
// in which the glass announces itself (the game screen opens at its end), and the loading screen
// is gone after 1.5 s. Drawn with the host's renderer into the build folder's "screenshots".
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "foundation/Settings.h"
#include "foundation/Utils.h"
#include "host/Renderer.h"
#include "link/IntegratedBluetoothServer.h"
#include "localization/LocalizationManager.h"
#include "platform/app/App.h"
#include "screens/PairMobileWithGlassScreen.h"
#include "support/FakeBlePlugin.h"
#include "support/ScreenLook.h"
#include "support/TestEngine.h"

namespace velquin {
namespace {

class PairingScreenshotTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host::Renderer::Config config;
        config.headless = true;
        config.imagesFolder = platform::App().resourceFolder / "Images";
        if (!renderer.Open(config) || !look.Open())
            GTEST_SKIP() << "no renderer: " << renderer.Error();
        folder = std::filesystem::path(VELQUIN_BINARY).parent_path() / "screenshots";
        std::filesystem::create_directories(folder);
    }

    void Shoot(const std::string& name)
    {
        const auto file = (folder / name).string();
        renderer.Draw(t.engine());
        ASSERT_TRUE(renderer.SavePng(file)) << file;
        renderer.Present();
        EXPECT_GT(std::filesystem::file_size(file), 1000u);
        look.Check(name.substr(0, name.size() - 4)); // every text readable, every button big enough
    }

    testing::TestEngine t;
    host::Renderer renderer;
    testing::ScreenLook look;
    std::filesystem::path folder;
};

TEST_F(PairingScreenshotTest, ConnectingAndLoading)
{
    t.app().platform = platform::PlatformProfile::Ios;
    auto ble = testing::FakeBlePlugin::Install();
    t.LoadScreen(kPairingLoaderScreen);
    t.Run(0.5);
    Shoot("pairing-loading.png");

    t.Run(1.5);
    ASSERT_EQ(t.engine().ActiveScreen(), Utils::ParentPairingScene);
    ASSERT_TRUE(t.Click("connectButton"));
    t.Run(0.5);
    ble->QueueWriteText("2222", "KvConnected");
    ble->Deliver(); // the state of the frame in which the glass announces itself
    ASSERT_EQ(t.Text("readyText"), "CONNECTING...");
    Shoot("pairing-connecting.png");
}

TEST_F(PairingScreenshotTest, TheHowToPanelInTheLongestLanguage)
{
    t.app().systemLanguage = "German";
    Settings::SetRemoteResourceBase("http://127.0.0.1:9/"); // the packed texts only
    t.engine().CreateObject("LocalizationManager").AddComponent<LocalizationManager>();
    t.LoadScreen(Utils::ParentPairingScene);
    t.Frame();
    ASSERT_EQ(t.Text("readyText"), LocalizationManager::Localized("pairmobile_ready_text", "?"));
    ASSERT_TRUE(t.Click("connectButton"));
    t.Run(15.25);
    ASSERT_NE(t.Find("suggestionScreen"), nullptr);
    Shoot("pairing-howto-german.png");
}

} // namespace
} // namespace velquin
