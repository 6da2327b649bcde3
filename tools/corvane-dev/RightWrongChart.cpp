/*
 * Builds the chart as one SVG string. It keeps the newest games, finds the largest count among
 * them, then draws two bars per game scaled to that count, so bar heights compare within one chart
 * but not between two charts.
 */
#include "RightWrongChart.h"

#include <algorithm>
#include <sstream>

#include "DevPage.h"

namespace corvane {

namespace {

constexpr int kBarWidth = 8;
constexpr int kGameWidth = 2 * kBarWidth + 6;
constexpr int kPlotHeight = 80;
constexpr int kTop = 8;
constexpr const char* kRightColour = "#1f5f6b";
constexpr const char* kWrongColour = "#b74438";

} // namespace

std::string RightWrongChart::Svg(const std::vector<GameAnswers>& all)
{
    const std::size_t skip = all.size() > kMaxGames ? all.size() - kMaxGames : 0;
    const std::vector<GameAnswers> games(all.begin() + static_cast<long>(skip), all.end());
    // Starting at 1 keeps the division below defined when the list is empty or its counts are all
    // zero.
    int most = 1;
    for (const GameAnswers& g : games)
        most = std::max({ most, g.right, g.wrong });
    // An empty list still gets the width of one game: 1 * 22 + 4 = 26.
    const int width = std::max<int>(1, static_cast<int>(games.size())) * kGameWidth + 4;
    const int height = kTop + kPlotHeight + 2;
    std::ostringstream svg;
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" role=\"img\" width=\"" << width << "\" height=\"" << height
        << "\" viewBox=\"0 0 " << width << " " << height << "\"><title>Right (teal) and wrong (red) answers per game, oldest first"
        << (skip ? ", the last " + std::to_string(kMaxGames) + " games" : std::string()) << "</title>";
    const int base = kTop + kPlotHeight;
    svg << "<line x1=\"0\" y1=\"" << base << "\" x2=\"" << width << "\" y2=\"" << base
        << "\" stroke=\"#555\" stroke-width=\"1\"/>";
    int x = 2;
    for (const GameAnswers& g : games) {
        const std::string title = DevPage::Escape(g.label) + ": " + std::to_string(g.right) + " right, " +
                                  std::to_string(g.wrong) + " wrong";
        for (const auto& [count, colour, offset] :
             { std::tuple { g.right, kRightColour, 0 }, std::tuple { g.wrong, kWrongColour, kBarWidth } }) {
            // Multiplying first saves the fraction: 5 of at most 12 gives 5 * 80 / 12 = 33, where
            // 5 / 12 would be 0. SVG's y grows downwards, so the bar starts at base - h.
            const int h = count * kPlotHeight / most;
            svg << "<rect x=\"" << x + offset << "\" y=\"" << base - h << "\" width=\"" << kBarWidth << "\" height=\"" << h
                << "\" fill=\"" << colour << "\"><title>" << title << "</title></rect>";
        }
        x += kGameWidth;
    }
    svg << "</svg>";
    return svg.str();
}

} // namespace corvane
