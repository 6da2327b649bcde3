// The promo videos in the real app: velquin headless (no audio output) with a UI script on the
// app chooser, taps on Orvid and Tamsel, the player's controls worked by name, screenshots in the
// middle of a clip, and a set of packed videos with one missing and one that cannot be played.
// Real time (no --fixed-dt): mpv plays by the wall clock.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/PngPixel.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;

using testing::PixelAt;
using testing::Rgb;

constexpr Rgb kPromo { 231, 226, 212 };

std::string Lines(const std::vector<std::string>& lines)
{
    std::string script;
    for (const auto& line : lines)
        script += line + "\n";
    return script;
}

class VideoProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("velquin-videoapp-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    int Run(const std::string& script, const std::vector<std::string>& extra = {})
    {
        std::ofstream(dir / "script.ui") << script;
        std::vector<std::string> args { "--headless", "--seconds", "40", "--data-dir", (dir / "data").string(),
                                        "--config-dir", (dir / "config").string(), "--start-screen",
                                        "V2-CorvaneIntro", "--ui-script", (dir / "script.ui").string(), "--log",
                                        (dir / "app.log").string() };
        args.insert(args.end(), extra.begin(), extra.end());
        testing::ChildProcess app(VELQUIN_BINARY, args, dir / "stderr.txt");
        const int status = app.Started() ? app.Wait(60) : -1;
        output = app.Output() + testing::ReadFile(dir / "app.log");
        return status;
    }

    fs::path dir;
    std::string output;
};

TEST_F(VideoProcessTest, EachPromoPlaysPausesAndClosesBackOnTheChooser)
{
    // Kelvo's promo plays only in demo mode: the chooser's demo button opens the chooser in it.
    struct Case {
        const char* before;
        const char* handler;
        const char* clip;
        const char* total;  ///< its length on the player's clock
        const char* middle; ///< where a tap in the middle of the seek bar takes it
    } const cases[] = {
        { "click toDemo\nwait-for HandleKelvo 5\nexpect-active toDemo false", "HandleKelvo", "kv_promo_noaudio.mp4",
          "0:23", "0:11" },
        { "", "HandleOrvid", "orvid_promo_noaudio.mp4", "0:16", "0:08" },
        { "", "HandleTamsel", "tamsel_promo.mp4", "0:16", "0:08" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clip);
        const fs::path mid = dir / (std::string(c.clip) + "-mid.png");
        const fs::path back = dir / (std::string(c.clip) + "-back.png");
        const std::string clip = c.clip;
        const int status = Run(Lines({
            "wait-for " + std::string(c.handler),
            c.before,
            "expect-video none",
            "click " + std::string(c.handler),
            "wait-video " + clip + " 10",
            "wait-text VideoTime \"0:01 / " + std::string(c.total) + "\" 5",
            "screenshot " + mid.string(),
            "click VideoPlayPause",
            "wait-log \"Video: paused " + clip + "\" 2",
            "expect-video " + clip,
            "click VideoSeek",
            "wait-text VideoTime \"" + std::string(c.middle) + " / " + c.total + "\" 5",
            "click VideoClose",
            "wait-video none 2",
            "wait-for HandleKelvo 2",
            "screenshot " + back.string(),
            "wait 0.1",
            "quit",
        }));
        ASSERT_EQ(status, 0) << output;
        EXPECT_NE(output.find("Video: closed " + clip), std::string::npos);
        // The upright clip's frame, on the promo background at its sides; afterwards the chooser.
        EXPECT_EQ(PixelAt(mid, 4, 4), kPromo);
        EXPECT_EQ(PixelAt(mid, 60, 960), kPromo);
        EXPECT_NE(PixelAt(mid, 540, 960), kPromo);
        EXPECT_EQ(PixelAt(mid, 1020, 960), kPromo);
        // Gems drift over the chooser, so its corners are checked for "not the player" only.
        EXPECT_NE(PixelAt(back, 4, 4), kPromo);
        EXPECT_NE(PixelAt(back, 1075, 1915), kPromo);
    }
}

TEST_F(VideoProcessTest, AClipPlayedToItsEndReturnsToTheChooser)
{
    const int status = Run("wait-for HandleTamsel\n"
                           "click HandleTamsel\n"
                           "wait-video tamsel_promo.mp4 10\n"
                           "slide VideoSeek 15.5\n"
                           "wait-video none 5\n"
                           "wait-log \"Video: ended tamsel_promo.mp4\" 1\n"
                           "click HandleKelvo\n"
                           "wait-for connectButton 5\n"
                           "quit\n");
    EXPECT_EQ(status, 0) << output;
}

TEST_F(VideoProcessTest, MissingAndUnplayableFilesLeaveTheChooserUsable)
{
    // The packed resources with a Video folder of our own: no Orvid clip, a Tamsel clip that is
    // no video.
    const fs::path resources = dir / "resources";
    fs::create_directories(resources / "Video");
    for (const auto& entry : fs::directory_iterator(VELQUIN_PACKED_RESOURCES))
        if (entry.path().filename() != "Video")
            fs::create_directory_symlink(entry.path(), resources / entry.path().filename());
    std::ofstream(resources / "Video" / "tamsel_promo.mp4") << "\x01\x02 this is not a video";
    const int status = Run("wait-for HandleOrvid\n"
                           "click HandleOrvid\n"
                           "wait-log \"no video 'orvid_promo_noaudio.mp4' under\" 2\n"
                           "expect-video none\n"
                           "click HandleTamsel\n"
                           "wait-log \"cannot play the video 'tamsel_promo.mp4'\" 10\n"
                           "expect-video none\n"
                           "expect-active VideoScreen false\n"
                           "click HandleKelvo\n"
                           "wait-for connectButton 5\n"
                           "quit\n",
                           { "--resources", resources.string() });
    EXPECT_EQ(status, 0) << output;
}

} // namespace
} // namespace velquin
