// The heart-rate bridge on the virtual clock with a scripted tracker library: what the tracker
// is asked and when, the rate as text on and off Android, the demonstration screen's rate
// display, display sleep and overlay, and the desktop's simulated tracker.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Shared.h"
#include "heartrate/Cardell.h"
#include "heartrate/CardellExampleGUI.h"
#include "platform/app/Display.h"
#include "platform/engine/Engine.h"
#include "platform/sensors/HeartRateTracker.h"
#include "platform/sensors/SimulatedHeartRateTracker.h"
#include "screens/CardellExampleScreen.h"
#include "support/TestEngine.h"
#include "support/TestGui.h"

namespace velquin {
namespace {

using testing::TestEngine;
using testing::TestGui;

/// Records every call of the library and its trackers, in order.
struct ScriptedLibrary {
    // Trackers write into their library's list and keep none of their own, so one list shows the
    // order of creation and later calls together. The reference means the library must outlive the
    // use of its trackers.
    struct Tracker : platform::HeartRateTracker {
        explicit Tracker(ScriptedLibrary& library) : library(library) { }
        void Start() override { library.calls.push_back("start"); }
        void Pause() override { library.calls.push_back("pause"); }
        void SetWindowLength(double seconds) override
        {
            library.calls.push_back("setWindowLength:" + Cardell::GeneralNumber(seconds));
        }
        double GetBeatsPM() override
        {
            // The rate is read from the library on each call, so a test can change it between
            // frames without touching the tracker.
            library.calls.push_back("getBeatsPM");
            return library.bpm;
        }
        ScriptedLibrary& library;
    };
    // The factory holds a pointer to this object, so it must stay alive at the same address for as
    // long as trackers may be created.
    void Install()
    {
        platform::HeartRateTracker::SetLibrary([this](double window, bool smoothed, bool verbose) {
            // Logs the three arguments as one entry, for example "create:5,true,false" for a
            // window of 5, smoothed and not verbose.
            calls.push_back("create:" + Cardell::GeneralNumber(window) + "," + (smoothed ? "true" : "false") + "," +
                            (verbose ? "true" : "false"));
            return std::make_shared<Tracker>(*this);
        });
    }
    std::vector<std::string> calls;
    double bpm { 72.5 };
};

using Calls = std::vector<std::string>;

TEST(CardellTest, OnAndroidCreatesAndStartsTheTrackerPausesOnPauseOnlyAndPassesTheWindow)
{
    TestEngine t;
    ScriptedLibrary library;
    library.Install();
    auto& cardell = t.engine().CreateObject("Cardell").AddComponent<Cardell>();
    // Adding the component must not touch the library yet; the first frame is what starts it.
    EXPECT_TRUE(library.calls.empty()) << "nothing before it starts";
    t.Frame();
    EXPECT_EQ(library.calls, (Calls { "create:5,true,false", "start" }));
    EXPECT_TRUE(cardell.isOnAndroid);
    EXPECT_TRUE(Cardell::trackerInstance);

    // Emptied so that the lists below hold only what the pause and the later calls add.
    library.calls.clear();
    t.engine().NotifyPause(false);
    EXPECT_TRUE(library.calls.empty()) << "returning from a pause restarts nothing";
    t.engine().NotifyPause(true);
    EXPECT_EQ(library.calls, (Calls { "pause" }));
    t.engine().NotifyPause(false);
    // Changing the field is not enough by itself: updateWindowDuration hands the value on, and the
    // list below has exactly one entry for it.
    cardell.windowDuration = 7.5;
    cardell.updateWindowDuration();
    EXPECT_EQ(cardell.GetHR(), "72.5");
    // The list still begins with the earlier "pause" because it wasn't cleared again. Nothing
    // stands between that and the window change, so the second return from a pause also left no
    // trace.
    EXPECT_EQ(library.calls, (Calls { "pause", "setWindowLength:7.5", "getBeatsPM" }));
}

TEST(CardellTest, OffAndroidOrWithoutALibraryItIsInertAndReadsNotOnAndroid)
{
    struct Case {
        platform::PlatformProfile platform;
        bool editor;
        bool library;
    };
    // Each row breaks a single condition: the first two the platform, the third the editor flag,
    // the last the library.
    const Case cases[] = {
        { platform::PlatformProfile::Ios, false, true },
        { platform::PlatformProfile::Linux, false, true },
        { platform::PlatformProfile::Android, true, true }, // the development editor
        { platform::PlatformProfile::Android, false, false },
    };
    for (const Case& c : cases) {
        // Each row gets a new engine, and the last one depends on no library being left over from
        // the rows before it.
        TestEngine t;
        // Platform and editor flag are set before the component is created and started, so that
        // its start already sees them.
        t.app().platform = c.platform;
        t.app().editor = c.editor;
        ScriptedLibrary library;
        if (c.library)
            library.Install();
        auto& cardell = t.engine().CreateObject("Cardell").AddComponent<Cardell>();
        t.Frame();
        // Pausing and changing the window must do no harm when no tracker was ever created.
        t.engine().NotifyPause(true);
        cardell.updateWindowDuration();
        EXPECT_EQ(cardell.GetHR(), "Not on Android");
        EXPECT_FALSE(cardell.isOnAndroid);
        EXPECT_TRUE(library.calls.empty());
        // The warning is expected only in the row without a library; the others have one installed
        // and leave it unused without complaint.
        EXPECT_EQ(t.log().Contains("DEVELOPER WARNING: Cardell: no heart-rate tracker library"), !c.library);
    }
}

TEST(CardellTest, RatesReadInTheGeneralNumberFormat)
{
    // Whole numbers carry no decimal point, large ones switch to a capital E with a signed
    // exponent, and a value that is not a number still gives readable text.
    const std::pair<double, const char*> cases[] = {
        { 72, "72" },
        { 72.5, "72.5" },
        { 0.1, "0.1" },
        { 1e21, "1E+21" },
        { -3.25, "-3.25" },
        { std::numeric_limits<double>::quiet_NaN(), "NaN" },
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(Cardell::GeneralNumber(value), text);
}

class CardellHeartRateScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The library has to be in place before the screen loads, because the component starts
        // while the screen is being built.
        library.Install();
        t.LoadScreen(kCardellExampleScreen);
    }
    TestEngine t;
    TestGui gui;
    ScriptedLibrary library;
};

TEST_F(CardellHeartRateScreenTest, KeepsTheDisplayLitAndShowsTheRateAfterOneSecondThenEverySecond)
{
    // It started as its screen was built, before the first frame was drawn.
    EXPECT_EQ(platform::Display::CurrentSleepTimeout(), platform::SleepTimeout::NeverSleep);
    EXPECT_EQ(t.Text("HRtext"), "0.0");
    // The two steps are 63/64 and 1/64 of a second, both exact in binary, so together they reach
    // one second with no rounding error.
    t.Run(0.984375); // just short of a second after it started
    EXPECT_EQ(t.Text("HRtext"), "0.0");
    t.Run(0.015625);
    EXPECT_EQ(t.Text("HRtext"), "72.5");
    // The new rate arrives just after a reading, so the display must keep the old 72.5 until the
    // next full second has passed.
    library.bpm = 80;
    t.Run(0.984375);
    EXPECT_EQ(t.Text("HRtext"), "72.5");
    t.Run(0.015625);
    EXPECT_EQ(t.Text("HRtext"), "80");
}

TEST_F(CardellHeartRateScreenTest, TheOverlaysMenuSetsItsResultField)
{
    t.Frame();
    EXPECT_EQ(gui.Field(), "Result");
    ASSERT_TRUE(gui.Button("Show Menu"));
    EXPECT_EQ(gui.Button("Show Menu")->width, 360);
    EXPECT_EQ(gui.Button("Show Menu")->height, 192);
    EXPECT_EQ(gui.Button("Show Menu")->y, 0);
    struct Step {
        const char* button;
        const char* result;
        // Counted in button heights of 192, so row 2 is expected at y = 384.
        float row; ///< of the button
    };
    // The order matters, since each click decides which buttons the next step finds. The last step
    // shows that a hidden menu can be opened again.
    const Step steps[] = {
        { "Show Menu", "Here's more buttons!", 0 },
        { "Button 1", "5", 1 },
        { "Button 2", "Button 2 Pressed!", 2 },
        { "Hide Menu", "Menu hid!", 0 },
        { "Show Menu", "Here's more buttons!", 0 },
    };
    for (const Step& s : steps) {
        const auto rect = gui.Button(s.button);
        ASSERT_TRUE(rect) << s.button;
        EXPECT_EQ(rect->y, s.row * 192) << s.button;
        ASSERT_TRUE(gui.Click(t, s.button));
        // The static Result is checked straight after the click, the drawn field only after one
        // more frame.
        EXPECT_EQ(CardellExampleGUI::Result, s.result) << s.button;
        t.Frame();
        EXPECT_EQ(gui.Field(), s.result) << s.button;
    }
}

TEST_F(CardellHeartRateScreenTest, OnTheFirstGlassTheFieldShowsTheWindowAndNoMenu)
{
    // The model changes after SetUp has loaded the screen, so this passes only if the overlay
    // looks at it while frames run, not just once at load.
    t.app().deviceModel = Shared::GoogleGlass1Model;
    t.Frame();
    EXPECT_EQ(platform::ImmediateGui::DrawnButtons(), "none");
    EXPECT_EQ(CardellExampleGUI::Result, "5");
    t.Frame();
    EXPECT_EQ(gui.Field(), "5");
}

TEST(CardellSimulatedTrackerTest, AGivenRateIsSteadyAndARestingRateWandersWithinItsBoundsWhileMeasuring)
{
    TestEngine t;
    // The arguments are the window length and a fixed rate; with the rate left out, as below, the
    // readings wander.
    platform::SimulatedHeartRateTracker fixed(5, 88);
    fixed.Start();
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(fixed.GetBeatsPM(), 88);

    platform::SimulatedHeartRateTracker resting(5);
    EXPECT_EQ(resting.GetBeatsPM(), platform::SimulatedHeartRateTracker::kRestingBpm) << "still before start";
    resting.Start();
    // Taken after the start, so the first pass of the loop already compares two measured readings.
    double last = resting.GetBeatsPM();
    bool moved = false;
    for (int i = 0; i < 2000; ++i) {
        const double bpm = resting.GetBeatsPM();
        EXPECT_GE(bpm, platform::SimulatedHeartRateTracker::kLowestBpm);
        EXPECT_LE(bpm, platform::SimulatedHeartRateTracker::kHighestBpm);
        // Limits the change between neighbouring readings to one step, with 0.05 of tolerance on
        // top.
        EXPECT_LE(std::fabs(bpm - last), platform::SimulatedHeartRateTracker::kStepBpm + 0.05);
        // A tracker stuck on one value would satisfy all the bounds above, so at least one change
        // has to be seen as well.
        moved = moved || bpm != last;
        last = bpm;
    }
    EXPECT_TRUE(moved);
    resting.Pause();
    // Pausing freezes the rate at the last reading and does not return it to the resting value.
    EXPECT_EQ(resting.GetBeatsPM(), last);
    // A new window length is accepted while the tracker is paused.
    resting.SetWindowLength(9);
    EXPECT_EQ(resting.WindowDuration(), 9);
}

} // namespace
} // namespace velquin
