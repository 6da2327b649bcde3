// corvane-dev's page draws, per child, the right and wrong answers of each game the phone
// reported (from the prompt events' class) as inline SVG, oldest game first, with no script.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DevPage.h"
#include "RightWrongChart.h"

namespace corvane {
namespace {

// Builds a report as the store would hand it out. The arrival time grows with the id, so both
// orders agree.
StoredReport Report(std::int64_t id, const std::string& type, Fields fields)
{
    StoredReport r;
    r.id = id;
    r.type = type;
    r.fields = std::move(fields);
    r.arrivedAt = 1'798'000'000 + id;
    return r;
}

TEST(ChildChartTest, EachChildsGamesAreDrawnWithTheirRightAndWrongAnswersOldestFirst)
{
    Account ada;
    // The same number as the userId in the session reports below, which is what ties the games to
    // this child. The "<" in the name checks the escaping.
    ada.id = 5;
    ada.displayName = "Ada <3";
    // The prompt events name only a session; the SetSessionUser report with the same sessionId
    // says whose it is. S1 adds up to 2 right and 1 wrong, S2 to 1 right and 0 wrong.
    const std::vector<StoredReport> reports {
        Report(1, "SetSessionUser", { { "sessionId", "S1" }, { "userId", "5" } }),
        Report(2, "PromptEvent", { { "sessionId", "S1" }, { "promptClass", "CORRECT" } }),
        Report(3, "PromptEvent", { { "sessionId", "S1" }, { "promptClass", "INCORRECT" } }),
        Report(4, "PromptEvent", { { "sessionId", "S1" }, { "promptClass", "CORRECT" } }),
        Report(5, "SetSessionUser", { { "sessionId", "S2" }, { "userId", "5" } }),
        Report(6, "PromptEvent", { { "sessionId", "S2" }, { "promptClass", "CORRECT" } }),
        Report(7, "GemAwardEvent", { { "sessionId", "S3" }, { "userId", "5" } }), // no answer: no bar
    };
    const std::string page = DevPage::Html({ ada }, reports, 1'798'000'100);
    // Later searches start at this heading, so a match elsewhere on the page does not count.
    const auto section = page.find("<h2>Children</h2>");
    ASSERT_NE(section, std::string::npos);
    // The 2 counts the games with answers, S1 and S2; the session with only a gem is left out.
    EXPECT_NE(page.find("<td>Ada &lt;3</td><td>2</td><td><svg", section), std::string::npos) << page.substr(section, 400);
    const auto first = page.find("<title>S1: 2 right, 1 wrong</title>", section);
    const auto second = page.find("<title>S2: 1 right, 0 wrong</title>", section);
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(second, std::string::npos);
    EXPECT_LT(first, second);
    EXPECT_EQ(page.find("S3:"), std::string::npos);
    EXPECT_EQ(page.find("<script"), std::string::npos);
}

TEST(ChildChartTest, BarsAreScaledToTheMostAnswersAndOnlyTheLastGamesAreDrawn)
{
    std::vector<GameAnswers> games;
    for (std::size_t i = 0; i < RightWrongChart::kMaxGames + 5; ++i)
        games.push_back({ "game<" + std::to_string(i) + ">", static_cast<int>(i % 4), 1 });
    // The other games have at most 3 right and 1 wrong, so this 8 sets the scale.
    games.back() = { "last", 8, 2 };
    const std::string svg = RightWrongChart::Svg(games);
    std::size_t bars = 0;
    for (auto at = svg.find("<rect"); at != std::string::npos; at = svg.find("<rect", at + 1))
        ++bars;
    // Two bars a game, one for right and one for wrong, and a count of 0 still has its bar.
    EXPECT_EQ(bars, 2 * RightWrongChart::kMaxGames);
    // Of kMaxGames + 5 games the first five, 0 to 4, are dropped, so 5 is the oldest one drawn.
    EXPECT_EQ(svg.find("game&lt;4&gt;"), std::string::npos); // among the five left out
    EXPECT_NE(svg.find("game&lt;5&gt;"), std::string::npos);
    EXPECT_EQ(svg.find("game<"), std::string::npos);
    // The most answers (8) fill the plot's 80 units, 2 of them a quarter of it.
    EXPECT_NE(svg.find("height=\"80\" fill=\"#1f5f6b\"><title>last: 8 right, 2 wrong"), std::string::npos) << svg;
    // 2 / 8 * 80 = 20. The scale comes from the largest single count; the game's sum of 10 would
    // give 16 here.
    EXPECT_NE(svg.find("height=\"20\" fill=\"#b74438\"><title>last: 8 right, 2 wrong"), std::string::npos) << svg;
}

} // namespace
} // namespace corvane
