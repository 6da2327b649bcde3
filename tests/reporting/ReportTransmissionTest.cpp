/*
 * Sends reports through the real builders to a loopback HTTP server, then checks what arrived,
 * what was left in the failures folder and what the log says. A test builds its ReportFixture,
 * sets the answers for the routes it uses, and passes the request to RunToEnd, which has to return
 * true before the results are read. A first attempt that fails leaves a backup and, unless
 * suppressed, an error report; a retry starts from such a file and removes it on success. The
 * token, trace flag, session id and stall limit are static settings shared with the reporting
 * code, so they are set after the fixture exists.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "account/PersistentVariables.h"
#include "foundation/SignedInAdult.h"
#include "foundation/Utils.h"
#include "reporting/ReportFixture.h"
#include "reporting/Reporting.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;
using testing::LoopbackHttpServer;
using testing::RecordedRequest;
using testing::Reply;
using testing::ReportFixture;

// Builds an answer that the server holds back: a short delay stands for a slow server, and one
// longer than the stall limit for a dead one.
Reply Delayed(int status, std::string body, double seconds)
{
    Reply reply(status, std::move(body));
    reply.delaySeconds = seconds;
    return reply;
}

using Fields = std::vector<std::pair<std::string, std::string>>;

// Reads in binary mode so that a stored report can be compared byte for byte. A file that cannot
// be opened gives an empty string, not an error.
std::string Slurp(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

/// A stored report as a test writes it: its fields plus the three reserved entries.
void WriteStored(const std::string& path, const std::string& type, Fields fields)
{
    Properties set;
    for (const auto& [key, value] : fields)
        set.AddProperty(key, value);
    // The reserved entries follow the fields in the same order as in a backup made by a failed
    // send. Such a backup also ends with an adult entry, which is not written here.
    set.AddProperty("path", path);
    set.AddProperty("reportType", type);
    set.AddProperty("originalTimestamp", std::string("01/02/2024 03:04:05"));
    // A fatal assertion needs a function returning void and leaves just this helper; the test that
    // called it runs on.
    ASSERT_TRUE(set.SavePropertiesToFile(path));
}

// Returns a shared pointer that callers may use as a temporary: in
// LoadStored(x)->TransmitStoredReport() passed to RunToEnd, the report lives until the whole
// expression ends, which is after the transmission has finished.
std::shared_ptr<ReportProperties> LoadStored(const std::string& path)
{
    auto report = std::make_shared<ReportProperties>();
    report->LoadPropertiesFromFile(path);
    return report;
}

// Sends one report through each of five builders and compares method, path, form fields and their
// order with a table. The sends run one after another, so the table has to list them in the same
// order.
TEST(ReportTransmissionTest, BuildersSendTheirFieldsInOrder)
{
    ReportFixture f;
    f.server.Serve("POST", "/api/gameplay/emotiongame/prompts", { 200, "ok" });
    f.server.Serve("POST", "/api/gameplay/emotiongame/gems", { 200, "ok" });
    f.server.Serve("POST", "/api/mobile/contact", { 200, "ok" });
    // The server decodes the path; the address sent (traced) keeps the "/" encoded.
    f.server.Serve("PUT", "/api/app_session/A1/B/userId/42", { 200, "ok" });
    Utils::TraceReportTransmission = true;
    f.server.Serve("PUT", "/api/device/glass-7/currentUser/42", { 200, "ok" });
    // The space makes the token prove the form encoding: it has to come back from the server as
    // "tok en". The same text is searched for in the log at the end.
    PersistentVariables::token = "tok en";
    // Reports made under the fixture are stamped with kTicks, so the expected timestamp can be
    // worked out beforehand and compared exactly.
    const std::string ts = ReportProperties::TimestampText(ReportFixture::kTicks);

    // Before the glass sent a session id the game's reports carry the placeholder.
    PromptEventFields prompt { 17, std::string("CORRECT"), 1, std::string("en") };
    std::vector<bool> calls;
    // The difficulty goes in as the number 1 and has to arrive as the word SKILLED; the identifier
    // 17 and round 3 arrive as decimal text.
    ASSERT_TRUE(f.RunToEnd(Reporting::SendPromptEventReport(prompt, "Well done!", 3, [&](bool ok) { calls.push_back(ok); })));
    // The callback is optional: with {} the report is sent just the same.
    ASSERT_TRUE(f.RunToEnd(Reporting::SendGemAwardEventReport(10, "2", 4, {})));
    ASSERT_TRUE(f.RunToEnd(Reporting::SendFeedbackReport("a@b.c", "0042", "638700000000000000", {})));
    ASSERT_TRUE(f.RunToEnd(Reporting::SendSessionUser("A1/B", 42)));
    ASSERT_TRUE(f.RunToEnd(Reporting::SendGlassDeviceUser("glass-7", 42)));
    // Comparing the whole vector checks that the callback ran once as well as that it got true; a
    // second call would make the vector longer.
    EXPECT_EQ(calls, std::vector<bool> { true });

    const auto requests = f.server.Requests();
    // Has to be fatal, because the loop below uses the request's index to read the five-entry
    // table.
    ASSERT_EQ(requests.size(), 5u);
    struct Expect {
        const char* method;
        const char* path;
        Fields form;
    };
    // In these rows auth_token comes last, after the builder's own fields. The session id "A1/B"
    // goes into the form as it is; its slash is encoded just in the address.
    const Expect expected[] = {
        { "POST", "/api/gameplay/emotiongame/prompts", { { "timestamp", ts }, { "sessionId", "unknown_sessionId" }, { "promptIdentifier", "17" }, { "promptLang", "en" }, { "promptText", "Well done!" }, { "promptClass", "CORRECT" }, { "promptDifficulty", "SKILLED" }, { "round", "3" }, { "auth_token", "tok en" } } },
        { "POST", "/api/gameplay/emotiongame/gems", { { "timestamp", ts }, { "sessionId", "unknown_sessionId" }, { "gemAmount", "10" }, { "gemType", "2" }, { "round", "4" }, { "auth_token", "tok en" } } },
        // "0042" is sent as an integer; a tick count is beyond 32 bits and goes unchanged.
        { "POST", "/api/mobile/contact", { { "email", "a@b.c" }, { "subject", "42" }, { "message", "638700000000000000" }, { "auth_token", "tok en" } } },
        { "PUT", "/api/app_session/A1/B/userId/42", { { "sessionId", "A1/B" }, { "userId", "42" }, { "auth_token", "tok en" } } },
        { "PUT", "/api/device/glass-7/currentUser/42", { { "deviceId", "glass-7" }, { "userId", "42" }, { "auth_token", "tok en" } } },
    };
    for (std::size_t i = 0; i < requests.size(); ++i) {
        SCOPED_TRACE(expected[i].path);
        EXPECT_EQ(requests[i].method, expected[i].method);
        EXPECT_EQ(requests[i].path, expected[i].path);
        // Form fields are compared as a list of pairs, so a changed order or a repeated field
        // fails as well as a wrong value.
        EXPECT_EQ(requests[i].form, expected[i].form);
        EXPECT_EQ(requests[i].Header("Content-Type"), "application/x-www-form-urlencoded");
    }
    // The query placeholder stays as written; the token is never in the address.
    EXPECT_EQ(requests[3].query, "auth_token={auth_token}");
    EXPECT_EQ(requests[4].query, "auth_token={auth_token}");
    EXPECT_TRUE(f.t.log().Contains("REPORT TO: " + f.server.Url("/api/app_session/A1%2FB/userId/42?auth_token={auth_token}")));
    // A report delivered at the first attempt leaves nothing behind in the failures folder.
    EXPECT_TRUE(f.StoredNames().empty());
    EXPECT_TRUE(f.t.log().Contains("\nTransmitted PromptEvent at " + ts + " successfully"));
    // Tracing was on for these sends, so the check covers the detailed trace lines too.
    EXPECT_FALSE(f.t.log().Contains("tok en"));
}

TEST(ReportTransmissionTest, TracesShowThePlaceholderNeverTheToken)
{
    ReportFixture f;
    Utils::TraceReportTransmission = true;
    PersistentVariables::token = "secret-token";
    f.server.Serve("PUT", "/api/device/g/currentUser/5", { 200, "ok" });
    ASSERT_TRUE(f.RunToEnd(Reporting::SendGlassDeviceUser("g", 5)));
    // The searched text runs from the address straight into the field list, one "key = value" per
    // line, so it fixes the layout and the order of the fields too.
    EXPECT_TRUE(f.t.log().Contains("\nSENDING SetDeviceUser REPORT TO: " + f.server.Url("/") +
                                   "api/device/g/currentUser/5?auth_token={auth_token} CONTENTS:\ndeviceId = g\nuserId = 5\n"));
    EXPECT_TRUE(f.t.log().Contains("\nTRANSMITTING SetDeviceUser report transmit (store on failure) --  Succeeded: "));
    EXPECT_TRUE(f.t.log().Contains("\n*********** TransmitReport() COMPLETED ***************"));
    EXPECT_FALSE(f.t.log().Contains("secret-token"));
}

// Without a token the auth_token field is left out altogether, not sent with an empty value.
TEST(ReportTransmissionTest, NoTokenNoAuthField)
{
    ReportFixture f;
    f.server.Serve("POST", "/api/gameplay/emotiongame/gems", { 200, "ok" });
    ASSERT_TRUE(f.RunToEnd(Reporting::SendGemAwardEventReport(1, "0", 1, {})));
    const auto requests = f.server.Requests();
    // Fatal, so that requests[0] below is read only when the request exists.
    ASSERT_EQ(requests.size(), 1u);
    for (const auto& [name, value] : requests[0].form)
        EXPECT_NE(name, "auth_token");
}

// A refused report is recognised by the returned request: Valid() is false at once, before a frame
// has run.
TEST(ReportTransmissionTest, BuildersRefuseWhatCannotBeSent)
{
    ReportFixture f;
    // The gem and prompt builders accept this placeholder as a form field, but here the session id
    // is part of the address and says whose session is changed, so the builder turns it down.
    EXPECT_FALSE(Reporting::SendSessionUser("unknown_sessionId", 3).Valid());
    EXPECT_TRUE(f.t.log().Contains("\nDEVELOPER WARNING: Reporting.SendSessionUser() called with unset sessionId. Request rejected."));
    EXPECT_FALSE(Reporting::SendGlassDeviceUser("", 3).Valid());
    EXPECT_TRUE(f.t.log().Contains("\nDEVELOPER WARNING: Reporting.SendGlassDeviceUser() called with empty glassDeviceId. Request rejected."));
    // The language is optional in the struct but required for sending, so nullopt is refused.
    PromptEventFields noLanguage { 1, std::string("CORRECT"), 0, std::nullopt };
    EXPECT_FALSE(Reporting::SendPromptEventReport(noLanguage, "x", 1, {}).Valid());
    // Difficulty is sent as a word, as 1 is sent as SKILLED; 7 is refused instead of being sent as
    // a number.
    PromptEventFields badDifficulty { 1, std::string("CORRECT"), 7, std::string("en") };
    EXPECT_FALSE(Reporting::SendPromptEventReport(badDifficulty, "x", 1, {}).Valid());
    // Lets frames run for a while, so that a request started in spite of the refusal would have
    // time to reach the server before the count is read.
    f.t.Run(0.25);
    EXPECT_EQ(f.server.RequestCount(), 0u);
}

// Follows one failed first attempt to its end: the server answers 500, the report is backed up, an
// error report about the failure is stored beside it, and the caller is told true.
TEST(ReportTransmissionTest, FailedFirstAttemptStoresReportAndErrorReport)
{
    ReportFixture f;
    PersistentVariables::token = "tok";
    // The user and session ids are set before sending because the error report below has to
    // contain them.
    Utils::CurrentUserId = 9;
    Utils::SetSessionId("S1");
    f.server.Serve("POST", "/api/gameplay/emotiongame/gems", { 500, "boom" });
    std::vector<bool> calls;
    ASSERT_TRUE(f.RunToEnd(Reporting::SendGemAwardEventReport(10, "2", 4, [&](bool ok) { calls.push_back(ok); })));
    // True means that the report is delivered or kept for a later resend, so a 500 answer still
    // gives true once the backup is written.
    EXPECT_EQ(calls, std::vector<bool> { true });
    const std::string ticks = std::to_string(ReportFixture::kTicks);
    // A stored name is the tick count, a dot and the report type. The two files share the tick
    // count and differ in the type alone.
    EXPECT_EQ(f.StoredNames(), (std::vector<std::string> { ticks + ".Error", ticks + ".GemAwardEvent" }));

    const std::string ts = ReportProperties::TimestampText(ReportFixture::kTicks);
    const std::string backup = f.Stored("GemAwardEvent");
    // Fixes the file format: each key and each value is followed by the separator $~#!@, and a
    // newline ends the file. The builder's fields come first, then the entries that a resend
    // needs, then the adult the report belongs to.
    EXPECT_EQ(Slurp(backup), "timestamp$~#!@" + ts + "$~#!@sessionId$~#!@S1$~#!@gemAmount$~#!@10$~#!@gemType$~#!@2$~#!@"
                                                     "round$~#!@4$~#!@path$~#!@" +
                                 backup + "$~#!@reportType$~#!@GemAwardEvent$~#!@"
                                          "originalTimestamp$~#!@" +
                                 ts + "$~#!@adult$~#!@" + SignedInAdult::Key() + "$~#!@\n");
    const auto error = LoadStored(f.Stored("Error"));
    // The keys come back in the order in which they were stored, so this list also fixes the
    // layout of an error report.
    EXPECT_EQ(error->GetPropertyKeys(),
              (std::vector<std::string> { "originalTimestamp", "reportName", "timestamp", "errorMessage", "wwwText",
                                          "reportType", "path", "errorType", "userId", "sessionId", "deviceId", "gameId",
                                          "adult" }));
    EXPECT_EQ(error->GetPropertyValue("reportName"), "GemAwardEvent");
    // The body of the failed answer is kept as wwwText, here the "boom" served above.
    EXPECT_EQ(error->GetPropertyValue("wwwText"), "boom");
    EXPECT_EQ(error->GetPropertyValue("errorType"), "ReportTransmission");
    EXPECT_EQ(error->GetPropertyValue("userId"), "9");
    EXPECT_EQ(error->GetPropertyValue("sessionId"), "S1");
    EXPECT_EQ(error->GetPropertyValue("gameId"), "kelvo");
    EXPECT_EQ(error->GetPropertyValue("path"), f.Stored("Error"));
    // The token is sent with a report but must not reach the disk. The error file is searched for
    // the bare value, which would also turn up inside a copied message.
    EXPECT_FALSE(Slurp(backup).find("auth_token") != std::string::npos);
    EXPECT_FALSE(Slurp(f.Stored("Error")).find("tok") != std::string::npos);

    const std::string& log = f.t.log().Joined();
    // The message text is taken from the stored error report instead of being spelled out, so log
    // and file have to agree. The byte count is the length of the body: "boom" gives 4.
    EXPECT_NE(log.find("\n***** HANDLE ERROR: " + error->GetPropertyValue("errorMessage") + ", text: boom, byte count: 4 "
                                                                                            "for a GemAwardEvent report from time " +
                       ts),
              std::string::npos)
        << log;
    EXPECT_TRUE(f.t.log().Contains("\nCreated: " + f.Stored("Error")));
    EXPECT_TRUE(f.t.log().Contains("\nCreated back up at " + backup));
    // The lookup goes by the exact tick count: kTicks finds the stored files, one tick more finds
    // none.
    EXPECT_TRUE(ReportProperties::HaveSavedReportsAtTimeStamp(ReportFixture::kTicks));
    EXPECT_FALSE(ReportProperties::HaveSavedReportsAtTimeStamp(ReportFixture::kTicks + 1));
}

// The error report shares the tick count, but only the report's own backup makes it safe.
TEST(ReportTransmissionTest, ABackupThatCannotBeWrittenCallsBackFalse)
{
    ReportFixture f;
    f.server.Serve("POST", "/api/gameplay/emotiongame/gems", { 500, "boom" });
    // A directory with the backup's exact name makes that one write fail, while the folder around
    // it exists and still takes the error report.
    fs::create_directories(f.Stored("GemAwardEvent")); // the backup's path is taken
    std::vector<bool> calls;
    ASSERT_TRUE(f.RunToEnd(Reporting::SendGemAwardEventReport(10, "2", 4, [&](bool ok) { calls.push_back(ok); })));
    // False is kept for this case: the report was neither delivered nor stored, so the caller
    // cannot count on a resend.
    EXPECT_EQ(calls, std::vector<bool> { false });
    EXPECT_TRUE(fs::is_regular_file(f.Stored("Error")));
    const std::string ts = ReportProperties::TimestampText(ReportFixture::kTicks);
    EXPECT_TRUE(f.t.log().Contains("\nEXCEPTION: In Properties.SaveProperties(" + f.Stored("GemAwardEvent") + ")"));
    EXPECT_TRUE(f.t.log().Contains("\nFailed to back up a GemAwardEvent report that failed transmssion at " + ts +
                                   ".  See exception above in log."));
    EXPECT_TRUE(f.t.log().Contains("\nUnexpectedly, the GemAwardEvent report from time " + ts +
                                   " was neither sent nor saved for later resend."))
        << f.t.log().Joined();
}

// Retries two stored reports, one answered with 200 and one with 503. Success deletes the file;
// failure has to leave it as it was for the next round.
TEST(ReportTransmissionTest, RetrySuccessRemovesAndFailureKeepsItsFile)
{
    ReportFixture f;
    const std::string good = f.failures() + "/1.Feedback";
    const std::string bad = f.failures() + "/2.GemAwardEvent";
    fs::create_directories(f.failures());
    WriteStored(good, "Feedback", { { "email", "e" }, { "subject", "s" }, { "message", "m" } });
    // The leading zeros show that the conversion to an integer happens at sending: the server gets
    // 42 while the file keeps 0042.
    WriteStored(bad, "GemAwardEvent", { { "gemAmount", "0042" } });
    // Taken before the retry, so that a rewrite with changed contents would be noticed, not just a
    // missing file.
    const std::string badBefore = Slurp(bad);
    f.server.Serve("POST", "/api/mobile/contact", { 200, "ok" });
    f.server.Serve("POST", "/api/gameplay/emotiongame/gems", { 503, "busy" });
    Utils::TraceReportTransmission = true;

    // The first retry is finished before the second starts, which is why requests[0] below is the
    // feedback and requests[1] the gem award.
    ASSERT_TRUE(f.RunToEnd(LoadStored(good)->TransmitStoredReport()));
    ASSERT_TRUE(f.RunToEnd(LoadStored(bad)->TransmitStoredReport()));
    EXPECT_FALSE(fs::exists(good));
    EXPECT_EQ(Slurp(bad), badBefore);
    // The failed retry adds no error report. If it did, each further round of resending could
    // leave one more file.
    EXPECT_EQ(f.StoredNames(), std::vector<std::string> { "2.GemAwardEvent" });
    EXPECT_TRUE(f.t.log().Contains("\n<TransmitReport() -- The Feedback report retry attempt succeeded. File removed."));
    EXPECT_TRUE(f.t.log().Contains("\n<TransmitReport() -- The GemAwardEvent report retry attempt failed with WWW Error: "));
    EXPECT_TRUE(f.t.log().Contains("\nTransmitStoredReport"));
    // This text belongs to the handling of a failed first attempt; a failed retry has its own log
    // line, checked above.
    EXPECT_FALSE(f.t.log().Contains("HANDLE ERROR"));
    const auto requests = f.server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // The reserved entries path, reportType and originalTimestamp stay in the file; the server
    // gets the report's own fields.
    EXPECT_EQ(requests[0].form, (Fields { { "email", "e" }, { "subject", "s" }, { "message", "m" } }));
    EXPECT_EQ(requests[1].form, (Fields { { "gemAmount", "42" } }));
}

TEST(ReportTransmissionTest, ReportsWithoutReservedEntriesAreRefused)
{
    ReportFixture f;
    struct Case {
        Fields fields;
        bool firstAttempt;
        const char* warning;
    };
    // Each row leaves out or spoils one thing. The path is needed for a retry, where firstAttempt
    // is false, because it names the file to remove; in the last row the entries are there but the
    // type has no route.
    const Case cases[] = {
        { { { "originalTimestamp", "t" } }, true, "This call to Properties.TransmitReport(...) does not have a valid REPORT_TYPE property in this." },
        { { { "reportType", "Feedback" }, { "originalTimestamp", "t" } }, false, "This call to Properties.TransmitReport(..., true) does not have a valid PATH property in this." },
        { { { "reportType", "Feedback" } }, true, "This call to Properties.TransmitReport(...) does not have a valid ORIGINAL_TIME_STAMP property in this." },
        { { { "reportType", "Unassigned" }, { "originalTimestamp", "t" } }, true, "ReportUtils.APIRequestPropertiesForType() was passed an unknown ReportType = Unassigned" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.warning);
        auto report = std::make_shared<ReportProperties>();
        for (const auto& [key, value] : c.fields)
            report->AddProperty(key, value);
        int calls = 0;
        // One fixture serves the whole table, so the log is emptied to keep a warning of an
        // earlier row from satisfying this one.
        f.t.log().Clear();
        // A refused transmission still runs to its end, so RunToEnd is true here and the refusal
        // shows in the warning and in the silent callback.
        ASSERT_TRUE(f.RunToEnd(report->TransmitReport(
            ReportFixture::kTicks, [&](bool) { ++calls; }, c.firstAttempt)));
        // Refusal does not call back with false; it does not call back at all.
        EXPECT_EQ(calls, 0);
        EXPECT_TRUE(f.t.log().Contains(std::string("\nDEVELOPER WARNING: ") + c.warning)) << f.t.log().Joined();
        EXPECT_FALSE(f.t.log().Contains("COMPLETED"));
    }
    EXPECT_EQ(f.server.RequestCount(), 0u);
    EXPECT_TRUE(f.StoredNames().empty());
}

// With the flag set, a failed send stores its backup but no error report, and an error report
// already in the folder is passed over at resend without being deleted.
TEST(ReportTransmissionTest, SuppressedErrorReports)
{
    ReportFixture f;
    ReportProperties::SUPPRESS_ERROR_REPORTS = true;
    Utils::TraceReportTransmission = true;
    f.server.Serve("POST", "/api/mobile/contact", { 500, "no" });
    bool called = false;
    ASSERT_TRUE(f.RunToEnd(Reporting::SendFeedbackReport("e", "s", "m", [&](bool ok) { called = ok; })));
    EXPECT_TRUE(called);
    // The backup stands alone here; without the flag there would be a second file ending in
    // ".Error".
    EXPECT_EQ(f.StoredNames(), std::vector<std::string> { std::to_string(ReportFixture::kTicks) + ".Feedback" });
    EXPECT_TRUE(f.t.log().Contains("for a Feedback report from time " +
                                   ReportProperties::TimestampText(ReportFixture::kTicks) + ". Skipping error report."));

    // A stored error report is skipped at resend and stays.
    const std::string error = f.failures() + "/5.Error";
    WriteStored(error, "Error", { { "errorMessage", "x" } });
    // The contact route now answers 200, so the resend can deliver the feedback stored above. The
    // error route is served as well, so an error report sent by mistake would be answered and its
    // file removed.
    f.server.Serve("POST", "/api/mobile/contact", { 200, "ok" });
    f.server.Serve("POST", "/api/errorreport", { 200, "ok" });
    ReportResender::RequestResend();
    // The resend proceeds over several frames, so the engine has to be run until it says that it
    // has finished.
    ASSERT_TRUE(testing::FramesUntil([] { return !ReportResender::IsResending(); }));
    // The feedback was delivered and its file removed; the skipped error report is still there.
    EXPECT_EQ(f.StoredNames(), std::vector<std::string> { "5.Error" });
    EXPECT_TRUE(f.t.log().Contains("\n<TransmitReport() -- The Error report was skipped. SUPPRESS_ERROR_REPORT_TRANSMISSION "
                                   "is true awaiting the server implementation of .../api/errorreport"));
    for (const auto& request : f.server.Requests())
        EXPECT_NE(request.path, "/api/errorreport");
}

// Takes three failures through the same path: a refused connection, a connection reset after it
// was accepted, and a 500 answer with a body. The outcome has to be the same for each: two stored
// files and a callback with true.
TEST(ReportTransmissionTest, HttpFailuresStoreTheReport)
{
    // A port with nothing listening: connection refused.
    int refusedPort = 0;
    {
        // The port is left at zero, so the system picks a free one at bind, and getsockname reads
        // it back. The socket is closed without having listened, so a connection to that port is
        // refused.
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        socklen_t len = sizeof addr;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
        refusedPort = ntohs(addr.sin_port);
        ::close(fd);
    }
    // A server that resets every connection at once (bounded: a few connections).
    const int resetFd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in resetAddr {};
    resetAddr.sin_family = AF_INET;
    resetAddr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(resetFd, reinterpret_cast<sockaddr*>(&resetAddr), sizeof resetAddr), 0);
    // Listening starts before the thread does, so a client that connects early waits in the queue
    // until accept takes it.
    ASSERT_EQ(::listen(resetFd, 4), 0);
    socklen_t resetLen = sizeof resetAddr;
    ::getsockname(resetFd, reinterpret_cast<sockaddr*>(&resetAddr), &resetLen);
    std::thread resetter([resetFd] {
        for (int i = 0; i < 1; ++i) {
            // Waits for a connection for up to 5000 ms before calling accept, which would
            // otherwise block and keep the join below from returning.
            pollfd ready { resetFd, POLLIN, 0 };
            if (::poll(&ready, 1, 5000) != 1) // bounded: never hangs the test
                return;
            const int client = ::accept(resetFd, nullptr, nullptr);
            if (client < 0)
                return;
            // Lingering switched on with a time of zero makes close send a reset instead of the
            // normal end of the connection.
            linger hard { 1, 0 };
            ::setsockopt(client, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
            ::close(client);
        }
    });

    struct Case {
        const char* name;
        std::string root;
    };
    // An empty root keeps the fixture's own server, which gives the 500; the other rows point the
    // client at the ports prepared above.
    const Case cases[] = {
        { "refused", "http://127.0.0.1:" + std::to_string(refusedPort) + "/" },
        { "reset", "http://127.0.0.1:" + std::to_string(ntohs(resetAddr.sin_port)) + "/" },
        { "500", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each row keeps the stored files and the log apart. The server root is
        // overridden after it is built, since the fixture has its own server.
        ReportFixture f;
        f.server.Serve("POST", "/api/gameplay/emotiongame/gems", { 500, "<html>server error</html>" });
        if (!c.root.empty())
            Shared::SetCorvaneServerRoot(c.root);
        bool result = false;
        ASSERT_TRUE(f.RunToEnd(Reporting::SendGemAwardEventReport(1, "1", 1, [&](bool ok) { result = ok; })));
        EXPECT_TRUE(result);
        // The backup and the error report about it.
        EXPECT_EQ(f.StoredNames().size(), 2u);
        EXPECT_TRUE(f.t.log().Contains("HANDLE ERROR: "));
    }
    // The thread uses resetFd, so it has to end before the descriptor is closed.
    resetter.join();
    ::close(resetFd);
}

TEST(ReportTransmissionTest, SlowAnswerKeepsFramesRunningAndStalledOneIsStored)
{
    ReportFixture f;
    // Late but well inside the limits, so this has to count as a normal delivery.
    f.server.Serve("POST", "/api/gameplay/emotiongame/gems", Delayed(200, "late", 0.4));
    const auto before = f.t.engine().FrameCount();
    bool result = false;
    ASSERT_TRUE(f.RunToEnd(Reporting::SendGemAwardEventReport(1, "1", 1, [&](bool ok) { result = ok; })));
    EXPECT_TRUE(result);
    EXPECT_GT(f.t.engine().FrameCount() - before, 50u); // frames went on while it waited
    EXPECT_TRUE(f.StoredNames().empty());

    // No byte moves: after the stall limit it fails as a network error and is stored. (The
    // client averages speed over a few seconds, so a 1 s limit takes about 7 s here.)
    ReportProperties::s_nStallTimeoutSeconds = 1;

    // The delay of 20 s is far longer than the 8 s allowed to RunToEnd below, so the request can
    // finish in time only by giving up on the stalled answer.
    f.server.Serve("POST", "/api/mobile/contact", Delayed(200, "never", 20));
    result = false;
    ASSERT_TRUE(f.RunToEnd(Reporting::SendFeedbackReport("e", "s", "m", [&](bool ok) { result = ok; }), std::chrono::seconds(8)));
    EXPECT_TRUE(result);
    EXPECT_EQ(f.StoredNames().size(), 2u);
    // The client has given up by now; releasing the held answer saves waiting out the rest of its
    // delay.
    f.server.ReleaseDelayed();
}

// Takes the place of the HTTP layer to show which limits and headers a report asks for. The four
// verbs ignore address and body, note the options and return a request that has already finished
// with status 200, so no network is involved.
class RecordingHttp : public platform::Http {
public:
    platform::HttpRequest Get(const std::string&, const platform::HttpOptions& o) override { return Record(o); }
    platform::HttpRequest PostForm(const std::string&, const platform::HttpFields&, const platform::HttpOptions& o) override
    {
        return Record(o);
    }
    platform::HttpRequest Put(const std::string&, const std::string&, const std::string&, const platform::HttpOptions& o) override
    {
        return Record(o);
    }
    platform::HttpRequest Delete(const std::string&, const platform::HttpOptions& o) override { return Record(o); }
    std::vector<platform::HttpOptions> options;

private:
    platform::HttpRequest Record(const platform::HttpOptions& o)
    {
        // Keeps a copy, since the caller's options are passed by reference and are read after the
        // request is over.
        options.push_back(o);
        platform::HttpOutcome ok;
        ok.status = 200;
        return platform::FinishedRequest(ok);
    }
};

TEST(ReportTransmissionTest, StallTotalAndSizeLimitsAreSet)
{
    ReportFixture f;
    auto http = std::make_shared<RecordingHttp>();
    platform::Http::SetCurrent(http);
    ASSERT_TRUE(f.RunToEnd(Reporting::SendSessionUser("s", 1)));
    // The recorder is taken out as soon as the request has finished; the local pointer keeps its
    // notes readable for the checks below.
    platform::Http::SetCurrent(nullptr);
    ASSERT_EQ(http->options.size(), 1u);
    EXPECT_EQ(http->options[0].stallTimeoutSeconds, 60.0);
    EXPECT_EQ(http->options[0].connectTimeoutSeconds, 60.0);
    EXPECT_EQ(http->options[0].timeoutSeconds, 120.0);
    // 4 * 1024 * 1024 is 4194304 bytes, the largest answer a report accepts.
    EXPECT_EQ(http->options[0].maxResponseBytes, 4u * 1024u * 1024u);
    // The one extra header names the report as its stored file would, the same on every attempt.
    EXPECT_EQ(http->options[0].headers,
              (platform::HttpFields { { "Idempotency-Key", std::to_string(ReportFixture::kTicks) + ".SetSessionUser" } }));
}

} // namespace
} // namespace velquin
