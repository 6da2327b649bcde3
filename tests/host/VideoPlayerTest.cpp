// The desktop's media services in the test process: the real player (libmpv, headless, no audio
// output) drawing each packed promo with the host's renderer, its controls, and what happens to
// files it cannot play; the vibration cue; the frame loop going on under a video.
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "foundation/Shared.h"
#include "host/HostMedia.h"
#include "host/Renderer.h"
#include "localization/LocalizationManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Widgets.h"
#include "support/ChildProcess.h"
#include "support/PngPixel.h"
#include "support/TestEngine.h"
#include "support/TestScreen.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;
using platform::Color;

constexpr Color kPromo = Color::Rgb(231, 226, 212);

using testing::PixelAt;
using testing::Rgb;

// An empty screen with one button, so a test sees that the screen under a video stays as it was.
void BuildVideoTestScreen()
{
    auto& root = platform::Engine::Get().CreateObject("Under");
    root.GetLayout().size = { 1080, 1920 };
    root.AddComponent<platform::Panel>(Color::Rgb(246, 244, 239));
    auto& button = root.CreateChild("UnderButton");
    button.GetLayout() = { { 0, 0 }, { 400, 200 } };
    button.AddComponent<platform::Button>();
    platform::Engine::Get().SetBackAction(root, [] { Shared::AlwaysTrace("screen's back action"); });
}
const testing::TestScreen s_screen("VideoTestScreen", BuildVideoTestScreen);

class VideoPlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("velquin-video-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        host::Renderer::Config config;
        config.headless = true;
        config.imagesFolder = platform::App().resourceFolder / "Images";
        ASSERT_TRUE(renderer.Open(config)) << renderer.Error();
        Install(platform::App().resourceFolder / "Video");
        t.LoadScreen("VideoTestScreen");
    }
    void TearDown() override
    {
        platform::Engine::Reset();
        platform::Media::SetCurrent(nullptr);
        media.reset();
        fs::remove_all(dir);
    }

    void Install(const fs::path& folder)
    {
        host::HostMedia::Config config;
        config.videoFolder = folder;
        config.audio = false;
        media = std::make_shared<host::HostMedia>(renderer, config);
        platform::Media::SetCurrent(media);
    }

    // Frames, each drawn, until `done` (wall clock: mpv plays in real time).
    bool DrawnFramesUntil(const std::function<bool()>& done, double seconds = 10)
    {
        return testing::FramesUntil(
            t, [&] {
                renderer.Draw(t.engine());
                renderer.Present();
                return done();
            },
            seconds);
    }

    fs::path Shot(const std::string& name)
    {
        renderer.Draw(t.engine());
        const fs::path file = dir / (name + ".png");
        EXPECT_TRUE(renderer.SavePng(file.string())) << renderer.Error();
        renderer.Present();
        // For a person to look at.
        if (const char* keep = std::getenv("VELQUIN_SCREENSHOTS"); keep && *keep) {
            std::error_code ec;
            fs::create_directories(keep, ec);
            fs::copy_file(file, fs::path(keep) / ("video-" + name + ".png"), fs::copy_options::overwrite_existing, ec);
        }
        return file;
    }

    bool Shown() const { return media->Player() && media->Player()->PictureShown(); }

    // The caption band, the lowest fifth of the shown picture: how many pixels look like a
    // caption's letters (near white) and their outline (near black), which Tamsel's own art has
    // none of there.
    struct Band {
        std::vector<Rgb> pixels;
        int letters { 0 };
        int outline { 0 };
    };
    // Tamsel opened paused at `seconds` with the captions of `language` that the player would
    // choose in `folder`, drawn, saved as `name`; its caption band. Its cues: 4.6-8.8 s,
    // 9.2-12.4 s, none between.
    Band TamselAt(double seconds, const std::string& language, const std::string& name,
                  const fs::path& folder = platform::App().resourceFolder / "Video")
    {
        host::VideoPlayer::Clip clip;
        clip.file = folder / "tamsel_promo.mp4";
        clip.name = "tamsel_promo.mp4";
        clip.background = kPromo;
        clip.play = { .audio = false,
                      .subtitles = host::HostMedia::CaptionsFor(clip.file, language),
                      .start = seconds,
                      .paused = true };
        auto& root = platform::Engine::Get().CreateObject("VideoPlayer");
        auto player = root.AddComponent<host::VideoPlayer>(renderer, clip).GetRef<host::VideoPlayer>();
        // The first picture is drawn as soon as the size is known, before mpv has decoded the
        // frame; the frame at `seconds` is the next.
        EXPECT_TRUE(DrawnFramesUntil([&] { return player && player->Counts().rendered >= 2; })) << t.log().Joined();
        const Band band = CaptionBand(Shot(name));
        if (player)
            player->Close();
        t.Frame();
        return band;
    }

    Band CaptionBand(const fs::path& shot)
    {
        const auto rect = t.Get("VideoPicture").WorldRect();
        const int left = static_cast<int>(540 + rect.centre.x - rect.size.x / 2) + 8;
        const int right = static_cast<int>(540 + rect.centre.x + rect.size.x / 2) - 8;
        const int bottom = static_cast<int>(960 - (rect.centre.y - rect.size.y / 2)) - 8;
        const int top = bottom - static_cast<int>(rect.size.y / 5);
        const testing::PngImage image(shot);
        Band band;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) {
                const Rgb p = image.At(x, y);
                band.pixels.push_back(p);
                band.letters += std::min({ p.r, p.g, p.b }) > 225;
                band.outline += std::max({ p.r, p.g, p.b }) < 50;
            }
        return band;
    }
    static int Differing(const Band& a, const Band& b)
    {
        int n = 0;
        for (std::size_t i = 0; i < std::min(a.pixels.size(), b.pixels.size()); ++i)
            n += std::abs(a.pixels[i].r - b.pixels[i].r) + std::abs(a.pixels[i].g - b.pixels[i].g) +
                     std::abs(a.pixels[i].b - b.pixels[i].b) >
                 24;
        return n;
    }

    testing::TestEngine t;
    host::Renderer renderer;
    std::shared_ptr<host::HostMedia> media;
    fs::path dir;
};

TEST_F(VideoPlayerTest, EachPromoIsDrawnLetterboxedOnThePromoBackgroundAndClosesBackToTheScreen)
{
    struct Case {
        const char* clip;
        const char* total; ///< its length on the player's clock
    } const cases[] = {
        { "kv_promo_noaudio.mp4", "0:23" },
        { "orvid_promo_noaudio.mp4", "0:16" },
        { "tamsel_promo.mp4", "0:16" },
    };
    for (const auto& c : cases) {
        const char* const clip = c.clip;
        const std::string total = c.total;
        SCOPED_TRACE(clip);
        platform::Media::Current().PlayFullScreenMovie(clip, kPromo);
        ASSERT_TRUE(DrawnFramesUntil([&] { return Shown(); })) << t.log().Joined();
        EXPECT_EQ(media->Player()->ClipName(), clip);
        EXPECT_TRUE(t.log().Contains(std::string("Video: playing ") + clip));
        ASSERT_TRUE(DrawnFramesUntil([&] { return t.Text("VideoTime") == "0:01 / " + total; }, 5));

        // 720x1280 scaled to the height between the close button and the time: 1374 high,
        // 772.9 wide, centred, with the promo background at both sides.
        const auto* picture = t.Find("VideoPicture");
        ASSERT_NE(picture, nullptr);
        const auto rect = picture->WorldRect();
        EXPECT_NEAR(rect.size.x, 1374.0 * 720 / 1280, 0.01);
        EXPECT_FLOAT_EQ(rect.size.y, 1374);
        const int top = static_cast<int>(960 - (rect.centre.y + rect.size.y / 2));
        const int left = static_cast<int>(540 + rect.centre.x - rect.size.x / 2);
        const int right = static_cast<int>(540 + rect.centre.x + rect.size.x / 2);
        const fs::path shot = Shot(std::string(clip) + "-mid");
        EXPECT_TRUE(PixelAt(shot, 4, 4).Is(kPromo));
        EXPECT_TRUE(PixelAt(shot, 540, top - 6).Is(kPromo));
        EXPECT_TRUE(PixelAt(shot, left - 6, 960).Is(kPromo));
        EXPECT_TRUE(PixelAt(shot, right + 6, 960).Is(kPromo));
        // Inside: the clip's own picture, not the promo's background.
        for (const int y : { top + 40, 960 }) {
            const Rgb inside = PixelAt(shot, 540, y);
            EXPECT_FALSE(inside.Is(kPromo)) << y << ": " << inside.r << "," << inside.g << "," << inside.b;
        }

        ASSERT_TRUE(t.Click("VideoClose"));
        t.Frame();
        EXPECT_EQ(media->Player(), nullptr);
        EXPECT_EQ(t.engine().FindAny("VideoPlayer"), nullptr);
        EXPECT_EQ(t.engine().ActiveScreen(), "VideoTestScreen");
        EXPECT_NE(t.Find("UnderButton"), nullptr);
    }
}

TEST_F(VideoPlayerTest, ControlsPauseSeekAndTheEndCloses)
{
    platform::Media::Current().PlayFullScreenMovie("tamsel_promo.mp4", kPromo);
    ASSERT_TRUE(DrawnFramesUntil([&] { return Shown(); }));
    // Large enough for a finger; nothing under the player takes the touch.
    for (const char* control : { "VideoClose", "VideoPlayPause", "VideoMute", "VideoSeek" }) {
        SCOPED_TRACE(control);
        const auto rect = t.Get(control).WorldRect();
        EXPECT_GE(std::min(rect.size.x, rect.size.y), 130);
        EXPECT_EQ(t.engine().HitTest(rect.centre), &t.Get(control));
    }
    EXPECT_NE(t.engine().HitTest({ 0, 0 }), &t.Get("UnderButton"));

    ASSERT_TRUE(t.Click("VideoPlayPause"));
    EXPECT_TRUE(t.log().Contains("Video: paused tamsel_promo.mp4"));
    EXPECT_EQ(t.Get("VideoPlayPause/Icon").GetComponent<platform::Image>()->sprite, "video/play");
    // Paused, the clock stands while frames go on.
    const std::uint64_t frames = t.engine().FrameCount();
    DrawnFramesUntil([&] { return false; }, 0.3);
    EXPECT_GT(t.engine().FrameCount(), frames + 5);
    const std::string pausedAt = t.Text("VideoTime");
    DrawnFramesUntil([&] { return false; }, 0.3);
    EXPECT_EQ(t.Text("VideoTime"), pausedAt);
    EXPECT_EQ(pausedAt.substr(pausedAt.size() - 4), "0:16");

    // Seeking by the bar, then playing on to the end, which closes the player.
    t.Get("VideoSeek").GetComponent<platform::Slider>()->SetValue(14.5f);
    ASSERT_TRUE(DrawnFramesUntil([&] { return t.Text("VideoTime") == "0:14 / 0:16"; }, 5));
    ASSERT_TRUE(t.Click("VideoPlayPause"));
    EXPECT_TRUE(t.log().Contains("Video: resumed tamsel_promo.mp4"));
    ASSERT_TRUE(DrawnFramesUntil([&] { return media->Player() == nullptr; }, 8));
    EXPECT_TRUE(t.log().Contains("Video: ended tamsel_promo.mp4"));
    t.Frame();
    EXPECT_EQ(t.engine().FindAny("VideoPlayer"), nullptr);
    EXPECT_NE(t.Find("UnderButton"), nullptr);
}

TEST_F(VideoPlayerTest, CaptionsAreInTheAppsLanguageAndFallBackToEnglish)
{
    // The player takes the captions of the app's language, else English's.
    struct Case {
        platform::SystemLanguage language;
        bool ownCaptions; ///< the folder has that language's file
        const char* chosen;
    } const cases[] = {
        { platform::SystemLanguage::German, true, "tamsel_promo.German.srt" },
        { platform::SystemLanguage::Chinese, true, "tamsel_promo.Chinese.srt" },
        { platform::SystemLanguage::German, false, "tamsel_promo.English.srt" },
    };
    fs::create_directories(dir / "Video");
    for (const char* file : { "tamsel_promo.mp4", "tamsel_promo.English.srt" })
        fs::copy_file(platform::App().resourceFolder / "Video" / file, dir / "Video" / file);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        Install(c.ownCaptions ? platform::App().resourceFolder / "Video" : dir / "Video");
        LocalizationManager::usingLanguage = c.language;
        platform::Media::Current().PlayFullScreenMovie("tamsel_promo.mp4", kPromo);
        EXPECT_TRUE(t.log().Contains(std::string("Video: captions ") + c.chosen));
        media->Player()->Close();
        t.Frame();
    }

    // What is drawn at 10.5 s: each language's own words, in letters with an outline; between
    // two cues, no caption at all.
    const Band english = TamselAt(10.5, "English", "captions-English");
    EXPECT_GT(english.letters, 300);
    EXPECT_GT(english.outline, 300);
    const Band gap = TamselAt(9.0, "English", "captions-none");
    EXPECT_LT(gap.letters, 20);
    EXPECT_LT(gap.outline, 20);
    for (const char* language : { "German", "Chinese" }) {
        SCOPED_TRACE(language);
        const Band band = TamselAt(10.5, language, std::string("captions-") + language);
        EXPECT_GT(band.letters, 200);
        EXPECT_GT(Differing(band, english), 1000);
    }
    const Band fallback = TamselAt(10.5, "German", "captions-fallback", dir / "Video");
    EXPECT_LT(Differing(fallback, english), 50);
}

TEST_F(VideoPlayerTest, MuteStartsWithASilencedPhoneAndTheControlTogglesIt)
{
    host::HostMedia::Config config;
    config.videoFolder = platform::App().resourceFolder / "Video";
    config.audio = false;
    config.muted = true;
    media = std::make_shared<host::HostMedia>(renderer, config);
    platform::Media::SetCurrent(media);
    platform::Media::Current().PlayFullScreenMovie("tamsel_promo.mp4", kPromo);
    ASSERT_TRUE(DrawnFramesUntil([&] { return Shown(); }));
    EXPECT_TRUE(t.log().Contains("Video: playing tamsel_promo.mp4 (muted)"));
    const auto icon = [&] { return t.Get("VideoMute/Icon").GetComponent<platform::Image>()->sprite; };
    EXPECT_EQ(icon(), "video/muted");
    ASSERT_TRUE(t.Click("VideoMute"));
    EXPECT_TRUE(t.log().Contains("Video: sound on tamsel_promo.mp4"));
    EXPECT_EQ(icon(), "video/sound");
    ASSERT_TRUE(t.Click("VideoMute"));
    EXPECT_TRUE(t.log().Contains("Video: muted tamsel_promo.mp4"));
    EXPECT_EQ(icon(), "video/muted");
}

TEST_F(VideoPlayerTest, BackKeyClosesThePlayerAndGoingToTheBackgroundPausesIt)
{
    platform::Media::Current().PlayFullScreenMovie("orvid_promo_noaudio.mp4", kPromo);
    ASSERT_TRUE(DrawnFramesUntil([&] { return Shown(); }));
    t.engine().NotifyPause(true);
    EXPECT_TRUE(t.log().Contains("Video: paused orvid_promo_noaudio.mp4"));
    EXPECT_EQ(t.Get("VideoPlayPause/Icon").GetComponent<platform::Image>()->sprite, "video/play");
    t.engine().NotifyPause(false);

    t.engine().QueueKey(platform::Engine::Key::Back);
    t.Frame();
    EXPECT_EQ(media->Player(), nullptr);
    EXPECT_FALSE(t.log().Contains("screen's back action"));
    // The screen's own way back again.
    t.engine().QueueKey(platform::Engine::Key::Back);
    t.Frame();
    EXPECT_TRUE(t.log().Contains("screen's back action"));
}

TEST_F(VideoPlayerTest, MissingOrUnplayableFilesAreWarnedAboutAndLeaveTheScreenAsItWas)
{
    fs::create_directories(dir / "Video");
    std::ofstream(dir / "Video" / "broken.mp4") << "not a video at all\n";
    Install(dir / "Video");
    struct Case {
        const char* path;
        const char* warning;
    } const cases[] = {
        { "missing.mp4", "no video 'missing.mp4' under " },
        { "../Video/broken.mp4", "no video '../Video/broken.mp4' under " },
        { "broken.mp4", "cannot play the video 'broken.mp4'" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        t.log().Clear();
        platform::Media::Current().PlayFullScreenMovie(c.path, kPromo);
        ASSERT_TRUE(DrawnFramesUntil([&] {
            EXPECT_EQ(t.Find("VideoScreen"), nullptr);
            return t.log().Contains(c.warning);
        }));
        t.Frame();
        EXPECT_EQ(t.engine().FindAny("VideoPlayer"), nullptr);
        EXPECT_TRUE(t.Click("UnderButton"));
        EXPECT_FALSE(t.log().Contains("Video: playing")) << t.log().Joined();
    }
}

TEST_F(VideoPlayerTest, VibrationWithoutAHapticDeviceFlashesTheCanvasEdge)
{
    SDL_InitSubSystem(SDL_INIT_HAPTIC);
    if (SDL_NumHaptics() > 0)
        GTEST_SKIP() << "this machine has a haptic device: it vibrates instead";
    platform::Media::Current().Vibrate();
    const auto* cue = t.Find("VibrationCue");
    ASSERT_NE(cue, nullptr);
    const fs::path shot = Shot("cue");
    EXPECT_TRUE(PixelAt(shot, 6, 960).Is(Color::Rgb(232, 163, 61)));
    EXPECT_TRUE(PixelAt(shot, 540, 960).Is(Color::Rgb(246, 244, 239)));
    // It lets touches through and is gone after a moment.
    EXPECT_TRUE(t.Click("UnderButton"));
    t.Run(0.5);
    EXPECT_LE(cue->EffectiveOpacity(), 0.01f);
    platform::Media::Current().Vibrate();
    EXPECT_GT(cue->EffectiveOpacity(), 0.99f);
}

TEST_F(VideoPlayerTest, OpenUrlHandsTheAddressToTheDesktopsOpenerAndWarnsWhenItFails)
{
    // A stand-in for xdg-open on the PATH that writes its argument down; then a PATH without one.
    const fs::path bin = dir / "bin";
    fs::create_directories(bin);
    const fs::path opener = bin / "xdg-open";
    // (It runs with the PATH of the test: nothing but builtins and absolute paths.)
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << (bin / "opening").string() << "' && /bin/mv '"
                          << (bin / "opening").string() << "' '" << (bin / "opened").string() << "'\n";
    fs::permissions(opener, fs::perms::owner_all);
    const char* oldPath = std::getenv("PATH");
    const std::string savedPath = oldPath ? oldPath : "";
    const std::string url = "https://corvane.example/about us?a=1;b=2";

    ::setenv("PATH", (dir / "nothing").c_str(), 1);
    platform::Media::Current().OpenURL(url);
    EXPECT_TRUE(t.log().Contains("cannot open " + url + " in the browser: no xdg-open")) << t.log().Joined();

    t.log().Clear();
    ::setenv("PATH", ((dir / "nothing").string() + ":" + bin.string()).c_str(), 1);
    platform::Media::Current().OpenURL(url);
    ::setenv("PATH", savedPath.c_str(), 1);
    EXPECT_FALSE(t.log().Contains("cannot open")) << t.log().Joined();
    // Started, not waited for: the address arrives whole, as one argument.
    ASSERT_TRUE(testing::FramesUntil(
        t, [&] { return fs::exists(bin / "opened"); }, 10));
    EXPECT_EQ(testing::ReadFile(bin / "opened"), url);
}

} // namespace
} // namespace velquin
