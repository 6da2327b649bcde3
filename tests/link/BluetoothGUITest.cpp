// The classic-link console through ImGui's own mouse input: its start-up warning and status
// check, the column of buttons in thirds of the width and tenths of the height, what each row
// calls on the wrapper and shows, the scanned devices' buttons, and the first glass's branch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/Shared.h"
#include "link/Bluetooth.h"
#include "link/BluetoothGUI.h"
#include "platform/engine/Engine.h"
#include "support/FakeSerialComponent.h"
#include "support/TestEngine.h"
#include "support/TestGui.h"

namespace velquin {
namespace {

using testing::FakeSerialComponent;
using testing::TestEngine;
using testing::TestGui;

// A fake component stands in for the Bluetooth device and records each call by name, while TestGui
// finds and clicks the buttons drawn in the last frame. Result, Status and Glass are static
// members of the console, so tests read and set them without the object.
class BluetoothGUITest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fake has to be in place before the console exists, because the console asks for the
        // link state as soon as it starts.
        serial = FakeSerialComponent::Install();
        console = &t.engine().CreateObject("Console").AddComponent<BluetoothGUI>();
        // Starts the console and draws it once, so the warning and the first check have already
        // happened when a test begins.
        t.Frame();
    }
    void Expand()
    {
        ASSERT_TRUE(gui.Click(t, "Show Menu"));
        // The click only switches the state; the column can be found after the next frame has
        // drawn it.
        t.Frame();
    }

    TestEngine t;
    // The height divides evenly by neither 10 nor 8, so the tests also fix the rounding: 192.5
    // becomes 192 and 240.625 becomes 240.
    TestGui gui { 1080, 1925 };
    std::shared_ptr<FakeSerialComponent> serial;
    BluetoothGUI* console { nullptr };
};

TEST_F(BluetoothGUITest, WarnsThatItStartedAndChecksTheLinkAtOnceThenEverySecond)
{
    EXPECT_TRUE(t.log().Contains("DEVELOPER WARNING: BluetoothGUI started"));
    const auto checks = serial->Count("IsConnected");
    EXPECT_EQ(checks, 1u);
    EXPECT_FALSE(BluetoothGUI::Status);
    serial->connected = true;
    // This is 63/64 of a second, and the 1/64 added below makes exactly one. Status stays false in
    // between although the link is up, because only the periodic check updates it.
    t.Run(0.984375);
    EXPECT_EQ(serial->Count("IsConnected"), 1u);
    EXPECT_FALSE(BluetoothGUI::Status);
    t.Run(0.015625);
    EXPECT_EQ(serial->Count("IsConnected"), 2u);
    EXPECT_TRUE(BluetoothGUI::Status);
}

TEST_F(BluetoothGUITest, CollapsedShowsTheResultFieldAndOneButtonAndExpandsToTheColumn)
{
    EXPECT_EQ(gui.Field(), "Result");
    const auto show = gui.Button("Show Menu");
    ASSERT_TRUE(show);
    EXPECT_EQ(show->width, 360);
    EXPECT_EQ(show->height, 192);
    EXPECT_FALSE(gui.Button("Send"));

    Expand();
    const char* column[] = { "Hide Menu", "Send", "Discoverable", "Enable", "Disable",
                             "DeviceConnectedName", "Get Device Name", "Is Connected", "Is Enabled", "Stop" };
    int n = 0;
    for (const char* label : column) {
        const auto rect = gui.Button(label);
        ASSERT_TRUE(rect) << label;
        EXPECT_EQ(rect->x, 0) << label;
        // The row height is rounded before it is multiplied: the last row starts at 9 * 192 =
        // 1728, not at 1732.
        EXPECT_EQ(rect->y, n * 192) << label;
        EXPECT_EQ(rect->width, 360) << label;
        ++n;
    }
    EXPECT_FALSE(gui.Button("Show Menu"));
    ASSERT_TRUE(gui.Click(t, "Hide Menu"));
    t.Frame();
    EXPECT_TRUE(gui.Button("Show Menu"));
    EXPECT_FALSE(gui.Button("Stop"));
}

TEST_F(BluetoothGUITest, EachRowCallsTheWrapperAndShowsItsAnswer)
{
    // Connected and enabled differ on purpose, so a row that asked for the wrong one would show
    // the wrong word.
    serial->connectedName = "Kelvo Glass";
    serial->connected = true;
    serial->enabled = false;
    struct Case {
        const char* row;
        const char* operation; ///< what reaches the component
        const char* result;    ///< the field afterwards
    };
    // Three kinds of row: those that show an answer, those whose operation gives none and blank
    // the field, and Send and Stop, which leave it as it was. Send does not reach the component at
    // all.
    const Case cases[] = {
        { "Send", nullptr, "before" },
        { "Discoverable", "ensureDiscoverable", "" },
        { "Enable", "BluetoothEnable", "" },
        { "Disable", "DisableBluetooth", "" },
        { "DeviceConnectedName", "GetDeviceConnectedName", "Kelvo Glass" },
        { "Get Device Name", "DeviceName", "Fake Phone" },
        { "Is Connected", "IsConnected", "True" },
        { "Is Enabled", "IsEnabled", "False" },
        { "Stop", "stopThread", "before" },
    };
    Expand();
    for (const Case& c : cases) {
        // A known text tells a blanked field from an untouched one, and clearing the calls drops
        // those of earlier rows and of the periodic check.
        BluetoothGUI::Result = "before";
        serial->calls.clear();
        ASSERT_TRUE(gui.Click(t, c.row)) << c.row;
        EXPECT_EQ(BluetoothGUI::Result, c.result) << c.row;
        if (c.operation)
            EXPECT_EQ(serial->calls, std::vector<std::string> { c.operation }) << c.row;
        else
            EXPECT_TRUE(serial->calls.empty()) << c.row;
        // The field is drawn from Result, so the new text appears with the next frame.
        t.Frame();
        EXPECT_EQ(gui.Field(), c.result) << c.row;
    }
}

TEST_F(BluetoothGUITest, ScannedDevicesGetButtonsInTheMiddleThatConnectToThem)
{
    // The list is filled directly, without a scan; the console draws one button for each entry it
    // finds there.
    Bluetooth::Instance().MacAddresses = { "Glass A 127.0.0.1:47900", "Glass B 127.0.0.1:47901" };
    t.Frame();
    EXPECT_FALSE(gui.Button("Glass A 127.0.0.1:47900")) << "only while expanded";
    Expand();
    int i = 0;
    for (const char* entry : { "Glass A 127.0.0.1:47900", "Glass B 127.0.0.1:47901" }) {
        const auto rect = gui.Button(entry);
        ASSERT_TRUE(rect) << entry;
        // The devices start at half the width, clear of the main column that ends at 360.
        EXPECT_EQ(rect->x, 540);
        EXPECT_EQ(rect->y, i * 240); // 1925 / 8
        EXPECT_EQ(rect->width, 360);
        EXPECT_EQ(rect->height, 240);
        ++i;
    }
    EXPECT_FALSE(BluetoothGUI::Glass);
    ASSERT_TRUE(gui.Click(t, "Glass B 127.0.0.1:47901"));
    EXPECT_TRUE(BluetoothGUI::Glass);
    EXPECT_EQ(serial->Count("Connect"), 1u);
    // The whole entry, name and address together, is passed on as the button shows it.
    EXPECT_EQ(serial->calls.back(), "Connect:Glass B 127.0.0.1:47901");
}

// These two are public methods with no row of their own here, so they are called directly. Both
// replace the old text with an empty answer.
TEST_F(BluetoothGUITest, OperationsNoButtonCallsPutTheirAnswerInTheField)
{
    BluetoothGUI::Result = "before";
    console->SearchDevice();
    EXPECT_EQ(serial->Count("ScanDevice"), 1u);
    EXPECT_EQ(BluetoothGUI::Result, "");
    BluetoothGUI::Result = "before";
    console->EnableBluetooth();
    EXPECT_EQ(serial->Count("BluetoothEnable"), 1u);
    EXPECT_EQ(BluetoothGUI::Result, "");
}

TEST_F(BluetoothGUITest, OnTheFirstGlassShowsOnlyTheField)
{
    // The model changes after the console has started and takes effect with the next frame, so the
    // branch is chosen on each draw and not once at the start.
    t.app().deviceModel = Shared::GoogleGlass1Model;
    BluetoothGUI::Result = "hello";
    t.Frame();
    EXPECT_EQ(platform::ImmediateGui::DrawnButtons(), "none");
    EXPECT_EQ(gui.Field(), "hello");
}

} // namespace
} // namespace velquin
