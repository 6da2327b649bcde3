// Scoring, the gem panel, the summary and the identity reports of the game screen.
#include <gtest/gtest.h>

#include "game/GameFixture.h"

namespace velquin::testing {
namespace {

// Adds to GameFixture a filter over the recorded HTTP requests, so a test can count identity
// reports without the gem award's request mixed in.
class GameScoringTest : public GameFixture {
protected:
    /// The identity reports are the screen's only PUT requests.
    std::vector<OfflineHttp::Request> Puts()
    {
        // The matches are copied, so the result is a snapshot: a request sent after the call is
        // not in it. Nothing is cleared here, so a second call counts the earlier PUTs again.
        std::vector<OfflineHttp::Request> puts;
        for (const auto& request : http->requests)
            if (request.method == "PUT")
                puts.push_back(request);
        return puts;
    }
};

TEST(GameScoringSummaryFormatTest, AccuracyAndTimeTexts)
{
    struct Accuracy {
        int correct;
        int incorrect;
        const char* text;
    };
    // Accuracy is a percentage with at most one decimal: 2 of 3 is 66.67 and reads "66.7", while
    // whole values carry no decimals. No answers at all must read "0" and not a division by zero.
    const Accuracy accuracies[] = {
        { 2, 1, "66.7" },
        { 1, 7, "12.5" },
        { 1, 5, "16.7" },
        { 0, 0, "0" },
        { 3, 0, "100" },
        { 0, 4, "0" },
    };
    for (const Accuracy& a : accuracies)
        EXPECT_EQ(GameManager::GeneralNumber(GameManager::Accuracy(a.correct, a.incorrect)), a.text)
            << a.correct << " of " << a.correct + a.incorrect;

    struct Time {
        float seconds;
        const char* text;
    };
    // Seconds are rounded before they are split into minutes: 119.6 becomes 120 and reads "2:00",
    // never "1:60", and 59.4 stays below the minute.
    const Time times[] = {
        { 65.3f, "1:05" },
        { 600.0f, "10:00" },
        { 9.0f, "0:09" },
        { 0.0f, "0:00" },
        { 119.6f, "2:00" },
        { 59.4f, "0:59" },
    };
    for (const Time& time : times)
        EXPECT_EQ(GameManager::TimeText(time.seconds), time.text) << time.seconds;
}

TEST_F(GameScoringTest, SummaryShowsTimeGemsAnswersAndAccuracyAndTellsTheGlass)
{
    StartGame();
    // The totals are written straight into the globals, so the summary is tested on known numbers
    // and not on a played round: 2 correct of 3 gives 66.7%.
    GlobalVariables::numberCorrect = 2;
    GlobalVariables::numberIncorrect = 1;
    GlobalVariables::totalGems = 35;
    GlobalVariables::time = 65.3f;
    // Takes away the messages sent while the game started, so the next Sent() holds only what the
    // summary sends.
    Sent();
    gm().ShowGameSummary();
    EXPECT_EQ(Sent(), std::vector<std::string> { "qui:" });
    EXPECT_TRUE(Shown("gameSummaryScreen"));
    EXPECT_EQ(t.Text("Total Time"), "Total Time: 1:05");
    EXPECT_EQ(t.Text("Total Gems"), "Total Gems: 35");
    EXPECT_EQ(t.Text("Accuracy"), "Accuracy: 66.7%");
    EXPECT_EQ(t.Text("CorrectCounter (1)"), "2");
    EXPECT_EQ(t.Text("IncorrectCounter (1)"), "1");
    EXPECT_TRUE(timer().paused);
    EXPECT_FALSE(t.Get("exitTextForIos").ActiveSelf());
}

TEST_F(GameScoringTest, GlassCountersAreShownAndRestartZeroesThem)
{
    StartGame();
    Glass("sta:12,3,1");
    Glass("cor:15");
    t.Frame();
    // "cor:" is also this round's correct answer, counted on top of the glass's three.
    EXPECT_EQ(t.Text("gemCounter"), "15");
    EXPECT_EQ(t.Text("correctCounter"), "4");
    EXPECT_EQ(t.Text("incorrectCounter"), "1");
    // "cor:" carries the new gem total, shown as it stands, while "+gem:" carries an amount to
    // add: 15 + 5 = 20.
    Glass("+gem:5");
    EXPECT_EQ(t.Text("gemCounter"), "20");

    gm().ShowGameSummary();
    ASSERT_TRUE(t.Click("ReInitializeGame"));
    EXPECT_EQ(t.Text("gemCounter"), "0");
    EXPECT_EQ(t.Text("correctCounter"), "0");
    EXPECT_EQ(t.Text("incorrectCounter"), "0");
    EXPECT_EQ(t.Text("gameTimerText"), "5:00");
}

TEST_F(GameScoringTest, GemAwardTellsTheGlassAndReportsTheAward)
{
    StartGame();
    AnswerCorrectly();
    t.Run(5.0); // the prompt's pulse unlocks the gems button
    // A known starting total: the second gem button is worth 10, so the award must end at 25.
    GlobalVariables::totalGems = 15;
    ASSERT_TRUE(t.Click("gemsButtonObject"));
    EXPECT_TRUE(Shown("gemScreen"));
    EXPECT_FALSE(Shown("Make Face Screen"));
    EXPECT_FALSE(Interactable("gemsButtonObject"));
    Sent();
    // Drops the requests made while the game started, so that the first one left further down is
    // the award's report.
    http->requests.clear();

    // The gems wait for what the child did well.
    EXPECT_FALSE(Interactable("ClickOnGemButton2"));
    EXPECT_TRUE(Shown("gemScreen/ChooseFirst"));
    ASSERT_TRUE(t.Click("Feedback1"));
    EXPECT_FALSE(Shown("gemScreen/ChooseFirst"));
    ASSERT_TRUE(t.Click("ClickOnGemButton2"));
    // The gem type and the amount follow each other without a separator: type 2 and 10 gems make
    // "210". The report's fields below carry the same two values.
    EXPECT_EQ(Sent(), std::vector<std::string> { "gem:210" });
    // The total changes at the click itself; only the text on the counter lags behind.
    EXPECT_EQ(GlobalVariables::totalGems, 25);
    // The counter counts up to the new total, and a message says who got what, and what for.
    EXPECT_EQ(t.Text("gemCounter"), "15");
    EXPECT_TRUE(Shown("gemAwardNote"));
    EXPECT_EQ(t.Text("gemAwardNote/Text"), "Your child gets 10 gems!");
    EXPECT_EQ(t.Text("gemAwardNote/Reason"), "Made the face");
    t.Run(GameManager::GEM_COUNT_UP_SECS / 2);
    const int halfway = std::stoi(t.Text("gemCounter"));
    // Both bounds are strict, so a counter that has not started and one that jumped straight to
    // the total both fail.
    EXPECT_GT(halfway, 15);
    EXPECT_LT(halfway, 25);
    t.Run(GameManager::GEM_COUNT_UP_SECS / 2);
    EXPECT_EQ(t.Text("gemCounter"), "25");
    // The count-up time has already run, so this stops one step before the note's end, and the two
    // steps after it go one step past.
    t.Run(GameManager::GEM_NOTE_SECS - GameManager::GEM_COUNT_UP_SECS - kStep);
    EXPECT_TRUE(Shown("gemAwardNote"));
    t.Run(2 * kStep);
    EXPECT_FALSE(Shown("gemAwardNote"));
    t.Frame();
    ASSERT_FALSE(http->requests.empty());
    const auto& report = http->requests.front();
    EXPECT_NE(report.url.find("gems"), std::string::npos) << report.url;
    // Returns the first field of that name. "<absent>" tells a missing field from one sent empty.
    auto field = [&](const char* name) {
        for (const auto& [key, value] : report.fields)
            if (key == name)
                return value;
        return std::string("<absent>");
    };
    EXPECT_EQ(field("gemAmount"), "10");
    EXPECT_EQ(field("gemType"), "2");
    EXPECT_EQ(field("round"), "1");

    // The award closes the panel and the round shows again, with its answer mark.
    EXPECT_FALSE(Shown("gemScreen"));
    EXPECT_TRUE(Shown("Make Face Screen"));
    EXPECT_TRUE(Shown("emoticonObject"));
    EXPECT_TRUE(Shown("checkmarkObject"));
    EXPECT_TRUE(Interactable("gemsButtonObject"));
}

TEST_F(GameScoringTest, AGemChoiceLocksTheOtherTwoUntilThePanelOpensAgain)
{
    StartGame();
    AnswerCorrectly();
    t.Run(5.0);
    ASSERT_TRUE(t.Click("gemsButtonObject"));
    ASSERT_TRUE(t.Click("Feedback2"));
    EXPECT_FALSE(Interactable("Feedback1"));
    EXPECT_TRUE(Interactable("Feedback2"));
    EXPECT_FALSE(Interactable("Feedback3"));
    EXPECT_GT(t.Get("Feedback2").GetComponent<platform::Panel>()->borderWidth, 0.0f);

    // Closing without an award must not keep the choice: on reopening, all three are free and the
    // border that marked the chosen one is gone.
    ASSERT_TRUE(t.Click("CloseGemScreen"));
    EXPECT_FALSE(Shown("gemScreen"));
    ASSERT_TRUE(t.Click("gemsButtonObject"));
    for (const char* choice : { "Feedback1", "Feedback2", "Feedback3" }) {
        EXPECT_TRUE(Interactable(choice)) << choice;
        EXPECT_EQ(t.Get(choice).GetComponent<platform::Panel>()->borderWidth, 0.0f) << choice;
    }
}

TEST_F(GameScoringTest, SessionLineStartsOneSessionUserReportOnlyWithASession)
{
    OpenScreen();
    // A session line with nothing after the colon names no session, so it must not cause a report.
    Glass("ses:");
    t.Frame();
    EXPECT_TRUE(Puts().empty());

    Glass("ses:abc");
    t.Frame();
    const auto puts = Puts();
    // The requests were not cleared, so one PUT also confirms that the empty line sent none. The
    // assertion also guards the index below it.
    ASSERT_EQ(puts.size(), 1u);
    EXPECT_NE(puts[0].url.find("abc"), std::string::npos) << puts[0].url;
}

TEST_F(GameScoringTest, IdentityReportsNeedAGameScreen)
{
    // Both ids are set, so the absent screen is the only thing left that can hold the reports
    // back.
    Utils::SetSessionId("abc");
    Utils::GlassId = "glass-1";
    GameManager::ReportSessionUser();
    GameManager::ReportGlassDeviceUser();
    t.Frame();
    EXPECT_TRUE(Puts().empty());

    OpenScreen();
    GameManager::ReportGlassDeviceUser();
    t.Frame();
    // One and not three: the two calls made before the screen existed are dropped, not queued
    // until it opens.
    EXPECT_EQ(Puts().size(), 1u);
}

} // namespace
} // namespace velquin::testing
