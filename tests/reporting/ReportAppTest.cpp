// Reports seen from outside: `velquin --headless` with a data folder of its own, a loopback
// service, and (where a report needs a game) glass-sim playing the glass.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "reporting/ReportAppFixture.h"
#include "support/LoopbackHttpServer.h"
#include "support/RawHttpStub.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;
using testing::ChildProcess;
using testing::FileNames;
using testing::ReportAppTest;

// Reports stored by an earlier run go out as soon as the app starts, on the chooser.
TEST_F(ReportAppTest, StoredReportsAreResentAtStartUp)
{
    constexpr int kStored = 15;
    testing::StoreFeedbackReports(Stored(), kStored);
    testing::LoopbackHttpServer service;
    service.Serve("POST", "/api/mobile/contact", { 200, "ok" });
    const Run run = RunApp("app",
                           "wait-for HandleKelvo 20\n"
                           "wait-log \"resends attempted 0 remain unsent.\" 20\n"
                           "quit\n",
                           service.Url("/"));
    ASSERT_EQ(run.exit, 0) << run.log << run.output;
    EXPECT_EQ(service.RequestCount(), static_cast<std::size_t>(kStored));
    EXPECT_TRUE(FileNames(Stored()).empty());
    EXPECT_NE(run.log.find("AttemptResendFailuredReports--of 15 resends attempted 0 remain unsent."), std::string::npos);
}

// The service takes the session-user report and never answers; the adult quits (or the app is
// asked to end with SIGTERM). The report is stored for a later resend, with its error report,
// and the log says so.
TEST_F(ReportAppTest, AReportStillWaitingAtQuitIsStored)
{
    for (const bool bySignal : { false, true }) {
        SCOPED_TRACE(bySignal ? "SIGTERM" : "quit");
        // A folder of its own for each run.
        const fs::path run = folder / (bySignal ? "signal" : "quit");
        fs::create_directories(run);
        testing::RawHttpStub service([](testing::RawHttpStub& stub, int, const testing::RawHttpStub::Request&) {
            while (!stub.Stopping())
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        });
        const std::string linkAddress = testing::FreeLoopbackAddress();
        std::ofstream(run / "app.ui") << testing::kFromTheChooserToPairing
                                      << "wait-log \"SendBluetoothMessage(MobileConnected)\" 30\n"
                                         "wait-log \"HandleBluetoothMessage(ses:S-77)\" 20\n"
                                      << (bySignal ? "" : "wait 1\nquit\n");
        std::ofstream(run / "glass.script") << "connect 30\n"
                                               "wait 0.5\n"
                                               "send KvConnected\n"
                                               "expect 10 MobileConnected\n"
                                               "send ses:S-77\n"
                                               "wait 2\n"
                                               "quit\n";
        testing::HeadlessApp app { "android", "--serial-listen", linkAddress, run, Utils::V2CorvaneIntroScene };
        ChildProcess phone(VELQUIN_BINARY, testing::HeadlessAppArgs(app, service.Url("/")), run / "app.out");
        ChildProcess glass(VELQUIN_GLASS_SIM_BINARY,
                           { "--script", (run / "glass.script").string(), "--connect", linkAddress }, run / "glass.out");
        const int glassExit = glass.Wait(60);
        if (bySignal) {
            for (int i = 0; i < 200 && service.Requests().empty(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            phone.Stop();
        }
        const int appExit = phone.Wait(30);
        const std::string log = testing::ReadFile(run / "app.log");
        EXPECT_EQ(appExit, 0) << log << phone.Output() << glass.Output();
        EXPECT_EQ(glassExit, 0) << glass.Output();
        ASSERT_FALSE(service.Requests().empty()) << log;
        const auto names = FileNames(run / "data" / "ReportingFailures");
        ASSERT_EQ(names.size(), 2u) << log;
        EXPECT_NE(names[0].find(".Error"), std::string::npos);
        EXPECT_NE(names[1].find(".SetSessionUser"), std::string::npos);
        EXPECT_NE(log.find("SetSessionUser report from time"), std::string::npos);
        EXPECT_NE(log.find("had no answer before the app quit: it is stored for a later resend."), std::string::npos)
            << log;
        // The run's summary counts what the quit stored.
        EXPECT_NE(phone.Output().find("reports kept for resending: 2 in"), std::string::npos) << phone.Output();
    }
}

} // namespace
} // namespace velquin
