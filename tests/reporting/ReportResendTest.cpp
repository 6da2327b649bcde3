#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

#include "account/PersistentVariables.h"
#include "foundation/Utils.h"
#include "reporting/ReportFixture.h"
#include "reporting/ReportResendPass.h"
#include "reporting/Reporting.h"
#include "support/ChildProcess.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;
using testing::FramesUntil;
using testing::Reply;
using testing::ReportFixture;

std::string Slurp(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

void WriteRaw(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

std::string StoredLine(const std::string& path, const std::string& type, const std::string& fields)
{
    return fields + "path$~#!@" + path + "$~#!@reportType$~#!@" + type + "$~#!@originalTimestamp$~#!@t$~#!@\n";
}

TEST(ReportResendTest, DamagedFilesAreWarnedSkippedAndKept)
{
    ReportFixture f;
    f.server.Serve("POST", "/api/mobile/contact", { 200, "ok" });
    fs::create_directories(f.failures());
    const fs::path dir = f.failures();
    const std::string good = (dir / "9.Feedback").string();
    WriteRaw(good, StoredLine(good, "Feedback", "email$~#!@e$~#!@"));
    struct Damaged {
        const char* name;
        std::string text;
    };
    const Damaged damaged[] = {
        { "1.Feedback", "email$~#!@e$~#!@path$~#!@" + (dir / "1.Feedback").string() + "$~#!@originalTimestamp$~#!@t$~#!@\n" },
        { "2.Feedback", "email$~#!@e$~#!@reportType$~#!@Feedback$~#!@originalTimestamp$~#!@t$~#!@\n" },
        { "3.Feedback", StoredLine((dir / "3.Feedback").string(), "NoSuchType", "email$~#!@e$~#!@") },
        { "4.Feedback", StoredLine((dir / "4.Feedback").string(), "Feedback", "email$~#!@e$~#!@").substr(0, 40) },
        { "5.Feedback", std::string(2048, '\0') },
        { "6.Feedback", "" },
    };
    for (const auto& d : damaged)
        WriteRaw(dir / d.name, d.text);
    // Several hundred megabytes (sparse, so the test stays quick): never read.
    {
        std::ofstream big(dir / "7.Feedback", std::ios::binary);
        big << StoredLine((dir / "7.Feedback").string(), "Feedback", "");
        big.seekp(300ll * 1024 * 1024);
        big << '\n';
    }
    // An interrupted save's temporary file is no stored report.
    WriteRaw(dir / ".8.Feedback.123.tmp", StoredLine((dir / "8.Feedback").string(), "Feedback", ""));

    ReportResender::RequestResend();
    ASSERT_TRUE(FramesUntil([] { return !ReportResender::IsResending(); }));

    EXPECT_FALSE(fs::exists(good));
    ASSERT_EQ(f.server.RequestCount(), 1u);
    for (const auto& d : damaged) {
        EXPECT_TRUE(fs::exists(dir / d.name)) << d.name;
        EXPECT_EQ(Slurp(dir / d.name), d.text) << d.name;
    }
    EXPECT_TRUE(fs::exists(dir / "7.Feedback"));
    // The leftover of an interrupted save is removed once the app holds the folder.
    EXPECT_FALSE(fs::exists(dir / ".8.Feedback.123.tmp"));
    const auto& log = f.t.log();
    EXPECT_TRUE(log.Contains("\nFailed report at " + (dir / "1.Feedback").string() + " has no REPORT_TYPE property."));
    EXPECT_TRUE(log.Contains("\nFailed report at " + (dir / "2.Feedback").string() + " has no PATH property."));
    EXPECT_TRUE(log.Contains("was passed an unknown ReportType = NoSuchType"));
    EXPECT_TRUE(log.Contains("larger than 1048576 bytes"));
    // Only reports that can be sent count as unsent.
    EXPECT_TRUE(log.Contains("\n***** AttemptResendFailuredReports--of 8 resends attempted 0 remain unsent."))
        << log.Joined();

    // Later passes say nothing more about them, and the network coming back does not start a
    // pass for them.
    f.t.log().Clear();
    TransmitResult down;
    down.attempted = down.failed = down.networkError = true;
    ReportResender::OnFirstAttemptEnded(down);
    TransmitResult back;
    back.attempted = true;
    ReportResender::OnFirstAttemptEnded(back);
    EXPECT_FALSE(ReportResender::IsResending());
    for (int pass = 0; pass < 2; ++pass) {
        ReportResender::RequestResend();
        ASSERT_TRUE(FramesUntil([] { return !ReportResender::IsResending(); }));
    }
    EXPECT_FALSE(log.Contains("Failed report at"));
    EXPECT_FALSE(log.Contains("DEVELOPER WARNING"));
    EXPECT_FALSE(log.Contains("EXCEPTION"));
    EXPECT_EQ(log.Count("\n***** AttemptResendFailuredReports--of 7 resends attempted 0 remain unsent."), 2u);
    EXPECT_EQ(f.server.RequestCount(), 1u);
    for (const auto& d : damaged)
        EXPECT_EQ(Slurp(dir / d.name), d.text) << d.name;
}

// A link in the folder is never read through, sent or removed: it is skipped with one warning,
// and it and its target stay as they were.
TEST(ReportResendTest, LinksInTheFolderAreSkippedAndLeftAlone)
{
    ReportFixture f;
    f.server.Serve("POST", "/api/mobile/contact", { 200, "ok" });
    fs::create_directories(f.failures());
    const fs::path dir = f.failures();
    const fs::path target = f.t.dataFolder() / "secret.txt";
    const std::string line = StoredLine((dir / "1.Feedback").string(), "Feedback", "email$~#!@e$~#!@");
    WriteRaw(target, line);
    fs::create_symlink(target, dir / "1.Feedback");
    fs::create_symlink(dir / "missing", dir / "2.Feedback");
    for (int pass = 0; pass < 2; ++pass) {
        ReportResender::RequestResend();
        ASSERT_TRUE(FramesUntil([] { return !ReportResender::IsResending(); }));
    }
    EXPECT_EQ(f.server.RequestCount(), 0u);
    EXPECT_TRUE(fs::is_symlink(dir / "1.Feedback"));
    EXPECT_EQ(Slurp(target), line);
    EXPECT_EQ(f.t.log().Count("The failures folder holds a link, " + (dir / "1.Feedback").string() +
                              ": it is skipped, and it and its target are left alone."),
              1u);
    EXPECT_EQ(f.t.log().Count("AttemptResendFailuredReports--of 0 resends attempted 0 remain unsent."), 2u);
    EXPECT_FALSE(ReportProperties::HaveSavedReportsAtTimeStamp(1));
}

// Only a stored file of the exact name "<ticks>.<type>" counts, never a link or another name
// that merely holds the tick count.
TEST(ReportResendTest, SavedReportsAreFoundByTheirExactNames)
{
    testing::TestEngine t;
    const std::string dir = ReportProperties::GetReportFailuresDir();
    WriteRaw(dir + "/5.Error", "x");
    WriteRaw(dir + "/6.Feedback", "x");
    fs::create_symlink(dir + "/6.Feedback", dir + "/7.Feedback");
    WriteRaw(dir + "/x8.Feedback", "x");
    WriteRaw(dir + "/9.Unknown", "x");
    const struct {
        std::int64_t ticks;
        bool saved;
    } cases[] = { { 5, true }, { 6, true }, { 7, false }, { 8, false }, { 9, false }, { 10, false } };
    for (const auto& c : cases)
        EXPECT_EQ(ReportProperties::HaveSavedReportsAtTimeStamp(c.ticks), c.saved) << c.ticks;
}

TEST(ReportResendTest, ARetryRemovesOnlyTheFileItRead)
{
    ReportFixture f;
    f.server.Serve("POST", "/api/mobile/contact", { 200, "ok" });
    fs::create_directories(f.failures());
    // A file elsewhere that a stored report names as its own.
    const fs::path victim = f.t.dataFolder() / "precious.txt";
    WriteRaw(victim, "keep me");
    const std::string stored = f.failures() + "/1.Feedback";
    WriteRaw(stored, StoredLine(victim.string(), "Feedback", "email$~#!@e$~#!@"));
    ReportResender::RequestResend();
    ASSERT_TRUE(FramesUntil([] { return !ReportResender::IsResending(); }));
    EXPECT_TRUE(fs::exists(victim));
    EXPECT_FALSE(fs::exists(stored));
    EXPECT_TRUE(f.t.log().Contains("names another path: " + victim.string()));

    // Sent directly, a stored report naming a file outside the folder removes nothing.
    auto report = std::make_shared<ReportProperties>();
    report->AddProperty("email", std::string("e"));
    report->AddProperty("path", victim.string());
    report->AddProperty("reportType", std::string("Feedback"));
    report->AddProperty("originalTimestamp", std::string("t"));
    ASSERT_TRUE(f.RunToEnd(report->TransmitStoredReport()));
    EXPECT_TRUE(fs::exists(victim));
    EXPECT_TRUE(f.t.log().Contains("names a file outside the failures folder"));
}

TEST(ReportResendTest, EmptyFolderCountsNothing)
{
    ReportFixture f;
    Utils::TraceReportTransmission = true;
    ASSERT_TRUE(f.RunToEnd(ReportProperties::AttemptResendFailuredReports()));
    EXPECT_TRUE(f.t.log().Contains("\n> AttemptResendFailuredReports()"));
    EXPECT_TRUE(f.t.log().Contains("\n***** AttemptResendFailuredReports--of 0 resends attempted 0 remain unsent."));
    EXPECT_TRUE(f.t.log().Contains("\n< AttemptResendFailuredReports()"));
    EXPECT_TRUE(f.t.log().Contains("\nCreated: " + f.failures()));
}

// The start-up pass waits a random moment; a service that answers 503 with Retry-After ends
// the pass at once, and nothing goes out before the time it asked for.
TEST(ReportResendTest, StartUpResendHonoursRetryAfterAndRunsOneAtATime)
{
    ReportFixture f;
    fs::create_directories(f.failures());
    for (int i = 1; i <= 3; ++i) {
        const std::string path = f.failures() + "/" + std::to_string(i) + ".Feedback";
        WriteRaw(path, StoredLine(path, "Feedback", "email$~#!@e" + std::to_string(i) + "$~#!@"));
    }
    Reply busy(503, "down");
    busy.headers = { { "Retry-After", "4" } };
    f.server.Serve("POST", "/api/mobile/contact", busy);
    auto& object = f.t.engine().CreateObject("PersistentVariables");
    object.AddComponent<PersistentVariables>();
    auto& second = f.t.engine().CreateObject("PersistentVariables");
    second.AddComponent<PersistentVariables>();
    f.t.Frame();
    EXPECT_TRUE(ReportResender::IsResending());
    ReportResender::ResendAtStartUp(); // once per process
    ASSERT_TRUE(FramesUntil([] { return !ReportResender::IsResending(); }));
    EXPECT_EQ(f.server.RequestCount(), 1u);
    ReportResender::RequestResend(); // while the service waits: nothing goes out
    ASSERT_TRUE(FramesUntil([] { return !ReportResender::IsResending(); }));
    EXPECT_EQ(f.server.RequestCount(), 1u);
    EXPECT_EQ(f.t.log().Count("AttemptResendFailuredReports--of 3 resends attempted 3 remain unsent."), 2u);

    // Once the time is up a pass of its own sends them, one at a time.
    f.server.Serve("POST", "/api/mobile/contact", { 200, "ok" });
    ASSERT_TRUE(f.t.RunUntil([] { return ReportResender::IsResending(); }, 8.0));
    EXPECT_GE(f.t.engine().Time(), 4.0);
    ASSERT_TRUE(FramesUntil([] { return !ReportResender::IsResending(); }));
    EXPECT_TRUE(f.StoredNames().empty());
    EXPECT_EQ(f.server.RequestCount(), 4u);
    EXPECT_TRUE(f.t.log().Contains("AttemptResendFailuredReports--of 3 resends attempted 0 remain unsent."));
}

// A success no longer resends everything: stored reports go again when the network comes back
// (after a random wait), and a file that failed waits its own, growing, time.
TEST(ReportResendTest, StoredReportsGoWhenTheNetworkIsBack)
{
    ReportFixture f;
    ReportResender::s_nRecoverySpreadSeconds = 2.0;
    f.server.Serve("POST", "/api/gameplay/emotiongame/gems", { 500, "x" });
    f.server.Serve("POST", "/api/errorreport", { 200, "ok" });
    f.server.Serve("PUT", "/api/device/g/currentUser/1", { 200, "ok" });
    ASSERT_TRUE(f.RunToEnd(Reporting::SendGemAwardEventReport(1, "1", 1, {})));
    ASSERT_EQ(f.StoredNames().size(), 2u);
    ASSERT_TRUE(f.RunToEnd(Reporting::SendGlassDeviceUser("g", 1)));
    EXPECT_EQ(f.StoredNames().size(), 2u) << "a success alone starts no pass";

    // The network goes: a report finds no service; it comes back: the next success sends all.
    Shared::SetCorvaneServerRoot("http://127.0.0.1:" + std::to_string(testing::ChildProcess::FreePort()) + "/");
    ASSERT_TRUE(f.RunToEnd(Reporting::SendGlassDeviceUser("g", 1)));
    Shared::SetCorvaneServerRoot(f.server.Url("/"));
    f.server.Serve("POST", "/api/gameplay/emotiongame/gems", { 200, "ok" });
    const std::size_t before = f.server.RequestCount();
    ASSERT_TRUE(f.RunToEnd(Reporting::SendGlassDeviceUser("g", 1)));
    EXPECT_TRUE(f.StoredNames().empty());
    const auto requests = f.server.Requests();
    // The success, then the three stored files: the gem report, the device report and the one
    // error file that both failures share (the test clock gives every report the same time).
    ASSERT_EQ(requests.size(), before + 4u);
    for (const auto& request : requests)
        for (const auto& [name, value] : request.form)
            EXPECT_TRUE(name != "path" && name != "reportType" && name != "originalTimestamp" && name != "adult")
                << name;
}

// Each file backs off on its own: a 500 makes it wait at least half the base delay before its
// next try, and twice as long after the next failure; a pass before then leaves it alone.
TEST(ReportResendTest, AFailingFileWaitsLongerEachTime)
{
    ReportFixture f;
    fs::create_directories(f.failures());
    const std::string path = f.failures() + "/1.Feedback";
    WriteRaw(path, StoredLine(path, "Feedback", "email$~#!@e$~#!@"));
    f.server.Serve("POST", "/api/mobile/contact", { 500, "no" });
    const double base = ReportResendPass::BASE_DELAY_SECONDS;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        SCOPED_TRACE(attempt);
        ReportResender::RequestResend();
        ASSERT_TRUE(FramesUntil([] { return !ReportResender::IsResending(); }));
        EXPECT_EQ(f.server.RequestCount(), static_cast<std::size_t>(attempt));
        EXPECT_EQ(ReportResendPass::Attempts(path), attempt);
        const double wait = base * (1 << (attempt - 1));
        f.t.Run(wait * 0.5 - 1.0);
        ReportResender::RequestResend(); // too early: not tried
        ASSERT_TRUE(FramesUntil([] { return !ReportResender::IsResending(); }));
        EXPECT_EQ(f.server.RequestCount(), static_cast<std::size_t>(attempt));
        // The pass that the back-off scheduled tries it again within one and a half times.
        ASSERT_TRUE(f.t.RunUntil([] { return ReportResender::IsResending(); }, wait + 2.0, 0.25));
        ASSERT_TRUE(FramesUntil([] { return !ReportResender::IsResending(); }));
    }
    EXPECT_TRUE(fs::exists(path));
}

// A report the service refuses for good (a 4xx other than 401, 408 and 429) is tried once, set
// aside in a folder of its own with one warning, and never sent again; the others stay.
TEST(ReportResendTest, ReportsRefusedForGoodAreSetAsideOnce)
{
    struct Case {
        int status;
        bool setAside;
    };
    for (const Case c : { Case { 400, true }, Case { 404, true }, Case { 422, true }, Case { 401, false },
                          Case { 408, false }, Case { 429, false }, Case { 500, false } }) {
        SCOPED_TRACE(c.status);
        ReportFixture f;
        fs::create_directories(f.failures());
        for (int i = 1; i <= 20; ++i) {
            const std::string path = f.failures() + "/" + std::to_string(i) + ".Feedback";
            WriteRaw(path, StoredLine(path, "Feedback", "email$~#!@e$~#!@"));
        }
        f.server.Serve("POST", "/api/mobile/contact", { c.status, "refused" });
        for (int pass = 0; pass < 3; ++pass) {
            ReportResender::RequestResend();
            ASSERT_TRUE(FramesUntil([] { return !ReportResender::IsResending(); }));
        }
        const fs::path refused = f.t.dataFolder() / "ReportingRefused";
        if (c.setAside) {
            EXPECT_EQ(f.server.RequestCount(), 20u);
            EXPECT_TRUE(f.StoredNames().empty());
            EXPECT_TRUE(fs::exists(refused / "7.Feedback"));
            EXPECT_EQ(f.t.log().Count("The service refused the stored report " + f.failures() + "/7.Feedback"), 1u);
        } else {
            // 429 ends the pass at its first file; the others each file once a pass, at most.
            EXPECT_LE(f.server.RequestCount(), 20u);
            EXPECT_EQ(f.StoredNames().size(), 20u);
            EXPECT_FALSE(f.t.log().Contains("The service refused the stored report"));
        }
    }
}

// A service that stalls and answers after the app gave up: the report is stored and sent again
// with the Idempotency-Key of its first attempt, so the service can tell it took it already.
TEST(ReportResendTest, AReportAnsweredTooLateGoesAgainWithTheSameKey)
{
    ReportFixture f;
    ReportProperties::s_nTotalTimeoutSeconds = 1.0;
    Reply late(200, "ok");
    late.delaySeconds = 3;
    f.server.Serve("POST", "/api/mobile/contact", late);
    f.server.Serve("POST", "/api/errorreport", { 200, "ok" });
    ASSERT_TRUE(f.RunToEnd(Reporting::SendFeedbackReport("e@x.y", "s", "m", {})));
    ASSERT_EQ(f.StoredNames().size(), 2u);
    f.server.ReleaseDelayed();
    f.server.Serve("POST", "/api/mobile/contact", { 200, "ok" });
    ReportResender::RequestResend();
    ASSERT_TRUE(FramesUntil([] { return !ReportResender::IsResending(); }));
    EXPECT_TRUE(f.StoredNames().empty());
    std::vector<std::string> feedbackKeys;
    for (const auto& request : f.server.Requests()) {
        if (request.path == "/api/mobile/contact")
            feedbackKeys.push_back(request.Header("Idempotency-Key"));
        else
            EXPECT_EQ(request.Header("Idempotency-Key"), std::to_string(ReportFixture::kTicks) + ".Error");
    }
    const std::string key = std::to_string(ReportFixture::kTicks) + ".Feedback";
    EXPECT_EQ(feedbackKeys, (std::vector<std::string> { key, key }));
}

TEST(ReportResendTest, LeavingTheScreenMidAttemptLosesNoReport)
{
    ReportFixture f;
    Reply slow(500, "late failure");
    slow.delaySeconds = 0.3;
    f.server.Serve("POST", "/api/mobile/contact", slow);
    auto& screenObject = f.t.engine().CreateObject("FeedbackForm");
    auto& form = screenObject.AddComponent<platform::Component>();
    bool called = false;
    form.StartRoutine(Reporting::SendFeedbackReport("e", "s", "m", [&](bool) { called = true; }));
    ASSERT_TRUE(FramesUntil([&] { return f.server.RequestCount() > 0; }));
    f.t.engine().Destroy(screenObject);
    f.t.Frame();
    ASSERT_TRUE(FramesUntil([&] { return f.StoredNames().size() == 2; }));
    f.t.Run(0.25);
    // The files are on disk; the routine learns so once the I/O thread has flushed them.
    EXPECT_TRUE(FramesUntil([&] { return f.t.log().Contains("Created back up at " + f.Stored("Feedback")); }));
    EXPECT_FALSE(called);
}

} // namespace
} // namespace velquin
