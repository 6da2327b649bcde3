// Reports against a service that misbehaves: it never answers before the app quits or pauses,
// trickles, redirects, or answers with a body far too large. Each time the report ends up
// stored for a later resend, never lost and never sent elsewhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "foundation/Utils.h"
#include "reporting/ReportFixture.h"
#include "reporting/Reporting.h"
#include "support/ChildProcess.h"
#include "support/RawHttpStub.h"

namespace velquin {
namespace {

using testing::RawHttpStub;
using testing::Reply;
using testing::ReportFixture;
using namespace std::chrono_literals;

// The device id and user id here match the SendGlassDeviceUser("glass-7", 42) calls below; change
// them together, or the held reply no longer meets the request.
constexpr const char* kRoute = "/api/device/glass-7/currentUser/42";

// Counts newline characters, so a last line without one is not counted. Each save of a report adds
// one line to its file, which makes a count of 2 the sign of a report stored twice.
std::size_t Lines(const std::string& path)
{
    const std::string text = testing::ReadFile(path);
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST(ReportHostileServiceTest, AnAttemptInFlightAtQuitOrPauseIsStoredOnce)
{
    enum class Then { Quit,
                      PauseThenSuccess,
                      PauseThenFailure };
    for (Then then : { Then::Quit, Then::PauseThenSuccess, Then::PauseThenFailure }) {
        SCOPED_TRACE(static_cast<int>(then));
        ReportFixture f;
        Utils::TraceReportTransmission = true;
        // The status matters only once the reply is released; until then all three cases look the
        // same to the app, a request without an answer.
        Reply held(then == Then::PauseThenFailure ? 500 : 200, "late");
        held.delaySeconds = 30;
        f.server.Serve("PUT", kRoute, held);
        auto routine = Reporting::SendGlassDeviceUser("glass-7", 42);
        f.host().StartRoutine(std::move(routine));
        // Quit or pause must come after the service has the request, otherwise no attempt would be
        // in flight.
        ASSERT_TRUE(testing::FramesUntil([&] { return f.server.RequestCount() == 1; }));

        if (then == Then::Quit)
            f.t.engine().NotifyQuit();
        else
            f.t.engine().NotifyPause(true);
        // No frame runs between the notification and these checks, so the report has to be on disk
        // by the time NotifyQuit or NotifyPause returns.
        EXPECT_TRUE(f.t.log().Contains("The SetDeviceUser report from time " +
                                       ReportProperties::TimestampText(ReportFixture::kTicks) +
                                       " had no answer before the app " +
                                       (then == Then::Quit ? "quit" : "was paused") +
                                       ": it is stored for a later resend."));
        // Two files: the report itself and the error report about it.
        ASSERT_EQ(f.StoredNames().size(), 2u);
        auto stored = std::make_shared<ReportProperties>();
        stored->LoadPropertiesFromFile(f.Stored("SetDeviceUser"));
        EXPECT_EQ(stored->GetPropertyValue("deviceId"), "glass-7");
        EXPECT_EQ(stored->GetPropertyValue("path"), f.Stored("SetDeviceUser"));
        Properties error;
        error.LoadPropertiesFromFile(f.Stored("Error"));
        EXPECT_EQ(error.GetPropertyValue("reportName"), "SetDeviceUser");
        EXPECT_EQ(error.GetPropertyValue("errorType"), "ReportTransmission");
        if (then == Then::Quit)
            continue;

        // A second pause stores nothing twice; the answer decides whether the copies stay.
        f.t.engine().NotifyPause(false);
        f.t.engine().NotifyPause(true);
        f.server.ReleaseDelayed();
        ASSERT_TRUE(testing::FramesUntil([&] { return f.t.log().Contains("COMPLETED"); }));
        if (then == Then::PauseThenSuccess) {
            EXPECT_TRUE(f.StoredNames().empty());
        } else {
            EXPECT_EQ(f.StoredNames().size(), 2u);
            // One line in each file shows that neither the second pause nor the late 500 appended
            // to the copies of the first pause.
            EXPECT_EQ(Lines(f.Stored("SetDeviceUser")), 1u);
            EXPECT_EQ(Lines(f.Stored("Error")), 1u);
        }
    }
}

// The service root points at a raw stub; what it sends decides the failure.
TEST(ReportHostileServiceTest, TricklingRedirectingOrHugeAnswersStoreTheReport)
{
    // Listens on another loopback address, so following the redirect would mean leaving the
    // service's host. It outlives the loop because its request list is checked at the end.
    RawHttpStub elsewhere(RawHttpStub::Stream("HTTP/1.1 200 OK\r\nContent-Length: 2", 2, 2), "127.0.0.3");
    struct Case {
        const char* name;
        RawHttpStub::Responder responder;
        const char* error;
    };
    // The trickle sends 2 bytes every 50 ms: 100000 bytes would take 2500 seconds, so data is
    // still arriving when the time limit strikes. A 307 keeps method and body, so a client that
    // followed it would hand the report to the other host.
    const Case cases[] = {
        { "trickle", RawHttpStub::Stream("HTTP/1.1 200 OK\r\nContent-Length: 100000", 100000, 2, 50ms), "timed out" },
        { "redirect", RawHttpStub::Stream("HTTP/1.1 307 Temporary Redirect\r\nLocation: " + elsewhere.Url(kRoute) + "\r\nContent-Length: 0", 0, 1),
          "redirect refused" },
        { "400 MB", RawHttpStub::Stream("HTTP/1.1 200 OK\r\nContent-Length: 400000000", 400000000u, 65536),
          "answer larger than 4194304 bytes" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReportFixture f;
        RawHttpStub service(c.responder);
        // Has to come after the fixture, whose constructor points the root at its own server.
        Shared::SetCorvaneServerRoot(service.Url("/"));
        ReportProperties::s_nTotalTimeoutSeconds = 1.0;
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(f.RunToEnd(Reporting::SendGlassDeviceUser("glass-7", 42)));
        EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
        EXPECT_EQ(f.StoredNames().size(), 2u);
        EXPECT_TRUE(f.t.log().Contains(c.error)) << f.t.log().Lines().back();
    }
    EXPECT_TRUE(elsewhere.Requests().empty());
}

} // namespace
} // namespace velquin
