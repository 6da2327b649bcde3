// velquin --headless --font-scale 2 on every screen, in German (the longest words): the picture
// is written, and no text on it is cut off, past its panel or over another (the UI script's
// expect-unclipped). And the sign-in page, which runs past the canvas at that size, scrolled by
// the UI script's wheel and keys as a desktop user would.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/ChildProcess.h"
#include "support/PngPixel.h"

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

TEST(TextScaleProcessTest, TheWheelAndTheKeysScrollAPageTallerThanTheCanvas)
{
    const fs::path dir = fs::temp_directory_path() / ("velquin-text-scroll-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const auto shot = [&](const char* name) { return (dir / (std::string(name) + ".png")).string(); };
    std::ofstream(dir / "script.ui") << "wait 0.5\nscreenshot " << shot("top") << "\n"
                                     << "wheel 0 0 -50\nwait 0.1\nscreenshot " << shot("wheel") << "\nexpect-unclipped\n"
                                     << "key Home\nwait 0.1\nscreenshot " << shot("home") << "\n"
                                     << "key End\nwait 0.1\nscreenshot " << shot("end") << "\n"
                                     << "key PageUp\nwait 0.1\nscreenshot " << shot("pageup") << "\nquit\n";
    // Reduced motion: the gems stand still, so that the pictures can be compared.
    testing::ChildProcess app(VELQUIN_BINARY,
                              { "--headless", "--fixed-dt", "0.016", "--seconds", "5", "--font-scale", "2", "--language",
                                "German", "--reduce-motion", "--serial-listen", "127.0.0.1:0", "--ble-listen", "127.0.0.1:0", "--data-dir",
                                (dir / "data").string(), "--config-dir", (dir / "config").string(), "--start-screen",
                                "V2-Login", "--ui-script", (dir / "script.ui").string() },
                              dir / "stderr.txt");
    const int status = app.Started() ? app.Wait(60) : -1;
    ASSERT_EQ(status, 0) << app.Output();
    for (const char* name : { "top", "wheel", "home", "end", "pageup" })
        ASSERT_TRUE(fs::exists(shot(name))) << name << "\n"
                                            << app.Output();
    // The same picture: under 1 % of sampled points clearly differ (a gem of the background may
    // be drawn a pixel off); a scroll moves every text.
    const auto same = [&](const char* a, const char* b) {
        const testing::PngImage first(shot(a)), second(shot(b));
        if (first.Width() != second.Width() || first.Height() != second.Height() || first.Width() == 0)
            return false;
        int far = 0, samples = 0;
        for (int y = 0; y < first.Height(); y += 7)
            for (int x = 0; x < first.Width(); x += 5, ++samples) {
                const testing::Rgb p = first.At(x, y), q = second.At(x, y);
                far += std::max({ std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b) }) > 48;
            }
        return far * 100 < samples;
    };
    EXPECT_FALSE(same("wheel", "top")) << "the wheel did not scroll";
    EXPECT_TRUE(same("home", "top")) << "Home is not the page's top";
    EXPECT_TRUE(same("end", "wheel")) << "End is not where the wheel stopped, the page's end";
    EXPECT_FALSE(same("pageup", "end")) << "Page Up did not scroll";
    fs::remove_all(dir);
}

} // namespace
} // namespace velquin
