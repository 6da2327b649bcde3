// What a screen reader is told: every control of every screen (each panel of the game in turn)
// has a name and a role, a label that captions a control is its name and not read again, a
// full-screen panel covers what is under it, and `describe` in a UI script prints the sign-in
// screen's nodes in focus order.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "account/PersistentVariables.h"
#include "game/PromptTestSupport.h"
#include "platform/engine/Accessibility.h"
#include "platform/engine/Widgets.h"
#include "platform/store/Preferences.h"
#include "screens/ScreenKit.h"
#include "support/ChildProcess.h"
#include "support/TestEngine.h"
#include "support/TestScreen.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;
using platform::AccessibleNode;
using platform::DescribeShown;

// A focus number above zero marks a node as a control; plain text has none and is not checked
// here. The text in where goes into the failure message, since one test runs through many screens.
void ExpectEveryControlNamed(testing::TestEngine& t, const std::string& where)
{
    int controls = 0;
    for (const AccessibleNode& node : DescribeShown(t.engine()))
        if (node.focus > 0) {
            ++controls;
            EXPECT_FALSE(node.name.empty()) << where << ": " << node.role << " " << node.path << " has no name";
        }
    // A screen on which no control was found would pass the loop above without a single check, so
    // at least one is required.
    EXPECT_GT(controls, 0) << where;
}

TEST(AccessibleNamesTest, EveryControlOfEveryScreenHasAName)
{
    // Each mode gets its own engine and in-memory preferences, so a choice stored under one mode
    // does not carry over to the next. The mode is set before a screen loads.
    for (const char* mode : { "", "user", "multi", "demo" }) {
        testing::TestEngine t;
        auto offline = prompttest::GoOffline();
        platform::Preferences::SetCurrent(std::make_shared<platform::MemoryPreferences>());
        PersistentVariables::mode = mode;
        for (const char* screen : { "V2-Login", "ForgotPassword", "ErrorDialog", "MultiUser", "Feedback", "V2-CorvaneIntro",
                                    "PairMobileWithGlass", "Play", "BluetoothGUI" }) {
            t.LoadScreen(screen);
            t.Frame();
            ExpectEveryControlNamed(t, std::string(screen) + " " + mode);
        }
    }
}

TEST(AccessibleNamesTest, EveryPanelOfTheGameHasNamedControls)
{
    testing::TestEngine t;
    auto offline = prompttest::GoOffline();
    t.LoadScreen("KelvoGame");
    t.Frame();
    ExpectEveryControlNamed(t, "welcome");
    // The welcome panel is put away first, because a full-screen panel hides what lies under it
    // from the description.
    t.Get("Welcome Screen").SetActive(false);
    t.Get("HUD/Persistent Objects/quitButton").GetComponent<platform::Button>()->interactable = true;
    // Panels are shown one at a time and hidden again, so that one does not cover the next; the
    // frame in between lets the change take effect before the nodes are read.
    for (const char* panel : { "gemScreen", "quitScreen", "ContScreen", "gameSummaryScreen", "bluetoothLostObject" }) {
        platform::GameObject& shown = t.Get(panel);
        shown.SetActive(true);
        t.Frame();
        ExpectEveryControlNamed(t, panel);
        shown.SetActive(false);
    }
    const auto nodes = DescribeShown(t.engine());
    ASSERT_FALSE(nodes.empty());
    // With the panels hidden again, the top bar's quit button has to be the first node read.
    EXPECT_EQ(nodes.front().name, "Quit") << "the round starts at the top bar";
}

// Builds a screen with a plain button, a captioned slider, a locked icon and a hidden full-size
// dialog, so that the expected text below can be compared in full.
void BuildCovered()
{
    platform::GameObject& root = kit::AddScreen("Covered");
    kit::AddButton(root, { .name = "Under", .text = "Under", .at = { 0, 600 } });
    platform::Label& caption = kit::AddLabel(root, { .name = "Caption", .text = "Volume", .at = { 0, 300 }, .size = { 800, 60 } });
    auto& slider = kit::Place(root, { "Volume", { 0, 200 }, { 800, 140 } }).AddComponent<platform::Slider>();
    slider.value = 0.5f;
    // Ties the caption to the slider: "Volume" becomes the slider's name and the label is no
    // longer a node of its own, hence "0 other nodes" below.
    kit::NameBy(slider.Object(), caption.Object());
    platform::GameObject& icon = kit::AddPanel(root, { .name = "Icon", .at = { 0, 0 }, .size = { 200, 200 } });
    icon.AddComponent<platform::Button>().interactable = false;
    // The key does not exist, so the name has to come from the fallback text "Close".
    kit::Name(icon, "no_such_key", "Close");
    // As large as the canvas, so it covers the three controls once it is active. It is built
    // hidden so that the test can look at the screen both ways.
    platform::GameObject& dialog = kit::AddPanel(root, { .name = "Dialog", .size = kit::kCanvas, .colour = Theme::Background });
    kit::AddButton(dialog, { .name = "Ok", .text = "OK", .at = { 0, -400 } });
    dialog.SetActive(false);
}
const testing::TestScreen s_covered("Covered", BuildCovered);

TEST(AccessibleNamesTest, CaptionsNameTheirControlAndADialogCoversWhatIsUnderIt)
{
    testing::TestEngine t;
    t.LoadScreen("Covered");
    // A locked control keeps its place and number in the focus order and is marked [locked]; it is
    // not left out.
    EXPECT_EQ(platform::FormatDescription(DescribeShown(t.engine())),
              "describe: 3 controls, 0 other nodes\n"
              "  1 button \"Under\"  Covered/Under\n"
              "  2 slider \"Volume\" [0.5]  Covered/Volume\n"
              "  3 button \"Close\" [locked]  Covered/Icon\n");
    t.Get("Dialog").SetActive(true);
    t.Frame();
    EXPECT_EQ(platform::FormatDescription(DescribeShown(t.engine())),
              "describe: 1 controls, 0 other nodes\n"
              "  1 button \"OK\"  Covered/Dialog/Ok\n");
}

// Text from outside with "<i>" in it (a name from the service, what the adult typed) is read as
// it is; only the prompt, which writes its italics as marks, is read without them.
void BuildMarked()
{
    platform::GameObject& root = kit::AddScreen("Marked");
    // This is the one label whose marks are switched on. The others keep the default, so the same
    // characters in them are plain text.
    kit::AddLabel(root, { .name = "Prompt", .text = "Say: <i>Hi</i>", .at = { 0, 600 }, .size = { 800, 60 } }).marks =
        platform::TextMarks::Italics;
    kit::AddLabel(root, { .name = "Name", .text = "<i>Ana</i>", .at = { 0, 450 }, .size = { 800, 60 } });
    kit::AddButton(root, { .name = "Child", .text = "Ben</i>", .at = { 0, 300 } });
    platform::Label& caption = kit::AddLabel(root, { .name = "Caption", .text = "Note <i>", .at = { 0, 150 }, .size = { 800, 60 } });
    auto& field = kit::Place(root, { "Note", { 0, 0 }, { 800, 140 } }).AddComponent<platform::TextInput>();
    // The typed text has the marks too, so the value in brackets is checked as well as the name
    // taken from the caption.
    field.text = "<i>x</i>";
    kit::NameBy(field.Object(), caption.Object());
}
const testing::TestScreen s_marked("Marked", BuildMarked);

TEST(AccessibleNamesTest, OnlyThePromptIsReadWithoutItsMarks)
{
    testing::TestEngine t;
    t.LoadScreen("Marked");
    // Lines without a number are plain text and take no focus. The caption is missing from them
    // because it is already the name of the field.
    EXPECT_EQ(platform::FormatDescription(DescribeShown(t.engine())),
              "describe: 2 controls, 2 other nodes\n"
              "    text \"Say: Hi\"  Marked/Prompt\n"
              "    text \"<i>Ana</i>\"  Marked/Name\n"
              "  1 button \"Ben</i>\"  Marked/Child\n"
              "  2 text field \"Note <i>\" [<i>x</i>]  Marked/Note\n");
}

// Runs the built program as a child process with a script that waits for the sign-in button,
// writes the description to a file and quits, then compares that file with the expected text.
TEST(AccessibleNamesTest, DescribeInAUiScriptPrintsTheSignInScreen)
{
    // The process id keeps test runs at the same time out of each other's folder; a leftover from
    // an earlier process with the same id is removed next.
    const fs::path dir = fs::temp_directory_path() / ("velquin-describe-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // script is complete before the child starts.
    std::ofstream(dir / "describe.ui") << "wait-for loginButton\ndescribe " << (dir / "login.txt").string() << "\nquit\n";
    // The data and config folders lie inside the temporary one, so settings saved on this machine
    // do not change the screen.
    testing::ChildProcess app(VELQUIN_BINARY,
                              { "--headless", "--fixed-dt", "0.016", "--seconds", "10", "--data-dir", (dir / "data").string(),
                                "--config-dir", (dir / "config").string(), "--ui-script", (dir / "describe.ui").string() },
                              dir / "out.txt");
    // A child that did not start counts as -1, so both that and a failing exit code end the test
    // here and show the child's output.
    ASSERT_EQ(app.Started() ? app.Wait(60) : -1, 0) << app.Output();
    EXPECT_EQ(testing::ReadFile(dir / "login.txt"),
              "describe: 7 controls, 3 other nodes\n"
              "    text \"Velquin\"  Canvas/AppName\n"
              "    heading \"Sign in\"  Canvas/Title\n"
              "    text \"Use your Corvane account.\"  Canvas/Subtitle\n"
              "  1 text field \"User name or e-mail\"  Canvas/SignInForm/user\n"
              "  2 password field \"Password\"  Canvas/SignInForm/pass\n"
              "  3 switch \"Remember me on this phone\" [on]  Canvas/SignInForm/rememberMeToggle\n"
              "  4 button \"Sign in\" [locked]  Canvas/SignInForm/loginButton\n"
              "  5 button \"Forgot your password?\"  Canvas/toForgotPassword\n"
              "  6 button \"Try the demo\"  Canvas/toDemo\n"
              "  7 button \"About Corvane\"  Canvas/toCorvaneWebsite\n");
    fs::remove_all(dir);
}

} // namespace
} // namespace velquin
