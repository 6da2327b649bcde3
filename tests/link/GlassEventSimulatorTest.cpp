// The glass-event simulator of the link's persistent handler, through ImGui's own mouse input:
// hidden until debug mode, its collapsed and expanded rows in tenths of the screen height, what
// each row puts into the mailbox and the two link rows' flag, and the first glass's branch.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "foundation/GlobalVariables.h"
#include "foundation/Shared.h"
#include "link/ParentAppMessageHandler.h"
#include "support/TestEngine.h"
#include "support/TestGui.h"

namespace velquin {
namespace {

using testing::TestEngine;
using testing::TestGui;

constexpr const char* kRows[] = { "Face detected", "Face lost", "Target emotion confirmed",
                                  "Correct answer", "Incorrect answer", "Bluetooth connection was lost!",
                                  "Bluetooth was reconnected!" };

class GlassEventSimulatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ParentAppMessageHandler::CreateLinkObject();
        t.Frame();
        handler = ParentAppMessageHandler::instance.Get();
        ASSERT_NE(handler, nullptr);
    }
    void Expand()
    {
        handler->ToggleDebugMode();
        t.Frame();
        ASSERT_TRUE(gui.Click(t, "Here's more buttons!"));
        t.Frame(); // the rows appear in the frame after the click
    }

    TestEngine t;
    // 1925 / 10 = 192: rows come from integer division of the height.
    TestGui gui { 1080, 1925 };
    ParentAppMessageHandler* handler { nullptr };
};

TEST_F(GlassEventSimulatorTest, DrawsNothingUntilDebugModeIsToggledAndStopsWhenToggledBack)
{
    t.Frame();
    EXPECT_EQ(platform::ImmediateGui::DrawnButtons(), "none");
    handler->ToggleDebugMode();
    t.Frame();
    EXPECT_TRUE(gui.Button("Here's more buttons!"));
    handler->ToggleDebugMode();
    t.Frame();
    EXPECT_EQ(platform::ImmediateGui::DrawnButtons(), "none");
}

// Collapsed, the simulator is a tab in the top right third, clear of the game's quit button and
// clock on the left and in the middle of its top bar.
TEST_F(GlassEventSimulatorTest, CollapsedShowsATabClearOfTheGamesTopBarAndExpandingPutsItsTextInTheMailbox)
{
    handler->ToggleDebugMode();
    t.Frame();
    const auto first = gui.Button("Here's more buttons!");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->x, 720);
    EXPECT_EQ(first->y, 0);
    EXPECT_EQ(first->width, 360);
    EXPECT_NEAR(first->height, 124.8, 0.01);
    for (const char* row : kRows)
        EXPECT_FALSE(gui.Button(row)) << row;

    ASSERT_TRUE(gui.Click(t, "Here's more buttons!"));
    EXPECT_TRUE(handler->showMenu);
    EXPECT_EQ(ParentAppMessageHandler::ParentAppResult, "Here's more buttons!");
    t.Frame();
    EXPECT_FALSE(gui.Button("Here's more buttons!"));
    const auto hide = gui.Button("Menu hid!");
    ASSERT_TRUE(hide);
    EXPECT_EQ(hide->y, 0);
    int n = 1;
    for (const char* row : kRows) {
        const auto rect = gui.Button(row);
        ASSERT_TRUE(rect) << row;
        EXPECT_EQ(rect->y, n * 192) << row;
        EXPECT_EQ(rect->width, 1080) << row;
        EXPECT_EQ(rect->height, 192) << row;
        ++n;
    }

    ASSERT_TRUE(gui.Click(t, "Menu hid!"));
    EXPECT_FALSE(handler->showMenu);
    EXPECT_EQ(ParentAppMessageHandler::ParentAppResult, "Menu hid!");
    t.Frame();
    EXPECT_TRUE(gui.Button("Here's more buttons!"));
    EXPECT_FALSE(gui.Button("Face detected"));
}

TEST_F(GlassEventSimulatorTest, EachRowPutsItsTextInTheMailboxAndTheLinkRowsSetTheFlag)
{
    struct Case {
        const char* row;
        std::optional<bool> deviceConnected; ///< nothing: the flag stays as it was
    };
    const Case cases[] = {
        { "Face detected", std::nullopt },
        { "Face lost", std::nullopt },
        { "Target emotion confirmed", std::nullopt },
        { "Correct answer", std::nullopt },
        { "Incorrect answer", std::nullopt },
        { "Bluetooth connection was lost!", false },
        { "Bluetooth was reconnected!", true },
    };
    Expand();
    for (const Case& c : cases) {
        for (const bool before : { false, true }) {
            ParentAppMessageHandler::ParentAppResult = Shared::Result;
            GlobalVariables::deviceConnected = before;
            ASSERT_TRUE(gui.Click(t, c.row)) << c.row;
            EXPECT_EQ(ParentAppMessageHandler::ParentAppResult, c.row);
            EXPECT_EQ(GlobalVariables::deviceConnected, c.deviceConnected.value_or(before)) << c.row;
            EXPECT_TRUE(handler->showMenu) << c.row;
        }
    }
}

TEST_F(GlassEventSimulatorTest, OnTheFirstGlassShowsOnlyTheMailboxInRowNineAndMarksIt)
{
    t.app().deviceModel = Shared::GoogleGlass1Model;
    ParentAppMessageHandler::ParentAppResult = "Face detected";
    t.Frame();
    EXPECT_FALSE(gui.Field()) << "drawn only in debug mode";
    EXPECT_EQ(ParentAppMessageHandler::ParentAppResult, "Face detected");

    handler->ToggleDebugMode();
    t.Frame();
    EXPECT_EQ(platform::ImmediateGui::DrawnButtons(), "none");
    EXPECT_EQ(gui.Field(), "Face detected");
    EXPECT_EQ(ParentAppMessageHandler::ParentAppResult, "This is Glass");
    t.Frame();
    EXPECT_EQ(gui.Field(), "This is Glass");
}

TEST(GlassEventSimulatorImmediateGuiInputTest, AQuickClickQueuedAsOneReachesTheButtonAndOnlyWidgetsCoverTheScreen)
{
    TestEngine t;
    TestGui gui;
    ParentAppMessageHandler::CreateLinkObject();
    t.Frame();
    ParentAppMessageHandler::instance->ToggleDebugMode();
    t.Frame();
    EXPECT_TRUE(platform::ImmediateGui::Covers({ 900, 60 }));
    EXPECT_FALSE(platform::ImmediateGui::Covers({ 540, 60 }));

    // Press and release in one go, as a tap between two frames: one reaches ImGui per frame.
    platform::ImmediateGui::QueuePointer({ 900, 60 }, true);
    platform::ImmediateGui::QueuePointer({ 900, 60 }, false);
    t.Frame();
    EXPECT_FALSE(ParentAppMessageHandler::instance->showMenu);
    EXPECT_TRUE(platform::ImmediateGui::PointerPending());
    t.Frame();
    EXPECT_TRUE(ParentAppMessageHandler::instance->showMenu);
    EXPECT_FALSE(platform::ImmediateGui::PointerPending());
}

} // namespace
} // namespace velquin
