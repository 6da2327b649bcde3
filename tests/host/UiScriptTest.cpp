/*
 * Checks the UI script language in the test process, from parsing a line to driving widgets with
 * it. Two small screens are built in code and loaded by name; a script is loaded, given hooks for
 * the log and the shown video, then advanced once before each engine frame until it quits,
 * finishes or fails. The tests then compare the status, the failure text, the widgets and the
 * traced lines. Time is the engine's own, so waits and time-outs do not depend on the machine's
 * speed. The parse tests at the end mostly stop at loading.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/Shared.h"
#include "host/UiScript.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Widgets.h"
#include "support/TestEngine.h"
#include "support/TestScreen.h"

namespace velquin {
namespace {

using host::UiScript;
using platform::GameObject;

// A small screen: a status label, a button that changes it, a locked and a hidden button, a text
// input, a toggle and a slider.
void BuildScriptTestScreen()
{
    auto& engine = platform::Engine::Get();
    GameObject& root = engine.CreateObject("Root");
    root.GetLayout().size = { 1080, 1920 };
    GameObject& status = root.CreateChild("Status");
    auto& label = status.AddComponent<platform::Label>("Ready");
    GameObject& go = root.CreateChild("Go");
    go.GetLayout() = { { 0, 200 }, { 400, 100 } };
    go.CreateChild("Text").AddComponent<platform::Label>("Go on");
    // The click handler keeps a Ref and asks it for the label at each click, so it does nothing to
    // a label that is gone by then.
    platform::Ref<platform::Label> labelRef = label.GetRef<platform::Label>();
    go.AddComponent<platform::Button>().onClick.Add("Go", [labelRef] {
        if (auto* l = labelRef.Get())
            l->SetText("Done");
        // Tests count this line to learn how often the button was really pressed, which the label
        // cannot tell them.
        Shared::AlwaysTrace("Go clicked");
    });
    GameObject& locked = root.CreateChild("Locked");
    locked.GetLayout() = { { 0, -200 }, { 400, 100 } };
    locked.AddComponent<platform::Button>().interactable = false;
    // Locked is shown but not interactable, Hidden is interactable but not shown, so each gives a
    // click its own reason to fail.
    GameObject& hidden = root.CreateChild("Hidden");
    hidden.AddComponent<platform::Button>();
    hidden.SetActive(false);
    root.CreateChild("Name").AddComponent<platform::TextInput>();
    root.CreateChild("Sound").AddComponent<platform::Toggle>();
    root.CreateChild("Volume").AddComponent<platform::Slider>();
}
const velquin::testing::TestScreen s_screen("UiScriptTestScreen", BuildScriptTestScreen);

// A sign-in form: two fields above a button, the second field masked; Return in either presses
// the button, which traces what it was given.
void BuildFocusFormScreen()
{
    // The button is created before the fields but placed below them (y -100 against 300 and 100).
    // Tab reaching it last therefore shows that focus follows position, not creation order.
    auto& engine = platform::Engine::Get();
    GameObject& form = engine.CreateObject("Form");
    form.GetLayout().size = { 1080, 1920 };
    GameObject& button = form.CreateChild("SignIn");
    button.GetLayout() = { { 0, -100 }, { 600, 140 } };
    auto add = [&](const char* name, float y) -> platform::TextInput& {
        GameObject& field = form.CreateChild(name);
        field.GetLayout() = { { 0, y }, { 800, 120 } };
        auto& input = field.AddComponent<platform::TextInput>();
        input.submitButton = button.GetRef();
        return input;
    };
    platform::Ref<platform::TextInput> user = add("User", 300).GetRef<platform::TextInput>();
    platform::Ref<platform::TextInput> pass = add("Pass", 100).GetRef<platform::TextInput>();
    pass.Get()->masked = true;
    button.AddComponent<platform::Button>().onClick.Add("SignIn", [user, pass] {
        // The text is traced unmasked, so a test can see exactly what had been typed when the
        // button was pressed.
        Shared::AlwaysTrace("signing in " + user.Get()->text + "/" + pass.Get()->text);
    });
}
const velquin::testing::TestScreen s_form("FocusFormScreen", BuildFocusFormScreen);

// Gives each test a fresh engine with the small screen loaded. The script is a member so that its
// failure text can still be read after Run returns.
class UiScriptTest : public ::testing::Test {
protected:
    void SetUp() override { t.LoadScreen("UiScriptTestScreen"); }

    // Runs `text` as the host would: the script before each frame, frames of 1/64 s.
    UiScript::Status Run(const std::string& text, double maxSeconds = 30)
    {
        auto error = script.Load(text);
        EXPECT_FALSE(error) << *error;
        UiScript::Hooks hooks;
        // The search starts at `cursor` and leaves it just past the match, so one logged line
        // cannot satisfy two searches: a match at index 2 sets it to 3. Without a match the cursor
        // stays, and the next call looks from the same place.
        hooks.findLog = [this](std::string_view part, std::size_t& cursor) {
            const auto& lines = t.log().Lines();
            for (std::size_t i = cursor; i < lines.size(); ++i)
                if (lines[i].find(part) != std::string::npos) {
                    cursor = i + 1;
                    return true;
                }
            return false;
        };
        hooks.shownVideo = [this] { return shownVideo; };
        script.SetHooks(hooks);
        // 1/64 is exact in binary, so the default 30 s is exactly 1920 calls of Advance. When the
        // script ends, no further frame is run.
        for (double left = maxSeconds; left > 0; left -= testing::TestEngine::kStep) {
            const auto status = script.Advance(t.engine());
            if (status != UiScript::Status::Running)
                return status;
            t.Frame();
        }
        // A script still going when the time is up comes back as Running, which no test expects:
        // it fails instead of hanging.
        return script.CurrentStatus();
    }

    testing::TestEngine t;
    UiScript script;
    std::string shownVideo;
};

TEST_F(UiScriptTest, PassingScriptDrivesTheScreenAndQuits)
{
    // Text with a number after it is quoted; without one, the rest of the line is the text, as in
    // `Alex Smith`. The line after `quit` would fail if it ran, because Status reads "Done" by
    // then, so the result Quit also proves that nothing follows it.
    const auto status = Run(R"(# every kind of step on one screen
expect-text Status Ready
expect-text Go "Go on"
click Go
expect-text Status Done
wait-log "Go clicked" 1
wait 0.5
type Name Alex Smith
expect-text Name Alex Smith
toggle Sound on
slide Volume 0.25
tilt 0.5 -0.5 0
expect-active Hidden false
expect-active Go true
expect-interactable Locked false
expect-interactable Go true
wait-text Status "Done" 2
quit
expect-text Status never reached
)");
    EXPECT_EQ(status, UiScript::Status::Quit) << script.Failure();
    EXPECT_GE(t.engine().Time(), 0.5);
    EXPECT_TRUE(t.Get("Sound").GetComponent<platform::Toggle>()->isOn);
    EXPECT_FLOAT_EQ(t.Get("Volume").GetComponent<platform::Slider>()->value, 0.25f);
    EXPECT_EQ(t.log().Count("Go clicked"), 1u);
}

TEST_F(UiScriptTest, FailedExpectationNamesExpectedAndFound)
{
    EXPECT_EQ(Run("wait 0.25\nexpect-text Status Finished\nquit\n"), UiScript::Status::Failed);
    EXPECT_NE(script.Failure().find("line 2"), std::string::npos) << script.Failure();
    EXPECT_NE(script.Failure().find("expected \"Finished\""), std::string::npos) << script.Failure();
    EXPECT_NE(script.Failure().find("found \"Ready\""), std::string::npos) << script.Failure();
}

TEST_F(UiScriptTest, ClickFailsOnControlsAFingerCannotPress)
{
    struct Case {
        const char* line;
        const char* found;
    };
    // Status exists and is shown but has no control to press, hence "found none". The last two
    // cases are expectations, not clicks: they fail by reporting the real state.
    const Case cases[] = {
        { "click Locked", "not interactable" },
        { "click Hidden", "hidden" },
        { "click Nowhere", "no such object" },
        { "click Status", "found none" },
        { "expect-active Hidden true", "found false" },
        { "expect-interactable Locked true", "found false" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        UiScript fresh;
        // A new script drops the failure of the case before. The screen is not reloaded, since a
        // refused step must leave it unchanged.
        script = fresh;
        EXPECT_EQ(Run(std::string(c.line) + "\nquit\n"), UiScript::Status::Failed);
        EXPECT_NE(script.Failure().find(c.found), std::string::npos) << script.Failure();
    }
    // The log spans all the cases, so this one count shows that no refused click got through to
    // Go.
    EXPECT_EQ(t.log().Count("Go clicked"), 0u);
}

TEST_F(UiScriptTest, WaitsTimeOutOnAppTime)
{
    // Hidden exists from the start but is inactive, so this shows that wait-for waits for an
    // object to be shown, not merely to exist. It has to be the first run of the test, because the
    // bounds below are on the engine's whole time.
    EXPECT_EQ(Run("wait-for Hidden 0.5\n"), UiScript::Status::Failed);
    EXPECT_NE(script.Failure().find("timed out"), std::string::npos) << script.Failure();
    EXPECT_NE(script.Failure().find("found it hidden"), std::string::npos) << script.Failure();
    // It gave up at the first frame after 0.5 s, not before.
    EXPECT_GT(t.engine().Time(), 0.5);
    // The limit is 0.5 + 2/64 = 0.53125 s. In steps of 1/64 s, the first time past 0.5 is
    // 0.515625.
    EXPECT_LT(t.engine().Time(), 0.5 + 2 * testing::TestEngine::kStep);

    script = UiScript {};
    EXPECT_EQ(Run("wait-log \"never logged\" 0.25\n"), UiScript::Status::Failed);
    EXPECT_NE(script.Failure().find("\"never logged\""), std::string::npos) << script.Failure();
}

TEST_F(UiScriptTest, VideoWaitsAndExpectationsReadTheShownVideo)
{
    EXPECT_EQ(Run("expect-video none\nquit\n"), UiScript::Status::Quit) << script.Failure();
    // The video shows up half a second in, and goes a second later.
    script = UiScript {};
    // Later times are measured from here, since the run above may already have moved the clock.
    const double start = t.engine().Time();
    bool showing = false;
    auto status = UiScript::Status::Running;
    // Run is not used here: the video has to change between frames, and Run would install its own
    // hooks.
    ASSERT_FALSE(script.Load("wait-video promo.mp4 2\nexpect-video promo.mp4\nwait-video none 3\nquit\n"));
    UiScript::Hooks hooks;
    hooks.shownVideo = [&] { return showing ? std::string("promo.mp4") : std::string {}; };
    script.SetHooks(hooks);
    // The bound of 5 s keeps a script that never ends from looping for ever.
    while (status == UiScript::Status::Running && t.engine().Time() - start < 5) {
        const double at = t.engine().Time() - start;
        // The first wait, limited to 2 s, is met at 0.5 s. The wait for none starts there and is
        // met at 1.5 s, within its 3 s.
        showing = at >= 0.5 && at < 1.5;
        status = script.Advance(t.engine());
        t.Frame();
    }
    EXPECT_EQ(status, UiScript::Status::Quit) << script.Failure();
    EXPECT_GE(t.engine().Time() - start, 1.5);

    struct Case {
        const char* line;
        const char* found;
    };
    // Here Run's hook returns the empty `shownVideo`, which the messages call "none". The
    // expectation fails at once, the wait only after its time.
    const Case cases[] = {
        { "expect-video promo.mp4", "expected \"promo.mp4\", found \"none\"" },
        { "wait-video promo.mp4 0.25", "timed out after 0.25 s: expected \"promo.mp4\", found \"none\"" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        script = UiScript {};
        EXPECT_EQ(Run(std::string(c.line) + "\nquit\n"), UiScript::Status::Failed);
        EXPECT_NE(script.Failure().find(c.found), std::string::npos) << script.Failure();
    }
}

TEST_F(UiScriptTest, ClickOnASliderTapsItsMiddle)
{
    auto& volume = t.Get("Volume");
    // Off centre on purpose of the check: x from -200 to 400, so a tap at x 0 would fall a third
    // of the way along, not in the middle.
    volume.GetLayout() = { { 100, -500 }, { 600, 140 } };
    auto* slider = volume.GetComponent<platform::Slider>();
    slider->maxValue = 4;
    // The wait leaves a few frames for the tap to reach the slider before the script quits. The
    // middle of 0 to 4 is 2.
    EXPECT_EQ(Run("click Volume\nwait 0.05\nquit\n"), UiScript::Status::Quit) << script.Failure();
    EXPECT_FLOAT_EQ(slider->value, 2);
}

TEST_F(UiScriptTest, ScriptWithoutQuitFinishes)
{
    // Running out of lines is told apart from an explicit `quit`.
    EXPECT_EQ(Run("wait 0.25\nexpect-text Status Ready\n"), UiScript::Status::Finished);
}

TEST_F(UiScriptTest, KeysMoveTheFocusInReadingOrderAndReturnInTypeSubmits)
{
    t.LoadScreen("FocusFormScreen");
    t.Frame();
    // Three stops, so the fourth Tab is back at User, and Shift+Tab from there goes to SignIn. The
    // script itself sees a backslash and an n, and types them as Return: the form is submitted
    // while Pass holds "se", then typing goes on to "secret".
    EXPECT_EQ(Run("expect-focus none\n"
                  "key Tab\nexpect-focus Form/User\n"
                  "key Tab\nexpect-focus Form/Pass\n"
                  "key Tab\nexpect-focus Form/SignIn\n"
                  "key Tab\nexpect-focus Form/User   # round again\n"
                  "key Shift+Tab\nexpect-focus Form/SignIn\n"
                  "type Form/User ann\n"
                  "expect-focus Form/User\n"
                  "type Form/Pass se\\ncret\n" // Return between "se" and "cret"
                  "wait-log \"signing in ann/se\" 1\n"
                  "expect-text Form/Pass secret\n"
                  "key Escape\nexpect-focus none\nquit\n"),
              UiScript::Status::Quit)
        << script.Failure();
    // The same script object is loaded again after quitting. Escape had cleared the focus, so Tab
    // starts over at User and the expectation of Pass fails.
    EXPECT_EQ(Run("key Tab\nexpect-focus Form/Pass\n"), UiScript::Status::Failed);
    EXPECT_NE(script.Failure().find("expected the focus there, found it on Form/User"), std::string::npos)
        << script.Failure();
}

TEST(UiScriptParseTest, CommentsStartAfterWhiteSpaceOutsideQuotes)
{
    struct Case {
        const char* line;
        const char* text; // what expect-text compares
    };
    const Case cases[] = {
        { "expect-text Status Kelvo    # PATH: names joined by \"/\"", "Kelvo" },
        { "expect-text Status \"Ready #1\"  # quoted, so kept", "Ready #1" },
        { "expect-text Status a#b", "a#b" },
        { "expect-text Status Ready\t# after a tab", "Ready" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        testing::TestEngine t;
        t.LoadScreen("UiScriptTestScreen");
        // The label gets the text the parser should extract, so expect-text passes only if the
        // comment and quotes were stripped exactly so.
        platform::SetLabelText(t.engine().FindAny("Status")->GetRef(), c.text);
        UiScript script;
        ASSERT_FALSE(script.Load(c.line));
        // One Advance is enough: an expectation takes no time, and the end of the script is
        // reached in the same call.
        EXPECT_EQ(script.Advance(t.engine()), UiScript::Status::Finished) << script.Failure();
    }
    // The README's example as written.
    UiScript readme;
    // Only loaded, not run: the objects it names are not on the test screen.
    const auto error = readme.Load("wait-for HandleKelvo 5                 # until it is shown (time-out in seconds, default 10)\n"
                                   "expect-text HandleKelvo/Title Kelvo    # PATH: names joined by \"/\"; TEXT: the rest of the line\n"
                                   "click HandleOrvid                      # fails on a hidden or non-interactable button\n"
                                   "wait-log \"HandleOrvid pressed\" 2       # a quoted TEXT may be followed by a time-out\n"
                                   "key Shift+Tab                          # the keyboard, by SDL key names\n");
    EXPECT_FALSE(error) << *error;
}

TEST(UiScriptParseTest, MalformedLinesAreRefusedWithTheirNumber)
{
    // Unknown steps, missing or surplus arguments, bad numbers, an unclosed quote and unknown
    // keys. expect-video takes no time-out, unlike wait-video, and a window side of 0 is refused.
    const char* bad[] = {
        "jump Go",
        "click",
        "wait soon",
        "wait -1",
        "toggle Sound maybe",
        "expect-active Go yes",
        "touch-down 1",
        "tilt 1 2",
        "wait-text Status \"Done",
        "wait-text Status \"Done\" later",
        "wait-for Go 1 2",
        "screenshot",
        "quit now",
        "wait-log",
        "wait-video",
        "expect-video",
        "wait-video a.mp4 soon",
        "expect-video a.mp4 5",
        "key",
        "key Space",
        "key PageLeft",
        "expect-focus",
        "wheel 0 0",
        "window-size 1080",
        "window-size 0 1920",
    };
    for (const char* line : bad) {
        SCOPED_TRACE(line);
        UiScript script;
        const auto error = script.Load(std::string("# comment\n\n") + line + "\n");
        ASSERT_TRUE(error);
        // The comment and the empty line before it count too, so the bad line is number 3. rfind
        // from position 0 matches only at the start.
        EXPECT_EQ(error->rfind("line 3: ", 0), 0u) << *error;
    }
    UiScript script;
    // Forms that must load: indentation, a CRLF line end, negative and fractional numbers, a
    // quoted name in a path, and key names in either case.
    EXPECT_FALSE(script.Load("  # indented comment\nwait 1\r\ntouch-down -10.5 20\ntouch-move 0 0\ntouch-up\n"
                             "expect-text \"Two Words\"/Label \"  spaced  \"\nwait-text A B C\n"
                             "wheel 0 -200 -1.5\nkey PageDown\nkey pageup\nwindow-size 1080 2400\n"));
}

TEST(UiScriptParseTest, WindowSizeFailsWithoutAWindowToResize)
{
    testing::TestEngine t;
    UiScript script;
    // The line is well formed, so loading succeeds; without a hook for resizing, the failure comes
    // when the step runs.
    ASSERT_FALSE(script.Load("window-size 1080 2400\n"));
    EXPECT_EQ(script.Advance(t.engine()), UiScript::Status::Failed);
    EXPECT_NE(script.Failure().find("no window to resize"), std::string::npos) << script.Failure();
}

} // namespace
} // namespace velquin
