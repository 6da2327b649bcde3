// The resend pass on the virtual clock with a held HTTP client: several stored reports a frame,
// one request out at a time, in folder order on each route, at most the pace; a failure in the
// middle of a batch keeps its report and what follows it on its route.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "foundation/Shared.h"
#include "reporting/BackgroundWriter.h"
#include "reporting/ReportProperties.h"
#include "reporting/ReportResendPass.h"
#include "reporting/ReportResender.h"
#include "support/HeldHttp.h"
#include "support/TestEngine.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;
using testing::HeldHttp;

constexpr double kFrame = 1.0 / 60.0;

/// A fresh app whose service answers through a held client.
struct HeldService {
    testing::TestEngine t;
    std::shared_ptr<HeldHttp> http { HeldHttp::Install() };

    HeldService() { Shared::SetCorvaneServerRoot("http://service.test/"); }
    ~HeldService() { platform::Http::SetCurrent(nullptr); }

    std::string Dir() const { return ReportProperties::GetReportFailuresDir(); }
    /// A stored report named "<ticks>.<type>".
    void Store(long long ticks, const std::string& type) const
    {
        const std::string path = Dir() + "/" + std::to_string(ticks) + "." + type;
        std::ofstream(path, std::ios::binary) << "gemAmount$~#!@1$~#!@path$~#!@" << path << "$~#!@reportType$~#!@" << type
                                              << "$~#!@originalTimestamp$~#!@t$~#!@\n";
    }
    std::vector<std::string> Kept() const
    {
        std::vector<std::string> names;
        for (const auto& file : ReportProperties::ListStoredReports())
            names.push_back(file.filename().string());
        return names;
    }
    /// The Idempotency-Keys sent, in order: each names its stored file.
    std::vector<std::string> Sent() const
    {
        std::vector<std::string> keys;
        for (const auto& request : http->requests)
            keys.push_back(request.Header("Idempotency-Key"));
        return keys;
    }
    /// Frames at 60 a second until the pass ends; after each the answers arrive, as they
    /// would while the host sleeps, and the disk's removals end. The number of frames.
    int Pass(const HeldHttp::Answers& answers, int most = 2000)
    {
        int frames = 0;
        while (ReportResender::IsResending() && frames < most) {
            t.Frame(kFrame);
            ++frames;
            http->AnswerAll(answers);
            BackgroundWriter::Drain();
        }
        return frames;
    }
};

int Ok(const HeldHttp::Request&) { return 200; }

// 600 stored reports on two routes: the first answer is late, and nothing else goes while it is
// out; then several a frame, never two at once, each route in folder order, never more than the
// pace allows in any second of engine time, each file removed once it was taken.
TEST(ReportResendPaceTest, SeveralReportsAFrameOneAtATimeInOrderAndPaced)
{
    HeldService s;
    constexpr int kReports = 600;
    for (int i = 0; i < kReports; ++i)
        s.Store(1000 + i, i % 3 == 0 ? "GemAwardEvent" : "Feedback");
    ReportResender::RequestResend();
    const auto held = [](const HeldHttp::Request&) { return -1; };
    EXPECT_EQ(s.Pass(held, 30), 30);
    EXPECT_EQ(s.http->requests.size(), 1u);

    const int frames = s.Pass(Ok);
    EXPECT_FALSE(ReportResender::IsResending());
    EXPECT_TRUE(s.Kept().empty());
    ASSERT_EQ(s.http->requests.size(), static_cast<std::size_t>(kReports));
    EXPECT_EQ(s.http->mostOut, 1u);
    // In folder order, so in order on each route.
    for (int i = 0; i < kReports; ++i)
        EXPECT_EQ(s.Sent()[i], std::to_string(1000 + i) + (i % 3 == 0 ? ".GemAwardEvent" : ".Feedback")) << i;
    // Several a frame: at the pace's 500 a second, not one a frame.
    EXPECT_LE(frames, static_cast<int>(kReports / (ReportResendPass::REPORTS_PER_SECOND * kFrame)) + 3);
    std::map<double, int> perFrame;
    const auto& requests = s.http->requests;
    for (std::size_t i = 0; i < requests.size(); ++i) {
        ++perFrame[requests[i].sentAt];
        std::size_t inOneSecond = 0;
        for (std::size_t j = i; j < requests.size() && requests[j].sentAt < requests[i].sentAt + 1.0; ++j)
            ++inOneSecond;
        ASSERT_LE(inOneSecond, ReportResendPass::REPORTS_PER_SECOND + ReportResendPass::REPORTS_AT_ONCE) << i;
    }
    for (const auto& [time, count] : perFrame)
        EXPECT_LE(count, ReportResendPass::REPORTS_AT_ONCE) << time;
    EXPECT_TRUE(s.t.log().Contains("AttemptResendFailuredReports--of 600 resends attempted 0 remain unsent."));
}

// Twelve stored reports, feedback and gem awards in turn; the third feedback report fails in the
// middle of the first frame's batch. What goes, and what stays for the next pass, by answer.
TEST(ReportResendPaceTest, AFailureInTheMiddleOfABatchKeepsWhatFollowsOnItsRoute)
{
    const std::vector<std::string> laterFeedback = { "1005.Feedback", "1007.Feedback", "1009.Feedback", "1011.Feedback" };
    struct Case {
        const char* what;
        int status;
        std::vector<std::string> sent;
        std::vector<std::string> kept;
    };
    const Case cases[] = {
        // Kept with what follows it on its route; the other route goes on.
        { "500", 500, { "1001.Feedback", "1002.GemAwardEvent", "1003.Feedback", "1004.GemAwardEvent", "1005.Feedback", "1006.GemAwardEvent", "1008.GemAwardEvent", "1010.GemAwardEvent", "1012.GemAwardEvent" }, laterFeedback },
        // Refused for good: set aside, and its route goes on.
        { "400", 400, { "1001.Feedback", "1002.GemAwardEvent", "1003.Feedback", "1004.GemAwardEvent", "1005.Feedback", "1006.GemAwardEvent", "1007.Feedback", "1008.GemAwardEvent", "1009.Feedback", "1010.GemAwardEvent", "1011.Feedback", "1012.GemAwardEvent" }, {} },
        // The service asks to wait, or the network is gone: the pass ends there.
        { "503", 503, { "1001.Feedback", "1002.GemAwardEvent", "1003.Feedback", "1004.GemAwardEvent", "1005.Feedback" }, { "1005.Feedback", "1006.GemAwardEvent", "1007.Feedback", "1008.GemAwardEvent", "1009.Feedback", "1010.GemAwardEvent", "1011.Feedback", "1012.GemAwardEvent" } },
        { "no answer", 0, { "1001.Feedback", "1002.GemAwardEvent", "1003.Feedback", "1004.GemAwardEvent", "1005.Feedback" }, { "1005.Feedback", "1006.GemAwardEvent", "1007.Feedback", "1008.GemAwardEvent", "1009.Feedback", "1010.GemAwardEvent", "1011.Feedback", "1012.GemAwardEvent" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeldService s;
        for (int i = 1; i <= 12; ++i)
            s.Store(1000 + i, i % 2 ? "Feedback" : "GemAwardEvent");
        const auto thirdFails = [&c](const HeldHttp::Request& r) {
            return r.Header("Idempotency-Key") == "1005.Feedback" ? c.status : 200;
        };
        ReportResender::RequestResend();
        s.Pass(thirdFails);
        EXPECT_EQ(s.Sent(), c.sent);
        EXPECT_EQ(s.Kept(), c.kept);
        EXPECT_EQ(s.http->mostOut, 1u);
        if (c.status != 500)
            continue;
        // A pass before its back-off ends sends nothing of that route: the file that waits holds
        // back what follows it.
        s.t.Run(5.0);
        ReportResender::RequestResend();
        s.Pass(Ok);
        EXPECT_EQ(s.Sent().size(), c.sent.size());
        // The pass its back-off asks for sends them, in order.
        ASSERT_TRUE(s.t.RunUntil([] { return ReportResender::IsResending(); }, 2 * ReportResendPass::BASE_DELAY_SECONDS));
        s.Pass(Ok);
        EXPECT_TRUE(s.Kept().empty());
        const std::vector<std::string> all = s.Sent();
        EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(c.sent.size()), all.end()), laterFeedback);
    }
}

} // namespace
} // namespace velquin
