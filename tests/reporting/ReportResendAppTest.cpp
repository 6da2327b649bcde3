// Stored reports under bad luck, seen from outside: a service that refuses them for good, a
// second app on the same data folder, kills in the middle of a flood of failing reports, and
// the log under a hostile service and glass.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "reporting/ReportAppFixture.h"
#include "support/LoopbackHttpServer.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;
using testing::ChildProcess;
using testing::FileNames;
using testing::Reply;

/// The lines of `text` that hold `part`, for failure messages.
std::string LinesWith(const std::string& text, const std::string& part)
{
    std::string out;
    std::size_t from = 0;
    while (from < text.size()) {
        const std::size_t end = std::min(text.find('\n', from), text.size());
        const std::string line = text.substr(from, end - from);
        if (line.find(part) != std::string::npos)
            out += line + "\n";
        from = end + 1;
    }
    return out;
}

using ReportResendAppTest = testing::ReportAppTest;

// 200 stored reports that the service refuses for good: each is posted once, set aside in a
// folder of its own with one warning, and the next start posts none of them again.
TEST_F(ReportResendAppTest, ReportsRefusedForGoodArePostedOnceAndSetAside)
{
    testing::StoreFeedbackReports(Stored(), 200);
    testing::LoopbackHttpServer service;
    service.Serve("POST", "/api/mobile/contact", { 400, "bad request" });
    std::vector<Run> runs;
    for (const std::string name : { "first", "second" }) {
        runs.push_back(RunApp(name, "wait-log \"resends attempted 0 remain unsent.\" 20\nquit\n", service.Url("/")));
        ASSERT_EQ(runs.back().exit, 0) << runs.back().log << runs.back().output;
    }
    EXPECT_EQ(service.RequestCount(), 200u);
    EXPECT_TRUE(FileNames(Stored()).empty());
    EXPECT_EQ(FileNames(folder / "data" / "ReportingRefused").size(), 200u);
    EXPECT_EQ(ChildProcess::Count(runs[0].log, "for good (HTTP 400): it is kept in"), 200u);
    EXPECT_EQ(ChildProcess::Count(runs[1].log, "for good"), 0u);
}

// A second app on a data folder in use says so and exits; the first sends each stored report
// once. Each attempt of a report carries the same Idempotency-Key, named after its file.
TEST_F(ReportResendAppTest, ASecondAppOnTheSameDataFolderExitsAndNoReportGoesTwice)
{
    testing::StoreFeedbackReports(Stored(), 30);
    testing::LoopbackHttpServer service;
    Reply slow(200, "ok");
    slow.delaySeconds = 0.05;
    service.Serve("POST", "/api/mobile/contact", slow);
    std::ofstream(folder / "first.ui") << "wait-log \"resends attempted 0 remain unsent.\" 30\nquit\n";
    std::ofstream(folder / "second.ui") << "wait 5\nquit\n";
    ChildProcess first(VELQUIN_BINARY, testing::ServiceAppArgs(folder, "first", service.Url("/")), folder / "first.out");
    ASSERT_TRUE(service.WaitForRequests(1, std::chrono::seconds(20)));
    ChildProcess second(VELQUIN_BINARY, testing::ServiceAppArgs(folder, "second", service.Url("/")), folder / "second.out");
    EXPECT_EQ(second.Wait(30), 1);
    EXPECT_NE(second.Output().find("another velquin is running on the data folder"), std::string::npos)
        << second.Output();
    ASSERT_EQ(first.Wait(60), 0) << testing::ReadFile(folder / "first.log");
    const auto requests = service.Requests();
    EXPECT_EQ(requests.size(), 30u);
    std::set<std::string> keys;
    for (const auto& request : requests)
        keys.insert(request.Header("Idempotency-Key"));
    EXPECT_EQ(keys.size(), 30u);
    EXPECT_TRUE(keys.contains("638700000000000001.Feedback"));
}

// A glass floods the phone with session lines while the service answers 500; the app is killed
// at moments of its own choosing, three times. No error report is ever left without the report
// it is about, and the next start clears what the kills cut short.
TEST_F(ReportResendAppTest, KillsDuringAFloodOfFailingReportsLeaveNoErrorReportAlone)
{
    testing::LoopbackHttpServer service;
    service.Serve("PUT", "*", { 500, "down" });
    service.Serve("*", "*", { 500, "down" });
    const fs::path stored = Stored();
    for (int kill = 0; kill < 3; ++kill) {
        SCOPED_TRACE(kill);
        const std::string linkAddress = testing::FreeLoopbackAddress();
        {
            std::ofstream script(folder / "glass.script");
            script << "connect 30\nwait 0.5\nsend KvConnected\nexpect 10 MobileConnected\nwait 2\n";
            for (int i = 0; i < 300; ++i)
                script << "send ses:S-" << kill << "-" << i << "\n";
            script << "wait 30\nquit\n";
        }
        std::ofstream(folder / "app.ui") << testing::kFromTheChooserToPairing << "wait 60\n";
        testing::HeadlessApp app { "android", "--serial-listen", linkAddress, folder, Utils::V2CorvaneIntroScene };
        ChildProcess phone(VELQUIN_BINARY, testing::HeadlessAppArgs(app, service.Url("/")), folder / "app.out");
        ChildProcess glass(VELQUIN_GLASS_SIM_BINARY, { "--script", (folder / "glass.script").string(), "--connect", linkAddress },
                           folder / "glass.out");
        // Killed once error reports are being written, in the middle of the flood.
        const auto errorFiles = [&] {
            const auto names = FileNames(stored);
            return std::count_if(names.begin(), names.end(), [](const std::string& n) { return n.ends_with(".Error"); });
        };
        const auto before = errorFiles();
        for (int i = 0; i < 800 && errorFiles() < before + 20; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        std::this_thread::sleep_for(std::chrono::milliseconds(37 * (kill + 1)));
        phone.Kill();
        glass.Kill();
    }
    std::set<std::string> reports;
    std::vector<std::string> errors;
    for (const auto& name : FileNames(stored)) {
        if (name.front() == '.')
            continue;
        const std::string ticks = name.substr(0, name.find('.'));
        (name.ends_with(".Error") ? errors.push_back(ticks) : (void)reports.insert(ticks));
    }
    const std::string log = testing::ReadFile(folder / "app.log");
    ASSERT_GT(errors.size(), 30u) << "the kills came too early to test anything"
                                  << log.substr(log.size() > 3000 ? log.size() - 3000 : 0)
                                  << testing::ReadFile(folder / "glass.out").substr(0, 2000);
    std::size_t alone = 0;
    for (const auto& ticks : errors)
        alone += !reports.contains(ticks);
    EXPECT_EQ(alone, 0u) << "of " << errors.size() << " error reports";

    // The next start (the service still down) removes the leftovers of interrupted saves.
    const Run after = RunApp("after", "wait 1\nquit\n", "http://127.0.0.1:9/");
    ASSERT_EQ(after.exit, 0) << after.output;
    for (const auto& name : FileNames(stored))
        EXPECT_FALSE(name.front() == '.' && name.ends_with(".tmp")) << name;
}

// A hostile service and glass: control characters in an answer's body and in the glass's
// session, build and glass ids reach the log only escaped, so nothing can forge a log line or
// drive the terminal; and a too large answer to an address with a token names no token.
TEST_F(ReportResendAppTest, OutsideTextReachesTheLogEscapedAndNoQueryIsLogged)
{
    testing::LoopbackHttpServer service;
    service.Serve("*", "*", { 500, "x\nDEVELOPER WARNING: FORGED-LINE\x1b[31m red\x07" });
    std::ofstream(folder / "glass.script") << "connect 30\nwait 0.5\nsend KvConnected\nexpect 10 MobileConnected\n"
                                              "raw bld:B\\x1b]0;title\\x07\\n\n"
                                              "raw glass:G\\x1b[2J\\rFORGED\\n\n"
                                              "raw ses:S\\x1b[31m-1\\n\n"
                                              "wait 3\nquit\n";
    std::ofstream(folder / "app.ui") << testing::kFromTheChooserToPairing
                                     << "wait-log \"HANDLE ERROR\" 20\n"
                                        "wait 1\nquit\n";
    const testing::HeadlessApp app = AndroidApp();
    const std::vector<std::string> args = testing::HeadlessAppArgs(app, service.Url("/"));
    const auto run = [&] {
        ChildProcess phone(VELQUIN_BINARY, args, folder / "app.out");
        ChildProcess glass(VELQUIN_GLASS_SIM_BINARY, { "--script", (folder / "glass.script").string(), "--connect", address },
                           folder / "glass.out");
        glass.Wait(60);
        EXPECT_EQ(phone.Wait(30), 0) << testing::ReadFile(folder / "app.log");
        return testing::ReadFile(folder / "app.log") + phone.Output();
    }();
    EXPECT_NE(run.find("HANDLE ERROR"), std::string::npos) << run;
    EXPECT_NE(run.find("KVAV:"), std::string::npos) << run;
    EXPECT_EQ(run.find('\x1b'), std::string::npos) << LinesWith(run, "\x1b");
    EXPECT_EQ(run.find('\x07'), std::string::npos) << LinesWith(run, "\x07");
    EXPECT_EQ(run.find("\nDEVELOPER WARNING: FORGED-LINE"), std::string::npos);
    EXPECT_EQ(run.find("\rFORGED"), std::string::npos);
    EXPECT_NE(run.find("x\\nDEVELOPER WARNING: FORGED-LINE\\x1b[31m red\\x07"), std::string::npos);
}

TEST_F(ReportResendAppTest, ATooLargeAnswerToAnAddressWithATokenNamesNoToken)
{
    const std::string token(64, 'f');
    testing::LoopbackHttpServer service;
    service.Serve("POST", "/api/auth/token",
                  { 200, R"({"user":{"id":5,"displayName":"Pat"},"token":")" + token + R"("})", "application/json" });
    service.Serve("GET", "/api/supervisor/user", { 200, std::string(5 * 1024 * 1024, ' ') + "[]", "application/json" });
    const Run run = RunApp("app",
                           "wait-for loginButton 10\ntype user pat\ntype pass pw\n"
                           "toggle rememberMeToggle off\nclick loginButton\n"
                           "wait-log \"is larger than\" 20\nquit\n",
                           service.Url("/"), Utils::V2LoginScene);
    ASSERT_EQ(run.exit, 0) << run.output;
    const std::string all = run.log + run.output;
    EXPECT_NE(all.find("api/supervisor/user?<token> is larger than"), std::string::npos) << all;
    EXPECT_EQ(all.find(token), std::string::npos);
}

// A feedback message holding the report store's delimiter goes out as typed, and the form
// thanks only once it did.
TEST_F(ReportResendAppTest, AFeedbackMessageHoldingTheDelimiterArrivesWhole)
{
    testing::LoopbackHttpServer service;
    service.Serve("POST", "/api/mobile/contact", { 200, "ok" });
    const Run run = RunApp("app",
                           "wait-for SubmitButton 10\n"
                           "type EmailTextGo pat@example.org\n"
                           "type SubjectTextGo a $~#!@ b\n"
                           "type MessageTextGo price $~#!@ 5 <base64>x\n"
                           "click SubmitButton\n"
                           "wait-log \"QUESTION REPORT SENT? True\" 10\n"
                           "expect-text ConfirmationDialog/Card/Title \"Thank you!\"\n"
                           "quit\n",
                           service.Url("/"), Utils::FeedbackScene);
    ASSERT_EQ(run.exit, 0) << run.output << run.log;
    const auto requests = service.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Form("subject"), "a $~#!@ b");
    EXPECT_EQ(requests[0].Form("message"), "price $~#!@ 5 <base64>x");
    EXPECT_EQ(run.log.find("DELIMITER"), std::string::npos);
}

} // namespace
} // namespace velquin
