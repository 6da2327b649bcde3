// The chooser's line about reports waiting in the failures folder: it shows how many there are,
// "Send now" sends them to a working service, the count goes down as they go, and the line is
// gone at 0 (the chooser's question shows again).
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

#include "foundation/Utils.h"
#include "reporting/ReportFixture.h"
#include "support/ChildProcess.h"
#include "support/ScreenLook.h"

namespace velquin {
namespace {

using testing::FramesUntil;

TEST(PendingReportsLineTest, SendNowTakesTheCountFromNToZeroWithAWorkingService)
{
    testing::ReportFixture f;
    f.server.Serve("POST", "/api/mobile/contact", { 503, "down" });
    std::filesystem::create_directories(f.failures());
    for (int i = 1; i <= 3; ++i) {
        const std::string path = f.failures() + "/" + std::to_string(i) + ".Feedback";
        std::ofstream(path, std::ios::binary) << "email$~#!@e" << i << "$~#!@path$~#!@" << path
                                              << "$~#!@reportType$~#!@Feedback$~#!@originalTimestamp$~#!@t$~#!@\n";
    }
    f.t.LoadScreen(Utils::V2CorvaneIntroScene);
    // Whatever start-up resend the screen's managers begin meets the service down.
    // The passes are paced on the engine's clock, a frame at a time; the bound is only for a hang.
    constexpr double kHang = 60;
    ASSERT_TRUE(FramesUntil(
        f.t, [] { return !ReportResender::IsResending(); }, kHang));
    f.t.Run(1.0);
    ASSERT_NE(f.t.Find("PendingReports"), nullptr);
    EXPECT_EQ(f.t.Text("PendingReportsText"), "3 reports wait to be sent");
    EXPECT_EQ(f.t.Find("Subheading"), nullptr);
    testing::ScreenLook look;
    if (look.Open())
        look.Check("chooser_pending_reports");

    f.server.Serve("POST", "/api/mobile/contact", { 200, "ok" });
    ASSERT_TRUE(f.t.Click("SendNowButton"));
    std::set<std::string> seen;
    ASSERT_TRUE(FramesUntil(
        f.t, [&] {
            if (f.t.Find("PendingReports"))
                seen.insert(f.t.Text("PendingReportsText"));
            return f.t.Find("PendingReports") == nullptr;
        },
        kHang));
    EXPECT_TRUE(f.StoredNames().empty());
    EXPECT_NE(f.t.Find("Subheading"), nullptr);
    for (const std::string& text : seen)
        EXPECT_TRUE(text == "3 reports wait to be sent" || text == "2 reports wait to be sent" ||
                    text == "1 report waits to be sent")
            << text;
}

TEST(PendingReportsLineTest, WithNothingWaitingThereIsNoLine)
{
    testing::ReportFixture f;
    f.t.LoadScreen(Utils::V2CorvaneIntroScene);
    f.t.Run(1.0);
    EXPECT_EQ(f.t.Find("PendingReports"), nullptr);
    EXPECT_NE(f.t.Find("Subheading"), nullptr);
    EXPECT_NE(f.t.Find("toProgress"), nullptr);
}

} // namespace
} // namespace velquin
