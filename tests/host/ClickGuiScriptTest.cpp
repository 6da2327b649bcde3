// The UI script's click-gui: it waits for an overlay to draw the button, clicks it through the
// overlay's pointer, ends once the click has landed, and fails naming the buttons it found.
#include <gtest/gtest.h>

#include "host/UiScript.h"
#include "link/ParentAppMessageHandler.h"
#include "support/TestEngine.h"
#include "support/TestGui.h"

namespace velquin {
namespace {

using host::UiScript;

UiScript::Status RunScript(testing::TestEngine& t, UiScript& script, int maxFrames = 2000)
{
    for (int i = 0; i < maxFrames; ++i) {
        const auto status = script.Advance(t.engine());
        if (status != UiScript::Status::Running)
            return status;
        t.Frame();
    }
    return script.CurrentStatus();
}

TEST(ClickGuiScriptTest, WaitsForTheButtonClicksItAndGoesOnOnceTheClickLanded)
{
    testing::TestEngine t;
    testing::TestGui gui;
    ParentAppMessageHandler::CreateLinkObject();
    t.Frame();
    UiScript script;
    ASSERT_FALSE(script.Load("click-gui \"Here's more buttons!\" 2\n"
                             "click-gui \"Face detected\"\n"
                             "quit\n"));
    // The overlay appears half a second in.
    ParentAppMessageHandler::instance->Invoke("Toggle", 0.5, [] { ParentAppMessageHandler::instance->ToggleDebugMode(); });
    EXPECT_EQ(RunScript(t, script), UiScript::Status::Quit) << script.Failure();
    EXPECT_EQ(ParentAppMessageHandler::ParentAppResult, "Face detected");
    EXPECT_TRUE(ParentAppMessageHandler::instance->showMenu);
}

TEST(ClickGuiScriptTest, FailsAfterItsTimeOutNamingTheButtonsDrawn)
{
    testing::TestEngine t;
    testing::TestGui gui;
    ParentAppMessageHandler::CreateLinkObject();
    t.Frame();
    ParentAppMessageHandler::instance->ToggleDebugMode();
    UiScript script;
    ASSERT_FALSE(script.Load("click-gui \"Face detected\" 1\n"));
    EXPECT_EQ(RunScript(t, script), UiScript::Status::Failed);
    EXPECT_NE(script.Failure().find("expected an overlay button with that label, found \"Here's more buttons!\""),
              std::string::npos)
        << script.Failure();
    UiScript empty;
    EXPECT_TRUE(empty.Load("click-gui\n"));
}

} // namespace
} // namespace velquin
