// The game clock on the game screen: five minutes, one extra minute, then the summary.
#include <gtest/gtest.h>

#include "game/GameFixture.h"

namespace velquin::testing {
namespace {

using GameTimerTest = GameFixture;

TEST(GameTimerFormatTest, MinutesAndTwoDigitSeconds)
{
    // Minutes are not padded and seconds take two digits: 299 is 4 * 60 + 59, so "4:59", and 9 is
    // "0:09".
    const std::pair<int, const char*> cases[] = { { 300, "5:00" }, { 299, "4:59" }, { 61, "1:01" }, { 9, "0:09" }, { 0, "0:00" }, { 600, "10:00" } };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(GameTimer::Format(seconds), text) << seconds;
}

TEST_F(GameTimerTest, FiveMinutesThenOneMoreThenTheSummaryWithoutASecondOffer)
{
    StartGame();
    EXPECT_FALSE(timer().paused);
    t.Run(1.0);
    EXPECT_EQ(t.Text("gameTimerText"), "4:59");
    // 299 of the 300 seconds have now run, the last moment at which the offer must still be
    // hidden.
    t.Run(298.0);
    EXPECT_EQ(t.Text("gameTimerText"), "0:01");
    EXPECT_FALSE(Shown("ContScreen"));
    t.Run(1.0);
    EXPECT_EQ(t.Text("gameTimerText"), "0:00");
    EXPECT_TRUE(timer().ended);
    // The last second ticks after the clock's frame step; the next frame handles time over.
    t.Frame();
    EXPECT_TRUE(Shown("ContScreen"));
    EXPECT_TRUE(timer().paused);

    Sent();
    // Accepting puts 60 seconds on the clock and uses up the only offer, so the next time over
    // goes straight to the summary.
    ASSERT_TRUE(t.Click("ContinueScript"));
    EXPECT_FALSE(Shown("ContScreen"));
    EXPECT_EQ(t.Text("gameTimerText"), "1:00");
    EXPECT_EQ(NextRoundLabel(), "NEXT ROUND");
    EXPECT_TRUE(Interactable("nextRoundButtonObject"));
    t.Run(1.0);
    EXPECT_EQ(t.Text("gameTimerText"), "0:59");
    EXPECT_FALSE(timer().ended);

    t.Run(59.0);
    EXPECT_EQ(t.Text("gameTimerText"), "0:00");
    t.Frame();
    EXPECT_FALSE(Shown("ContScreen"));
    EXPECT_TRUE(Shown("gameSummaryScreen"));
    EXPECT_EQ(Sent(), std::vector<std::string> { "qui:" });
    // More time under the summary must neither bring the offer back nor send a second "qui:".
    t.Run(5.0);
    EXPECT_FALSE(Shown("ContScreen"));
    EXPECT_TRUE(Sent().empty());
}

TEST_F(GameTimerTest, EndOnTheContinuePanelShowsTheSummaryAtOnce)
{
    StartGame();
    // The extra step is the frame that handles time over; after 300 seconds alone the panel would
    // not be up yet.
    t.Run(300.0 + kStep);
    ASSERT_TRUE(Shown("ContScreen"));
    Sent();
    ASSERT_TRUE(t.Click("EndGameScript"));
    EXPECT_TRUE(Shown("gameSummaryScreen"));
    EXPECT_FALSE(Shown("ContScreen"));
    EXPECT_EQ(Sent(), std::vector<std::string> { "qui:" });
    // Only the presence of the call is checked, not its place among the other recorded serial
    // calls.
    EXPECT_NE(std::find(serial->calls.begin(), serial->calls.end(), "stopThread"), serial->calls.end());
}

TEST_F(GameTimerTest, AnAnswerAfterTimeIsUpUnlocksTheButtonAfterFiveSeconds)
{
    StartGame();
    // No extra step here: the clock has ended, but the frame that handles it comes only with the
    // answer's messages.
    t.Run(300.0);
    ASSERT_TRUE(timer().ended);
    Glass(Shared::EmotionConfirmed);
    t.Frame();
    Glass(Shared::CorrectAnswer);
    t.Frame();
    EXPECT_NE(NextRoundLabel(), "NEXT ROUND (20)");
    EXPECT_FALSE(gm().IsInvoking("NextRoundCountdown"));
    // Counted from the frame that took the answer: one step short of five seconds the button is
    // still locked, and the next frame unlocks it.
    t.Run(5.0 - kStep);
    EXPECT_FALSE(Interactable("nextRoundButtonObject"));
    t.Frame();
    EXPECT_TRUE(Interactable("nextRoundButtonObject"));
}

TEST_F(GameTimerTest, ASummaryPausesTheClockAndResumingTwiceCountsOnce)
{
    StartGame();
    // StartGame has already set the clock running. If a second resume added another tick per
    // second, ten seconds would leave 4:40 and not 4:50.
    timer().ResumeCountDown();
    t.Run(10.0);
    EXPECT_EQ(t.Text("gameTimerText"), "4:50");
    gm().ShowGameSummaryDisconnnected();
    t.Run(10.0);
    EXPECT_EQ(t.Text("gameTimerText"), "4:50");
    EXPECT_TRUE(timer().paused);

    // With the summary shown, a clock at zero offers nothing and ends nothing again.
    timer().ResetCountDown(1);
    timer().ResumeCountDown();
    Sent();
    t.Run(3.0);
    EXPECT_EQ(t.Text("gameTimerText"), "0:00");
    // The offer has not been used up: the clock reached zero under the summary, where time over is
    // not acted on.
    EXPECT_TRUE(timer().allowContinue);
    EXPECT_FALSE(Shown("ContScreen"));
    EXPECT_TRUE(Sent().empty());
}

TEST_F(GameTimerTest, ResumedWithNoTimeLeftItStaysAtZeroAndTheGameStillEnds)
{
    StartGame();
    t.Run(300.0 + kStep);
    ASSERT_TRUE(Shown("ContScreen"));
    t.Get("ContScreen").SetActive(false); // closed without a choice
    // Resuming at zero must not count below it. With the offer already made and its panel closed,
    // time over now ends the game.
    timer().ResumeCountDown();
    t.Run(2.0);
    EXPECT_EQ(t.Text("gameTimerText"), "0:00");
    EXPECT_TRUE(Shown("gameSummaryScreen"));
}

TEST_F(GameTimerTest, ResumedWithNoTimeLeftUnderTheContinuePanelItStaysAtZeroAndTheOfferStands)
{
    StartGame();
    t.Run(300.0 + kStep);
    ASSERT_TRUE(Shown("ContScreen"));
    Sent();
    // Unlike in the test above, the panel is still open, and that holds the ending back until a
    // choice is made.
    timer().ResumeCountDown(); // a round opening while the offer is shown
    t.Run(2.0);
    EXPECT_EQ(t.Text("gameTimerText"), "0:00");
    EXPECT_TRUE(Shown("ContScreen"));
    EXPECT_FALSE(Shown("gameSummaryScreen"));
    EXPECT_TRUE(Sent().empty()) << "nothing ends while the adult has not chosen";
    ASSERT_TRUE(t.Click("ContinueScript"));
    EXPECT_EQ(t.Text("gameTimerText"), "1:00");
    t.Run(1.0);
    // One second takes off exactly one, so the earlier resume left no second tick running beside
    // the new one.
    EXPECT_EQ(t.Text("gameTimerText"), "0:59");
}

TEST_F(GameTimerTest, TheClockRunsThroughTheQuitPanel)
{
    StartGame();
    ASSERT_TRUE(t.Click("quitButton"));
    t.Run(3.0);
    // The quit panel does not pause the clock: 300 - 3 = 297 seconds, which reads "4:57".
    EXPECT_EQ(t.Text("gameTimerText"), "4:57");
}

} // namespace
} // namespace velquin::testing
