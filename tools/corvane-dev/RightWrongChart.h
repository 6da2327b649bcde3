// A small chart drawn on the server for the development page: for each game of a child, a bar
// of its right answers and one of its wrong answers, side by side, oldest on the left. Inline
// SVG, no script; every bar carries a title that says its numbers.
#pragma once

#include <string>
#include <vector>

namespace corvane {

struct GameAnswers {
    std::string label; ///< what the bar's title calls the game (its session id)
    int right { 0 };
    int wrong { 0 };
};

class RightWrongChart {
public:
    /// At most this many games are drawn, the newest ones.
    static constexpr std::size_t kMaxGames = 30;

    /// The chart of `games` (oldest first) as an <svg> element; labels are escaped.
    static std::string Svg(const std::vector<GameAnswers>& games);
};

} // namespace corvane
