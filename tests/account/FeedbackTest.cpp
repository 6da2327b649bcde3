#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "account/AccountFixture.h"
#include "account/PersistentVariables.h"
#include "account/SendFeedbackToCorvane.h"
#include "reporting/ReportProperties.h"
#include "reporting/ReportResender.h"
#include "support/OfflineHttp.h"

namespace velquin {
namespace {

using testing::AccountFixture;

TEST(FeedbackTest, TheAddressNeedsAnAtSignAndADotInAnyOrder)
{
    struct Case {
        const char* address;
        bool plausible;
    };
    for (const Case c : { Case { "pat@example.org", true }, Case { "pat.smith@host", true }, Case { ".@", true },
                          Case { "pat@host", false }, Case { "pat.example.org", false }, Case { "", false } })
        EXPECT_EQ(SendFeedbackToCorvane::IsAddressPlausible(c.address), c.plausible) << c.address;
}

struct FormDriver {
    AccountFixture f;
    void Open()
    {
        f.t.LoadScreen("Feedback");
        f.t.Frame();
    }
    void Fill(const std::string& email, const std::string& subject = "Hi", const std::string& message = "Thanks")
    {
        f.Type("EmailTextGo", email);
        f.Type("SubjectTextGo", subject);
        f.Type("MessageTextGo", message);
    }
    std::string Field(const std::string& path) { return f.t.Get(path).GetComponent<platform::TextInput>()->text; }
    bool Shown(const std::string& path) { return f.t.Get(path).ActiveSelf(); }
    platform::Button& Submit() { return *f.t.Get("SubmitButton").GetComponent<platform::Button>(); }
};

TEST(FeedbackTest, ABadAddressAsksForAFixAndSendsNothing)
{
    FormDriver d;
    d.Open();
    d.Fill("pat-at-example");
    ASSERT_TRUE(d.f.t.Click("SubmitButton"));
    d.f.t.Run(0.25);
    EXPECT_TRUE(d.Shown("FixEmailDialog"));
    EXPECT_FALSE(d.Shown("ConfirmationDialog"));
    EXPECT_EQ(d.Field("EmailTextGo"), "pat-at-example");
    EXPECT_EQ(d.f.server.RequestCount(), 0u);
}

// While the report is on its way the button is locked and says so; once the service answers
// the form is empty again with the confirmation shown.
TEST(FeedbackTest, SendingLocksTheButtonUntilTheReportIsSafe)
{
    FormDriver d;
    PersistentVariables::token = "tok";
    testing::Reply held { 200, "ok" };
    held.delaySeconds = 5;
    d.f.server.Serve("POST", "/api/mobile/contact", held);
    d.Open();
    d.Fill("pat@example.org", "Subject line", "A message");
    ASSERT_TRUE(d.f.t.Click("SubmitButton"));
    ASSERT_TRUE(testing::FramesUntil([&] { return d.f.server.RequestCount() >= 1; }));
    d.f.t.Frame();
    EXPECT_FALSE(d.Submit().interactable);
    EXPECT_EQ(d.f.t.Text("SubmitButton"), "Sending...");
    EXPECT_FALSE(d.f.t.Click("SubmitButton"));
    d.f.server.ReleaseDelayed();
    ASSERT_TRUE(testing::FramesUntil([&] { return d.Shown("ConfirmationDialog"); }));
    EXPECT_TRUE(d.Submit().interactable);
    EXPECT_EQ(d.f.t.Text("SubmitButton"), "Submit");
    for (const char* field : { "EmailTextGo", "SubjectTextGo", "MessageTextGo" })
        EXPECT_EQ(d.Field(field), "") << field;
    EXPECT_TRUE(d.f.t.log().Contains("QUESTION REPORT SENT? True"));
    const auto request = d.f.server.Requests().at(0);
    EXPECT_EQ(request.Form("email"), "pat@example.org");
    EXPECT_EQ(request.Form("subject"), "Subject line");
    EXPECT_EQ(request.Form("message"), "A message");
    EXPECT_EQ(request.Form("auth_token"), "tok");
}

// Typed as a person would: the address is there already, Return in the message breaks the line,
// and the line break arrives in the report's "message" field.
TEST(FeedbackTest, ATwoLineMessageArrivesWithItsLineBreakToTheSignedInAdultsAddress)
{
    FormDriver d;
    PersistentVariables::token = "tok";
    std::string adult = testing::UserJson(5, "Pat");
    adult.replace(adult.find(R"("email":"")"), 10, R"("email":"pat@example.org")");
    PersistentVariables::adult = *User::FromJson(adult);
    testing::Reply held { 200, "ok" };
    held.delaySeconds = 5;
    d.f.server.Serve("POST", "/api/mobile/contact", held);
    d.Open();
    EXPECT_EQ(d.Field("EmailTextGo"), "pat@example.org");
    ASSERT_TRUE(d.f.t.Click("MessageTextGo"));
    d.f.t.engine().QueueText("We played two rounds.");
    d.f.t.engine().QueueKey(platform::Key::Enter);
    d.f.t.engine().QueueText("And earned a gem.");
    d.f.t.Frame();
    EXPECT_EQ(d.Field("MessageTextGo"), "We played two rounds.\nAnd earned a gem.");
    ASSERT_TRUE(d.f.t.Click("SubmitButton"));
    ASSERT_TRUE(testing::FramesUntil([&] { return d.f.server.RequestCount() >= 1; }));
    EXPECT_TRUE(d.Submit().busy); // a spinner beside "Sending..."
    d.f.server.ReleaseDelayed();
    ASSERT_TRUE(testing::FramesUntil([&] { return d.Shown("ConfirmationDialog"); }));
    EXPECT_FALSE(d.Submit().busy);
    const auto request = d.f.server.Requests().at(0);
    EXPECT_EQ(request.Form("email"), "pat@example.org");
    EXPECT_EQ(request.Form("message"), "We played two rounds.\nAnd earned a gem.");
}

TEST(FeedbackTest, WithoutNetworkTheReportIsStoredAndTheConfirmationShown)
{
    FormDriver d;
    d.Open();
    // The start-up pass ends first, so that it cannot try the report while there is no network.
    ASSERT_TRUE(testing::FramesUntil([] { return !ReportResender::IsResending(); }));
    testing::OfflineHttp::Install();
    d.Fill("pat@example.org");
    ASSERT_TRUE(d.f.t.Click("SubmitButton"));
    d.f.t.Run(0.5);
    // Stored once its files are flushed, on the I/O thread.
    EXPECT_TRUE(testing::FramesUntil([&] { return d.Shown("ConfirmationDialog"); }));
    EXPECT_TRUE(d.f.t.log().Contains("QUESTION REPORT SENT? True"));
    int feedbackFiles = 0;
    for (const auto& file : ReportProperties::ListStoredReports())
        feedbackFiles += file.extension() == ".Feedback";
    EXPECT_EQ(feedbackFiles, 1);
}

// Any text a person types goes out as typed, the store's own delimiter included, also after
// it was stored and sent again.
TEST(FeedbackTest, AMessageHoldingTheStoresDelimiterIsSentWhole)
{
    const std::string typed = "a $~#!@ b\n<base64>c";
    FormDriver d;
    d.Open();
    // The start-up pass ends first, so that it cannot try the report while there is no network.
    ASSERT_TRUE(testing::FramesUntil([] { return !ReportResender::IsResending(); }));
    testing::OfflineHttp::Install();
    d.Fill("pat@example.org", typed, typed);
    ASSERT_TRUE(d.f.t.Click("SubmitButton"));
    ASSERT_TRUE(testing::FramesUntil([&] { return d.Shown("ConfirmationDialog"); }));
    EXPECT_TRUE(d.f.t.log().Contains("QUESTION REPORT SENT? True"));
    EXPECT_FALSE(d.f.t.log().Contains("DELIMITER"));

    platform::Http::SetCurrent(nullptr);
    d.f.server.Serve("POST", "/api/mobile/contact", { 200, "ok" });
    ReportResender::RequestResend();
    ASSERT_TRUE(testing::FramesUntil([] { return !ReportResender::IsResending(); }));
    const auto requests = d.f.server.Requests();
    const auto feedback = std::find_if(requests.begin(), requests.end(),
                                       [](const auto& request) { return request.path == "/api/mobile/contact"; });
    ASSERT_NE(feedback, requests.end());
    EXPECT_EQ(feedback->Form("subject"), typed);
    EXPECT_EQ(feedback->Form("message"), typed);
}

// A report that is neither sent nor kept (here its backup cannot be written) is not thanked
// for: the notice says it was not sent, and the form keeps every field for another try.
TEST(FeedbackTest, AMessageNeitherSentNorKeptSaysSoAndKeepsTheText)
{
    FormDriver d;
    testing::OfflineHttp::Install();
    // A folder where the backup's file would go: the save fails.
    std::filesystem::create_directories(ReportProperties::StoredReportPath(638700000000000000LL, "Feedback"));
    d.Open();
    d.Fill("pat@example.org", "Subject", "Please call");
    ASSERT_TRUE(d.f.t.Click("SubmitButton"));
    ASSERT_TRUE(testing::FramesUntil([&] { return d.Shown("ConfirmationDialog"); }));
    EXPECT_TRUE(d.f.t.log().Contains("QUESTION REPORT SENT? False"));
    EXPECT_EQ(d.f.t.Text("ConfirmationDialog/Card/Title"), "Not sent");
    EXPECT_NE(d.f.t.Text("ConfirmationDialog/Card/Text").find("could not be sent"), std::string::npos);
    EXPECT_EQ(d.Field("EmailTextGo"), "pat@example.org");
    EXPECT_EQ(d.Field("SubjectTextGo"), "Subject");
    EXPECT_EQ(d.Field("MessageTextGo"), "Please call");
    EXPECT_TRUE(d.Submit().interactable);
    EXPECT_EQ(d.f.t.Text("SubmitButton"), "Submit");
    // A later success thanks again.
    platform::Http::SetCurrent(nullptr);
    d.f.server.Serve("POST", "/api/mobile/contact", { 200, "ok" });
    d.f.t.Get("ConfirmationDialog").SetActive(false);
    ASSERT_TRUE(d.f.t.Click("SubmitButton"));
    ASSERT_TRUE(testing::FramesUntil([&] { return d.Shown("ConfirmationDialog"); }));
    EXPECT_EQ(d.f.t.Text("ConfirmationDialog/Card/Title"), "Thank you!");
    EXPECT_EQ(d.Field("MessageTextGo"), "");
}

} // namespace
} // namespace velquin
