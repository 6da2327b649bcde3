// The accessibility settings: the text scale and reduced motion come from the command line, else
// the desktop's GIO settings, else the defaults; a desktop without the schema never stops the
// app. The desktop is a keyfile GIO store the test writes (GSETTINGS_BACKEND=keyfile).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/app/DesktopAccessibility.h"
#include "support/ChildProcess.h"
#include "support/TestEngine.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;
using platform::DesktopAccessibility;
using platform::ResolveAccessibility;

TEST(AccessibilitySettingsTest, TheCommandLineWinsThenTheDesktopWithinRangeThenTheDefaults)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each row gives the desktop's values, the two command line values, the result wanted, and a
    // piece of the line that reports it. The desktop's second value says whether animations are
    // enabled, so false there means reduced motion on. A desktop scale is brought into the range 1
    // to 2, 0.8 becoming 1.0 and 3.0 becoming 2.0, and still counts as the desktop's; one that is
    // not a number falls back to the default.
    const struct {
        const char* name;
        DesktopAccessibility desktop;
        std::optional<double> fontScale;
        std::optional<bool> reduceMotion;
        float wantScale;
        bool wantReduce;
        const char* said;
    } cases[] = {
        { "nothing", {}, {}, {}, 1.0f, false, "text scale 1.00 (default), reduced motion off (default)" },
        { "desktop", { 1.3, false }, {}, {}, 1.3f, true, "text scale 1.30 (desktop), reduced motion on (desktop)" },
        { "command line over desktop", { 1.3, false }, 2.0, false, 2.0f, false, "(command line), reduced motion off (command line)" },
        { "desktop smaller than the design", { 0.8, true }, {}, {}, 1.0f, false, "text scale 1.00 (desktop)" },
        { "desktop larger than the range", { 3.0, {} }, {}, {}, 2.0f, false, "text scale 2.00 (desktop), reduced motion off (default)" },
        { "desktop not a number", { nan, {} }, {}, true, 1.0f, true, "text scale 1.00 (default)" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new engine for each case keeps a warning logged by one from being found in the next.
        testing::TestEngine t;
        std::string said;
        const auto facts = ResolveAccessibility(c.desktop, c.fontScale, c.reduceMotion, &said);
        EXPECT_FLOAT_EQ(facts.fontScale, c.wantScale);
        EXPECT_EQ(facts.reduceMotion, c.wantReduce);
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        // The warning must appear exactly when the desktop gave a scale that is not a number. The
        // optional is tested first, so an empty one is not dereferenced.
        EXPECT_EQ(t.log().Contains("not a number"), c.desktop.textScalingFactor && std::isnan(*c.desktop.textScalingFactor));
    }
}

// Runs the built program as a child process, so that the real reading of GIO settings and flags is
// tested through what it prints and the status it exits with.
class AccessibilitySettingsProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test's name keep tests that run at the same time out of each
        // other's folders. Leftovers under the same name are removed before use.
        dir = fs::temp_directory_path() / ("velquin-a11y-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        // GLib's keyfile backend looks for glib-2.0/settings/keyfile below XDG_CONFIG_HOME, so a
        // test points that variable at the xdg folder.
        fs::create_directories(dir / "xdg/glib-2.0/settings");
        std::ofstream(dir / "xdg/glib-2.0/settings/keyfile")
            << "[org/gnome/desktop/interface]\ntext-scaling-factor=1.5\nenable-animations=false\n";
    }
    void TearDown() override { fs::remove_all(dir); }

    /// Runs velquin for one frame with `environment` set for it; what it printed.
    std::string Run(const std::vector<std::pair<const char*, std::string>>& environment, const std::vector<std::string>& extra = {})
    {
        // The child inherits this process's environment, so the variables are changed here and put
        // back afterwards. An empty optional records that a variable was not set, and it is then
        // unset again, not left as an empty string.
        std::vector<std::pair<std::string, std::optional<std::string>>> saved;
        for (const auto& [name, value] : environment) {
            const char* old = std::getenv(name);
            saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            ::setenv(name, value.c_str(), 1);
        }
        // The extra arguments go last, and the last of a repeated option counts, so a test can
        // replace the 0 seconds given here.
        std::vector<std::string> args { "--headless", "--seconds", "0", "--data-dir", (dir / "data").string(),
                                        "--config-dir", (dir / "config").string() };
        args.insert(args.end(), extra.begin(), extra.end());
        testing::ChildProcess app(VELQUIN_BINARY, args, dir / "out.txt");
        // A status of -1 means the program did not start, which keeps it apart from the 0 and 2
        // the tests expect.
        status = app.Started() ? app.Wait(60) : -1;
        for (const auto& [name, old] : saved)
            old ? ::setenv(name.c_str(), old->c_str(), 1) : ::unsetenv(name.c_str());
        return app.Output();
    }

    fs::path dir;
    int status { -1 };
};

TEST_F(AccessibilitySettingsProcessTest, TheDesktopsSettingsAreTheDefaultsAndTheFlagsOverrideThem)
{
    const std::vector<std::pair<const char*, std::string>> desktop { { "GSETTINGS_BACKEND", "keyfile" },
                                                                     { "XDG_CONFIG_HOME", (dir / "xdg").string() } };
    std::string out = Run(desktop);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("Accessibility: text scale 1.50 (desktop), reduced motion on (desktop)"), std::string::npos) << out;

    // The desktop still asks for 1.5 and no animations, so both flags have to win against a value
    // that is really set.
    out = Run(desktop, { "--font-scale", "1.3", "--full-motion" });
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("text scale 1.30 (command line), reduced motion off (command line)"), std::string::npos) << out;
}

TEST_F(AccessibilitySettingsProcessTest, ADesktopWithoutTheSchemaGivesTheDefaults)
{
    // Both places where GIO looks for schemas point to an empty folder, so the interface schema
    // cannot be found. The flag must still work without it.
    fs::create_directories(dir / "no-schemas");
    const std::string out = Run({ { "XDG_DATA_DIRS", (dir / "no-schemas").string() }, { "GSETTINGS_SCHEMA_DIR", (dir / "no-schemas").string() } },
                                { "--reduce-motion" });
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("text scale 1.00 (default), reduced motion on (command line)"), std::string::npos) << out;
}

TEST_F(AccessibilitySettingsProcessTest, AScaleOutsideOneToTwoIsRefused)
{
    // One value below the range, one above it, and nan, which fails every comparison and so can
    // slip through a plain range check. A scale on the command line is refused with status 2,
    // where the desktop's would be brought into range.
    for (const char* bad : { "0.5", "2.5", "nan" }) {
        const std::string out = Run({}, { "--font-scale", bad });
        EXPECT_EQ(status, 2) << bad << ": " << out;
        EXPECT_NE(out.find("a text scale, 1 to 2"), std::string::npos) << out;
    }
}

// The chooser's gem field drifts; with reduced motion two pictures seconds apart are the same.
TEST_F(AccessibilitySettingsProcessTest, TheChooserWithReducedMotionDrawsTheSamePictureTwice)
{
    for (const char* motion : { "--reduce-motion", "--full-motion" }) {
        SCOPED_TRACE(motion);
        const fs::path first = dir / (std::string(motion) + "-1.png"), second = dir / (std::string(motion) + "-2.png");
        // The pictures are taken 2 seconds apart. The 10 seconds passed below replace the 0 from
        // Run, so the script has time to reach its quit, and the fixed step keeps frame times the
        // same from run to run.
        std::ofstream(dir / "still.ui") << "wait 1\nscreenshot " << first.string() << "\nwait 2\nscreenshot "
                                        << second.string() << "\nquit\n";
        const std::string out = Run({}, { motion, "--fixed-dt", "0.016", "--seconds", "10", "--start-screen", "V2-CorvaneIntro",
                                          "--ui-script", (dir / "still.ui").string() });
        ASSERT_EQ(status, 0) << out;
        const std::string a = testing::ReadFile(first), b = testing::ReadFile(second);
        // Two empty or missing pictures would compare as equal, so the first must have real
        // content.
        ASSERT_GT(a.size(), 1000u);
        // The full motion run must give two different pictures. Without it, a field that had
        // stopped drifting altogether would pass as reduced motion.
        EXPECT_EQ(a == b, std::string(motion) == "--reduce-motion");
    }
}

} // namespace
} // namespace velquin
