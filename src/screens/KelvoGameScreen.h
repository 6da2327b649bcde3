// The game screen "KelvoGame" (Utils::KvGameScene), driven by GameManager, GameTimer,
// IntialScreen and the panels' components. RegisterScreens() registers its builder.
// Widgets are named after the controller fields that hold them, by the names the round flow
// looks for ("Make Face Screen", "Welcome Screen", "Feedback1", "Total Time", ...), or after the
// one handler their button calls ("EndGame", "ClickOnGemButton2").
#pragma once

namespace velquin {

/// Builds the game screen's tree and attaches its components.
void BuildKelvoGame();

} // namespace velquin
