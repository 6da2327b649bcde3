// The Progress screen with no games, one game and fifty, in every packed language, drawn by the
// host's renderer headless: every text readable (contrast measured from the drawn pixels) and
// every button large enough; with VELQUIN_SCREENSHOTS the pictures are kept:
//
//   VELQUIN_SCREENSHOTS=/tmp/shots build/default/velquin_tests --gtest_filter='ProgressScreen*'
//
// Beside the pictures: what the page says of the games, and the Export button's file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "account/PersistentVariables.h"
#include "foundation/Utils.h"
#include "history/HistoryClock.h"
#include "history/HistoryRecorder.h"
#include "history/HistoryStore.h"
#include "history/HistoryWriter.h"
#include "screens/ProgressScreen.h"
#include "screens/ScreenKit.h"
#include "support/ChildProcess.h"
#include "support/OfflineHttp.h"
#include "support/ScreenLook.h"
#include "support/TestEngine.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;

constexpr std::int32_t kChild = 42;

// `count` games of the child, one a day back from the test clock (Tuesday 17 December 2024,
// 02:40), each started at 02:10 and of four rounds: game i (0 the newest) has i % 4 right
// answers of "happy" and the rest wrong "sad", 10 gems in its first round, 4:05 of play, and
// ended with the clock when i % 3 is 0, else by the adult.
void SeedGames(int count)
{
    constexpr std::int64_t kMinute = 600'000'000LL, kDay = 1440 * kMinute;
    HistoryStore store(HistoryRecorder::DefaultFile());
    for (int i = 0; i < count; ++i) {
        const auto started = history_clock::FromLocalTicks(platform::LocalTicksNow() - i * kDay - 30 * kMinute);
        const std::int64_t id = store.BeginGame({ kChild, "Mila", false }, "G-7", started.iso, started.unix);
        for (int r = 1; r <= 4; ++r) {
            const bool right = r <= i % 4;
            store.SaveRound(id, { r, right ? "happy" : "sad", right ? RoundOutcome::Right : RoundOutcome::Wrong, r == 1 ? 10 : 0 },
                            "", 60.0 * r);
        }
        store.EndGame(id, i % 3 == 0 ? GameEndedBy::TimeUp : GameEndedBy::Parent, started.iso, 245.0, "");
    }
    // Another child's game is never shown here.
    const auto other = history_clock::FromLocalTicks(platform::LocalTicksNow() - 90 * kMinute);
    store.BeginGame({ 7, "Other", false }, "", other.iso, other.unix);
}

/// The Progress screen of the child Mila in `language`, with `games` seeded, once it has read them.
void OpenProgress(testing::TestEngine& t, const std::string& language, int games)
{
    t.app().systemLanguage = language;
    PersistentVariables::mode = "multi";
    User child;
    child.id = kChild;
    child.displayName = "Mila";
    PersistentVariables::current_user = child;
    SeedGames(games);
    t.LoadScreen(kProgressScreen);
    ASSERT_TRUE(testing::FramesUntil(t, [&] { return t.Find("LoadingText") == nullptr; }));
    t.Frame();
}

TEST(ProgressScreenTest, WithNoGamesItSaysSoAndPointsToKelvo)
{
    testing::TestEngine t;
    auto offline = testing::OfflineHttp::Install();
    OpenProgress(t, "English", 0);
    EXPECT_EQ(t.Text("Heading"), "Mila's progress");
    EXPECT_EQ(t.Text("NoGamesText"), "No games yet. Play Kelvo with Mila and the progress shows here.");
    EXPECT_EQ(t.Text("WeekText"), "Time played this week: 0:00");
    for (const char* absent : { "RightChart", "EmotionRates", "LastGames" })
        EXPECT_EQ(t.Find(absent), nullptr) << absent;
    ASSERT_TRUE(t.Click("HandleKelvo"));
    t.Frame();
    EXPECT_EQ(t.engine().ActiveScreen(), Utils::ParentPairingScene);
}

TEST(ProgressScreenTest, OneGameShowsItsRowItsBarAndItsEmotions)
{
    testing::TestEngine t;
    auto offline = testing::OfflineHttp::Install();
    OpenProgress(t, "English", 1);
    const std::vector<std::string> row { "2024-12-17\n02:10", "4:05", "0 / 4", "10", "Time up" };
    for (std::size_t i = 0; i < row.size(); ++i)
        EXPECT_EQ(t.Text("LastGames/Game1/Cell" + std::to_string(i + 1)), row[i]) << i;
    EXPECT_EQ(t.Find("LastGames/Game2"), nullptr);
    EXPECT_EQ(t.Find("LastGames/MoreGames"), nullptr);
    EXPECT_EQ(t.Text("RightChart/Value1"), "0%");
    EXPECT_EQ(t.Find("RightChart/Value2"), nullptr);
    EXPECT_EQ(t.Text("EmotionRates/Emotion_sad/Count"), "0%  0/4");
    EXPECT_EQ(t.Find("EmotionRates/Emotion_happy"), nullptr); // never answered
    EXPECT_EQ(t.Text("WeekText"), "Time played this week: 4:05");
}

TEST(ProgressScreenTest, FiftyGamesKeepTheChartAndTheListToTheirSize)
{
    testing::TestEngine t;
    auto offline = testing::OfflineHttp::Install();
    OpenProgress(t, "English", 50);
    for (int bar = 1; bar <= 10; ++bar)
        EXPECT_NE(t.Find("RightChart/Value" + std::to_string(bar)), nullptr) << bar;
    EXPECT_EQ(t.Find("RightChart/Value11"), nullptr);
    // Oldest on the left: game 9 (1 of 4 right) ... game 0 (none) on the right.
    EXPECT_EQ(t.Text("RightChart/Value1"), "25%");
    EXPECT_EQ(t.Text("RightChart/Value9"), "25%");
    EXPECT_EQ(t.Text("RightChart/Value10"), "0%");
    EXPECT_NE(t.Find("LastGames/Game5"), nullptr);
    EXPECT_EQ(t.Find("LastGames/Game6"), nullptr);
    EXPECT_EQ(t.Text("LastGames/Game2/Cell3"), "1 / 3");
    EXPECT_EQ(t.Text("LastGames/Game2/Cell5"), "By you");
    EXPECT_EQ(t.Text("LastGames/MoreGames"), "50 games in all; Export has every one.");
    EXPECT_EQ(t.Text("EmotionRates/Emotion_happy/Count"), "100%  73/73");
    EXPECT_EQ(t.Text("EmotionRates/Emotion_sad/Count"), "0%  0/127");
    // This week began on Monday the 16th: two games of 4:05.
    EXPECT_EQ(t.Text("WeekText"), "Time played this week: 8:10");

    ASSERT_TRUE(t.Click("ExportButton"));
    const fs::path file = t.dataFolder() / "history.csv";
    ASSERT_TRUE(testing::FramesUntil(t, [&] { return t.Text("ExportStatus").rfind("Saved to ", 0) == 0; }));
    EXPECT_EQ(t.Text("ExportStatus"), "Saved to " + file.string());
    const std::string csv = testing::ReadFile(file);
    std::size_t lines = 0;
    for (char c : csv)
        lines += c == '\n';
    EXPECT_EQ(lines, 1u + 51u); // the header, and every game of the history (the other child's too)
}

TEST(ProgressScreenTest, EveryStateInEveryLanguageIsReadable)
{
    for (const testing::Reading& reading : testing::Readings())
        for (int games : { 0, 1, 50 }) {
            SCOPED_TRACE(reading.Prefix() + " " + std::to_string(games));
            testing::TestEngine t;
            auto offline = testing::OfflineHttp::Install();
            reading.Apply();
            OpenProgress(t, reading.language, games);
            testing::ScreenLook look;
            if (!look.Open())
                GTEST_SKIP() << "no offscreen renderer: " << look.Error();
            look.Check("progress_" + reading.Prefix() + "_" + std::to_string(games));
        }
}

// On a 20:9 phone the top bar and the heading keep to the top edge and the cards follow them.
TEST(ProgressScreenTest, OnATallPhoneTheCardsFollowTheTopBar)
{
    for (const char* language : { "English", "German" })
        for (int games : { 0, 50 }) {
            SCOPED_TRACE(std::string(language) + " " + std::to_string(games));
            testing::TestEngine t;
            auto offline = testing::OfflineHttp::Install();
            testing::ScreenLook look;
            if (!look.Open(1080, 2400))
                GTEST_SKIP() << "no offscreen renderer: " << look.Error();
            OpenProgress(t, language, games);
            const platform::Rect back = t.Get("BackButton").WorldRect();
            EXPECT_FLOAT_EQ(1200 - (back.centre.y + back.size.y / 2), 960 - (840 + kit::kTouchTarget / 2));
            const platform::Rect first = t.Get(games == 0 ? "NoGames" : "RightChart").WorldRect();
            EXPECT_GT(first.centre.y + first.size.y / 2, t.Get("ExportStatus").WorldRect().centre.y - 150)
                << "the first card sits right under the heading";
            look.Check(std::string("progress_") + language + "_2400_" + std::to_string(games));
        }
}

} // namespace
} // namespace velquin
