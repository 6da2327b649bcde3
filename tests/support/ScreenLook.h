// The host's renderer, headless, for tests that look at a screen as a person would: a picture
// of the shown screen (kept when VELQUIN_SCREENSHOTS names a folder) and the contrast of every
// text on it (labels, and the text or placeholder of each field), measured from the drawn
// pixels: each text is drawn once with the screen and once left out, and the colour of its
// letters is compared with what lies behind them.
//
//   testing::ScreenLook look;
//   ASSERT_TRUE(look.Open()) << look.Error();
//   look.Check("game_welcome");   // a picture, and an EXPECT for every text below 4.5:1
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "host/Renderer.h"

namespace velquin::testing {

class ScreenLook {
public:
    /// A text below this contrast with its background fails.
    static constexpr double kMinimumContrast = 4.5;
    /// A button smaller than this (48 dp of a 360 dp wide phone) in either direction fails.
    static constexpr float kMinimumTarget = 144;
    /// Two buttons closer than this (8 dp) fail.
    static constexpr float kMinimumGap = 24;

    /// Opens the renderer for a phone screen of `width` x `height` pixels, and tells the display
    /// that size, so that the screens built after it are laid out on the phone's canvas.
    bool Open(int width = 1080, int height = 1920);
    const std::string& Error() const { return m_renderer.Error(); }

    /// One text of the shown screen and its measured contrast.
    struct Text {
        std::string path; ///< names from the root, joined by "/"
        std::string text;
        double contrast { 0 };
    };
    /// Every text shown and not under a shade, fields' texts and placeholders included, with its
    /// contrast (1 when nothing of it is drawn).
    std::vector<Text> Measure();
    /// The shown buttons (not under a full-screen panel) smaller than kMinimumTarget, with their
    /// size ("path 120x110"), and the pairs closer than kMinimumGap ("a and b 10 px apart").
    static std::vector<std::string> SmallTargets();
    /// The shown texts and buttons (not under a full-screen panel) that reach past an edge of the
    /// canvas, with the edge ("path past the bottom edge by 40 px"); past the bottom only when
    /// the screen does not scroll.
    static std::vector<std::string> OffCanvas();
    /// The shown buttons (not under a full-screen panel) locked, not busy and without a padlock
    /// (kit::AddLockMark's "Lock"): told from a usable one by their greys alone.
    static std::vector<std::string> UnmarkedLocks();
    /// The shown texts (not under a full-screen panel) that do not fit: a text taller than its
    /// label's box, or wider on one line; a text past the box of the panel or button it sits in,
    /// or past the canvas (below it only when the screen does not scroll); and pairs of texts
    /// that overlap. Each as "path: what".
    static std::vector<std::string> ClippedTexts();
    /// Saves a picture named `name` when VELQUIN_SCREENSHOTS is set, and fails the test for
    /// every text below kMinimumContrast, every clipped text, every button below kMinimumTarget
    /// or too near another, every locked button without its padlock, and every text or button
    /// cut off by an edge of the canvas.
    void Check(const std::string& name);
    /// Saves a picture of the shown screen to `file`.
    bool Save(const std::string& file);
    /// The folder of VELQUIN_SCREENSHOTS, or empty.
    static std::filesystem::path Folder();

private:
    /// For the draw benchmark (VELQUIN_DRAW_TIMES names a file): draws the shown screen 200
    /// times, an engine frame of no length before each, and appends "NAME P50_MS P99_MS" to it
    /// (the drawing thread's CPU time).
    void TimeDrawing(const std::string& name, const std::filesystem::path& file);

    host::Renderer m_renderer;
};

/// A language and a text size a screen is looked at in.
struct Reading {
    const char* language;
    float textScale;
    /// "German" at a text scale of 1, "German_x2" at 2, "German_x1.3" at 1.3: a picture's prefix.
    std::string Prefix() const;
    /// Prefix() as a test case's name, which takes no dots: "German_x1_3".
    std::string TestName() const;
    /// Sets the language and the text size of the app's facts (before a screen is loaded).
    void Apply() const;
};
/// The five languages at a text scale of 2, and German (the longest words) and Chinese (no
/// spaces to wrap at) at 1.3 between it and 1.
std::vector<Reading> LargerTextReadings();
/// The five languages at a text scale of 1, then LargerTextReadings.
std::vector<Reading> Readings();
/// "" at a text scale of 1, "_x2" at 2, "_x1.3" at 1.3: what a picture's name gains.
std::string ScaleTag(float textScale);

/// WCAG contrast ratio of two colours 0xRRGGBB.
double ContrastRatio(unsigned rgbA, unsigned rgbB);

} // namespace velquin::testing
