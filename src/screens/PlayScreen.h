// The gem playground ("Play"): the gem field at full opacity, where a finger bumps, creates,
// grows and drags gems; the logo at the top (seven quick taps open the tuning panel), the hint
// button with the guided demo above the bottom row, and the bottom row with the way back and
// the options button. The tuning panel (OptionsScreen) starts hidden.
#pragma once

namespace velquin {

/// Builds the playground's tree; RegisterScreens() registers it.
void BuildPlay();

} // namespace velquin
