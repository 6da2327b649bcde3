// velquin --headless --font-scale 2 on every screen, in German (the longest words): the picture
// is written, and no text on it is cut off, past its panel or over another (the UI script's
// expect-unclipped).
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/ChildProcess.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;

TEST(TextScaleProcessTest, EveryScreenAtTwiceTheTextSizeShowsAllItsText)
{
    const fs::path dir = fs::temp_directory_path() / ("velquin-text-scale-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const char* screen : { "V2-Login", "ForgotPassword", "ErrorDialog", "MultiUser", "Feedback", "V2-CorvaneIntro",
                                "PairingLoader", "PairMobileWithGlass", "KelvoGame", "Play", "Progress", "BluetoothGUI",
                                "CardellExample" }) {
        SCOPED_TRACE(screen);
        // The links listen on ports of their own choosing, so that parallel tests never meet.
        const fs::path shot = dir / (std::string(screen) + ".png");
        std::ofstream(dir / "script.ui") << "wait 0.5\nscreenshot " << shot.string() << "\nexpect-unclipped\nquit\n";
        testing::ChildProcess app(VELQUIN_BINARY,
                                  { "--headless", "--fixed-dt", "0.016", "--seconds", "5", "--font-scale", "2",
                                    "--language", "German", "--serial-listen", "127.0.0.1:0", "--ble-listen",
                                    "127.0.0.1:0", "--data-dir", (dir / "data").string(), "--config-dir",
                                    (dir / "config").string(), "--start-screen", screen, "--ui-script",
                                    (dir / "script.ui").string() },
                                  dir / "stderr.txt");
        const int status = app.Started() ? app.Wait(60) : -1;
        EXPECT_EQ(status, 0) << app.Output();
        EXPECT_TRUE(fs::exists(shot)) << app.Output();
    }
    fs::remove_all(dir);
}

} // namespace
} // namespace velquin
