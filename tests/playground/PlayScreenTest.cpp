// The playground screen: its tuning panel, its guided demo with the pulse, the hidden seven-tap
// sequence on the logo, the vibrating options button, and the way in from the chooser.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "foundation/ObjectNames.h"
#include "foundation/Utils.h"
#include "playground/DemoPulse.h"
#include "playground/Gems.h"
#include "playground/OptionsScreen.h"
#include "playground/PlaygroundFixture.h"
#include "playground/ResizingDemo.h"

namespace velquin::playgroundtest {
namespace {

using platform::GameObject;

// Drives the playground screen through a test engine: it moves sliders and taps buttons by object
// name, lets simulated time pass with Frame() and Run(), then reads labels, active states and
// sprites. Slider values travel through a frame into static fields of Gems and Move, which the gem
// field reads, so several checks look there and not only at the widgets. A screen has to be loaded
// before its widgets can be looked up, and looked up again after each reload.
class PlayScreenTest : public PlaygroundTest { };

// Only the slider's value changes here. The label and the static field behind it follow in the
// next frame, so callers run Frame() before they read either.
void Slide(testing::TestEngine& t, const char* slider, float value)
{
    t.Get(slider).GetComponent<platform::Slider>()->SetValue(value);
}

TEST(PlayScreenTestShown, RoundsToTwoPlacesInShortestForm)
{
    // The values 0.125 and 0.375 are exact in binary and lie halfway between two results, so they
    // pin the tie rule: the even last digit wins, giving 0.12 and 0.38. Trailing zeros and a bare
    // decimal mark are dropped, so 9.0 becomes "9".
    const struct {
        float in;
        const char* out;
    } cases[] = { { 0.07f, "0.07" }, { 1.5f, "1.5" }, { 9.0f, "9" }, { 9.99f, "9.99" }, { 0.125f, "0.12" }, { 0.375f, "0.38" }, { 0.0f, "0" } };
    for (const auto& c : cases)
        EXPECT_EQ(OptionsScreen::Shown(c.in), c.out) << c.in;
}

TEST_F(PlayScreenTest, SliderLabelsWriteTheDevicesDecimalMark)
{
    const struct {
        const char* language;
        float value;
        const char* label;
    } cases[] = {
        { "German", 0.12f, "Gravity Force: 0,12" },
        { "French", 0.1f, "Gravity Force: 0,1" },
        { "Spanish", 0.0f, "Gravity Force: 0" },
        { "English", 0.07f, "Gravity Force: 0.07" },
        { "ChineseSimplified", 0.25f, "Gravity Force: 0.25" },
    };
    // The screen is loaded once for all the languages, so the label has to follow a language that
    // changes while the screen is open.
    t.LoadScreen(Utils::PlayScene);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        t.app().systemLanguage = c.language;
        Slide(t, OptionsScreen::GRAVITY_SLIDER_NAME, c.value);
        t.Frame();
        EXPECT_EQ(t.Text(OptionsScreen::GRAVITY_TEXT_NAME), c.label);
    }
}

TEST_F(PlayScreenTest, SlidersSetTheFieldEveryFrameEvenWithThePanelHidden)
{
    t.LoadScreen(Utils::PlayScene);
    t.Frame();
    // The panel stays hidden for the whole test. This precondition is what makes the later checks
    // prove that sliders work without it being open.
    ASSERT_FALSE(t.Get(OptionsScreen::PANEL_NAME).ActiveSelf());
    const struct {
        const char* slider;
        float value;
        const char* label; // nullptr: the slider has no value label
        const char* text;
    } cases[] = {
        { OptionsScreen::MAX_GEMS_SLIDER_NAME, 9.99f, OptionsScreen::MAX_GEMS_TEXT_NAME, "Num Gems: 9.99 gems" },
        { OptionsScreen::GRAVITY_SLIDER_NAME, 0.12f, OptionsScreen::GRAVITY_TEXT_NAME, "Gravity Force: 0.12" },
        { OptionsScreen::MIN_SIZE_SLIDER_NAME, 0.75f, OptionsScreen::MIN_SIZE_TEXT_NAME, "Min Size: 0.75" },
        { OptionsScreen::MAX_SIZE_SLIDER_NAME, 3.0f, OptionsScreen::MAX_SIZE_TEXT_NAME, "Max Size: 3" },
        { OptionsScreen::VELOCITY_SLIDER_NAME, 2.5f, OptionsScreen::VELOCITY_TEXT_NAME, "Spawn Time: 2.5" },
        { OptionsScreen::TYPE_SLIDER_NAME, 0.0f, nullptr, nullptr },
    };
    // The fields are checked only after the last row, so each must still hold its value while the
    // other sliders move.
    for (const auto& c : cases) {
        Slide(t, c.slider, c.value);
        t.Frame();
        if (c.label) {
            EXPECT_EQ(t.Text(c.label), c.text);
        }
    }
    // The count is a whole number: 9.99 is cut to 9, not rounded to 10, although the label shows
    // 9.99.
    EXPECT_EQ(Gems::maxGemsAutoCreated, 9);
    EXPECT_FLOAT_EQ(Move::goopSpeed, 0.12f);
    EXPECT_FLOAT_EQ(Gems::minSize, 0.75f);
    EXPECT_FLOAT_EQ(Gems::maxSize, 3.0f);
    EXPECT_FLOAT_EQ(Gems::sizeOffset, 2.5f);
    EXPECT_FLOAT_EQ(Gems::typePercentage, 0.0f);

    // With the type slider at 0 every new gem is a gem, never a face.
    for (int i = 0; i < 200; ++i) {
        // The type is drawn anew for each gem, so 200 of them are sampled. rfind with position 0
        // matches only at the start of the sprite name, which makes it a prefix test.
        auto gem = Field().InstantiatePrefab();
        ASSERT_TRUE(gem);
        EXPECT_EQ(gem->GetComponent<platform::Image>()->sprite.rfind("playground/gem", 0), 0u);
        t.engine().Destroy(*gem);
    }
    // A default overwritten in code is set back from the slider in the next frame.
    Gems::maxGemsAutoCreated = 30;
    t.Frame();
    EXPECT_EQ(Gems::maxGemsAutoCreated, 9);
}

TEST_F(PlayScreenTest, HintsChangeOnTapsAndEveryThirtySeconds)
{
    t.LoadScreen(Utils::V2CorvaneIntroScene);
    // The hint timer must count from the opening of the screen. If it counted from the start of
    // the app, these 100 seconds would already have used up the first hint's time.
    t.Run(100.0); // long after the app started
    t.LoadScreen(Utils::PlayScene);
    t.Frame();
    auto* demo = t.Get("ResizingDemo").GetComponent<ResizingDemo>();
    const auto& hints = demo->hints;
    const auto shown = [&] { return t.Get("hintButton").ActiveSelf(); };
    const auto text = [&] { return t.Text("HintText"); };
    const double opened = t.engine().Time();
    // Runs up to a moment measured from the opening, not for a further span, so frame rounding in
    // one step does not add up over the following ones.
    const auto at = [&](double seconds) { t.Run(opened + seconds - t.engine().Time()); };

    EXPECT_TRUE(shown());
    EXPECT_EQ(text(), hints[0]);
    at(29.9);
    EXPECT_TRUE(shown()) << "the first hint stays a full 30 s";
    at(30.1);
    EXPECT_FALSE(shown());
    at(60.1);
    EXPECT_TRUE(shown());
    EXPECT_EQ(text(), hints[1]);

    // A tap dismisses it; the next shows 30 s after the tap.
    ASSERT_TRUE(t.Click("hintButton"));
    EXPECT_FALSE(shown());
    // The tap swaps in the next text at once, while the button is still hidden. It is the button's
    // return, not the text, that waits 30 s.
    EXPECT_EQ(text(), hints[2]);
    const double tapped = t.engine().Time();
    t.Run(29.9);
    EXPECT_FALSE(shown());
    t.Run(0.2);
    EXPECT_TRUE(shown());
    EXPECT_EQ(text(), hints[2]);
    EXPECT_NEAR(t.engine().Time() - tapped, 30.1, 0.02);

    // Without taps: shown, hidden, shown with the next, ... and the last one keeps coming back.
    // Each toggle comes in the first frame after 30 s, so steps of 30.1 s cross one each.
    for (std::size_t next = 3; next < hints.size() + 3; ++next) {
        t.Run(30.1);
        EXPECT_FALSE(shown());
        t.Run(30.1);
        EXPECT_TRUE(shown());
        EXPECT_EQ(text(), hints[std::min(next, hints.size() - 1)]);
    }
}

TEST_F(PlayScreenTest, TheHintPulsesGentlyAndRestsAtItsSize)
{
    t.LoadScreen(Utils::PlayScene);
    auto& face = t.Get("HintPulse");
    float largest = 0;
    double firstPulse = -1;
    int restingFrames = 0;
    const double opened = t.engine().Time();
    // Watches 2560 frames, enough to pass the first wait and see the pulse both grow and rest.
    for (int frame = 0; frame < 64 * 40; ++frame) {
        t.Frame();
        const float scale = face.GetLayout().scale.x;
        largest = std::max(largest, scale);
        if (scale > 1.0f && firstPulse < 0)
            firstPulse = t.engine().Time() - opened;
        // Frames in which the hint is hidden do not count as resting. In the counted ones the
        // scale must be exactly 1, so a pulse may leave no small remainder behind.
        if (!face.GetComponent<DemoPulse>()->pulse && face.ActiveInHierarchy()) {
            EXPECT_EQ(scale, 1.0f);
            ++restingFrames;
        }
    }
    EXPECT_GT(largest, 1.07f);
    // The scale grows in steps, so it may pass the maximum by up to one step before it turns; the
    // last term allows for float error.
    EXPECT_LE(largest, DemoPulse::PULSE_MAX + DemoPulse::PULSE_STEP + 1e-4f);
    EXPECT_NEAR(firstPulse, DemoPulse::FIRST_WAIT, 0.05);
    EXPECT_GT(restingFrames, 64 * 20);
}

// With reduced motion the hint never grows and the gem field is all there at once and still.
TEST_F(PlayScreenTest, WithReducedMotionTheHintRestsAndTheGemsStandStill)
{
    // Set before the screen loads, so the setting already holds when the hint and the gem field
    // start up.
    t.app().accessibility.reduceMotion = true;
    t.LoadScreen(Utils::PlayScene);
    auto gems = [&] {
        std::vector<std::pair<std::string, platform::Vec2>> found;
        for (const auto& child : t.Get(ObjectNames::Canvas).Children())
            if (child->Name().rfind(Gems::GEM_NAME_PREFIX, 0) == 0 && !child->IsDestroyed())
                found.emplace_back(child->Name(), child->GetLayout().position);
        return found;
    };
    t.Run(1.0);
    const auto before = gems();
    // At least two gems must exist after one second, otherwise the comparison below could succeed
    // on an empty field.
    EXPECT_GE(before.size(), 2u);
    for (int frame = 0; frame < 64 * 12; ++frame) {
        t.Frame();
        ASSERT_EQ(t.Get("HintPulse").GetLayout().scale.x, 1.0f);
    }
    const auto after = gems();
    // Equal counts come first because the loop indexes both lists. Names and positions are then
    // compared exactly, so a gem that was replaced, added or moved by the smallest amount fails.
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(after[i].first, before[i].first);
        EXPECT_EQ(after[i].second.x, before[i].second.x);
        EXPECT_EQ(after[i].second.y, before[i].second.y);
    }
}

TEST_F(PlayScreenTest, SevenQuickTapsOnTheLogoOpenTheTuningPanel)
{
    t.LoadScreen(Utils::PlayScene);
    GameObject& panel = t.Get(OptionsScreen::PANEL_NAME);
    for (int tap = 0; tap < 6; ++tap) {
        ASSERT_TRUE(t.Click("gemGameCorvaneLogo"));
        t.Run(0.5);
    }
    EXPECT_FALSE(panel.ActiveSelf()) << "six taps are not enough";
    t.Run(6.0);
    EXPECT_FALSE(panel.ActiveSelf()) << "nor six and a pause";

    // Loading the screen again starts the tap count afresh, so the six taps above cannot
    // contribute to the seven below.
    t.LoadScreen(Utils::PlayScene);
    GameObject& fresh = t.Get(OptionsScreen::PANEL_NAME);
    for (int tap = 0; tap < 7; ++tap) {
        ASSERT_TRUE(t.Click("gemGameCorvaneLogo"));
        t.Run(0.5);
    }
    EXPECT_TRUE(fresh.ActiveSelf());
    // The logo gives way to the panel while it is open, and the exit button must bring it back.
    EXPECT_FALSE(t.Get("gemGameCorvaneLogo").ActiveSelf());
    ASSERT_TRUE(t.Click(OptionsScreen::EXIT_BUTTON_NAME));
    EXPECT_FALSE(fresh.ActiveSelf());
    EXPECT_TRUE(t.Get("gemGameCorvaneLogo").ActiveSelf());
}

TEST_F(PlayScreenTest, TheOptionsButtonOpensThePanelAndVibratesOnce)
{
    t.LoadScreen(Utils::PlayScene);
    t.Frame();
    ASSERT_TRUE(t.Click("enterOptions"));
    EXPECT_TRUE(t.Get(OptionsScreen::PANEL_NAME).ActiveSelf());
    t.Frame();
    // Exactly one vibration is expected after a further frame, so a repeat in the frame after the
    // tap would show up as 2.
    EXPECT_EQ(media->vibrations, 1);
}

TEST_F(PlayScreenTest, TheChooserLeadsToThePlaygroundAndBack)
{
    t.LoadScreen(Utils::V2CorvaneIntroScene);
    t.Run(2.0);
    ASSERT_TRUE(t.Click("toPlay"));
    EXPECT_EQ(t.engine().ActiveScreen(), Utils::PlayScene);
    EXPECT_EQ(PersistentVariables::prev_scene, Utils::V2CorvaneIntroScene);
    t.Frame();
    // The gem count is static and outlives a screen, so a count left over from the chooser would
    // show here. One gem is allowed because the frame just run may spawn it.
    EXPECT_LE(Gems::numGems, 1) << "the field starts afresh on the new screen";
    t.Run(1.0);
    for (GameObject* gem : GemObjects())
        EXPECT_FLOAT_EQ(gem->GetComponent<platform::Image>()->color.a, 1.0f) << "full opacity on the playground";
    ASSERT_TRUE(t.Click("toBack"));
    EXPECT_EQ(t.engine().ActiveScreen(), Utils::V2CorvaneIntroScene);
}

} // namespace
} // namespace velquin::playgroundtest
