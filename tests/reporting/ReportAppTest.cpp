// Reports seen from outside: `velquin --headless` with a data folder of its own, a loopback
// service, and (where a report needs a game) glass-sim playing the glass.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/Utils.h"
#include "support/ChildProcess.h"
#include "support/LoopbackHttpServer.h"
#include "support/RawHttpStub.h"
#include "support/TestEngine.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;
using testing::ChildProcess;

bool Built() { return fs::exists(VELQUIN_BINARY) && fs::exists(VELQUIN_GLASS_SIM_BINARY); }

std::vector<std::string> Files(const fs::path& dir)
{
    std::vector<std::string> names;
    std::error_code noThrow;
    for (fs::directory_iterator it(dir, noThrow), end; !noThrow && it != end; it.increment(noThrow))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Reports stored by an earlier run go out as soon as the app starts, on the chooser.
TEST(ReportAppTest, StoredReportsAreResentAtStartUp)
{
    testing::TestEngine t; // a fresh folder
    if (!Built())
        GTEST_SKIP() << "velquin is not built";
    const fs::path folder = t.dataFolder();
    const fs::path stored = folder / "data" / "ReportingFailures";
    fs::create_directories(stored);
    constexpr int kStored = 15;
    for (int i = 1; i <= kStored; ++i) {
        const fs::path file = stored / (std::to_string(638700000000000000LL + i) + ".Feedback");
        std::ofstream(file) << "email$~#!@e" << i << "$~#!@path$~#!@" << file.string()
                            << "$~#!@reportType$~#!@Feedback$~#!@originalTimestamp$~#!@01/02/2024 03:04:05$~#!@\n";
    }
    testing::LoopbackHttpServer service;
    service.Serve("POST", "/api/mobile/contact", { 200, "ok" });
    std::ofstream(folder / "app.ui") << "wait-for HandleKelvo 20\n"
                                        "wait-log \"resends attempted 0 remain unsent.\" 20\n"
                                        "quit\n";
    ChildProcess app(VELQUIN_BINARY,
                     { "--headless", "--data-dir", (folder / "data").string(), "--config-dir",
                       (folder / "config").string(), "--start-screen", "V2-CorvaneIntro", "--ui-script",
                       (folder / "app.ui").string(), "--log", (folder / "app.log").string(), "--seconds", "40",
                       "--server-root", service.Url("/"), "--resource-base", "http://127.0.0.1:9/" },
                     folder / "app.out");
    ASSERT_EQ(app.Wait(60), 0) << testing::ReadFile(folder / "app.log") << app.Output();
    EXPECT_EQ(service.RequestCount(), static_cast<std::size_t>(kStored));
    EXPECT_TRUE(Files(stored).empty());
    EXPECT_NE(testing::ReadFile(folder / "app.log").find("AttemptResendFailuredReports--of 15 resends attempted 0 remain unsent."),
              std::string::npos);
}

// The service takes the session-user report and never answers; the adult quits (or the app is
// asked to end with SIGTERM). The report is stored for a later resend, with its error report,
// and the log says so.
TEST(ReportAppTest, AReportStillWaitingAtQuitIsStored)
{
    if (!Built())
        GTEST_SKIP() << "velquin and glass-sim are not both built";
    for (const bool bySignal : { false, true }) {
        SCOPED_TRACE(bySignal ? "SIGTERM" : "quit");
        testing::TestEngine t;
        const fs::path folder = t.dataFolder();
        testing::RawHttpStub service([](testing::RawHttpStub& stub, int, const testing::RawHttpStub::Request&) {
            while (!stub.Stopping())
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        });
        const std::string address = "127.0.0.1:" + std::to_string(ChildProcess::FreePort());
        std::ofstream(folder / "app.ui") << "wait-for HandleKelvo 20\n"
                                            "click HandleKelvo\n"
                                            "wait-text readyText READY\n"
                                            "click connectButton\n"
                                            "wait-log \"SendBluetoothMessage(MobileConnected)\" 30\n"
                                            "wait-log \"HandleBluetoothMessage(ses:S-77)\" 20\n"
                                         << (bySignal ? "" : "wait 1\nquit\n");
        std::ofstream(folder / "glass.script") << "connect 30\n"
                                                  "wait 0.5\n"
                                                  "send KvConnected\n"
                                                  "expect 10 MobileConnected\n"
                                                  "send ses:S-77\n"
                                                  "wait 2\n"
                                                  "quit\n";
        testing::HeadlessApp app { "android", "--serial-listen", address, folder, Utils::V2CorvaneIntroScene };
        std::vector<std::string> args = testing::HeadlessAppArgs(app);
        for (std::size_t i = 0; i + 1 < args.size(); ++i)
            if (args[i] == "--server-root")
                args[i + 1] = service.Url("/");
        ChildProcess phone(VELQUIN_BINARY, args, folder / "app.out");
        ChildProcess glass(VELQUIN_GLASS_SIM_BINARY,
                           { "--script", (folder / "glass.script").string(), "--connect", address }, folder / "glass.out");
        const int glassExit = glass.Wait(60);
        if (bySignal) {
            for (int i = 0; i < 200 && service.Requests().empty(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            phone.Stop();
        }
        const int appExit = phone.Wait(30);
        const std::string log = testing::ReadFile(folder / "app.log");
        EXPECT_EQ(appExit, 0) << log << phone.Output() << glass.Output();
        EXPECT_EQ(glassExit, 0) << glass.Output();
        ASSERT_FALSE(service.Requests().empty()) << log;
        const auto names = Files(folder / "data" / "ReportingFailures");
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
