// What a scripted run (--ui-script, the headless demo) did, in a few lines for the person who
// started it: whether a glass was paired, the rounds, answers and gems of the game, the reports
// kept for resending and where the pictures are.
#pragma once

#include <string>
#include <vector>

namespace velquin::host {

/// The account of the run; `pictures` are the screenshots it saved.
std::string RunAccount(const std::vector<std::string>& pictures);

} // namespace velquin::host
