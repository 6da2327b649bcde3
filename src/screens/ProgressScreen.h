// "Progress": how the chosen child (or the adult, when no child was chosen) is doing at Kelvo,
// from the games kept on this phone: the last games, the share of right answers over the last
// ten games as a chart, how often each emotion was right as bars, the time played this week,
// and an Export button that writes the history as CSV into the data folder. With no games yet
// it says so and points to Kelvo. The history is read on its I/O thread; the page fills in
// when the answer comes back.
#pragma once

namespace velquin {

inline constexpr const char* kProgressScreen = "Progress";

/// Builds the screen (registered under kProgressScreen).
void BuildProgress();

/// The chooser's way to the screen: remembers where it came from and opens it.
void OpenProgress();

} // namespace velquin
