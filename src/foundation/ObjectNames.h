// The names of objects that a screen's builder gives and a component of another folder looks
// up: one constant each, so that a rename breaks the build instead of the game. Screen names
// are in Utils (KvGameScene, ...). The names are the automation's contract too: UI scripts and
// tests use the same texts.
#pragma once

namespace velquin::ObjectNames {

// Every screen.
/// The root of the account screens and the playground, where the gem field draws.
inline constexpr const char* Canvas = "Canvas";
/// The prompt generator's object, made with the screen's shared managers.
inline constexpr const char* PromptManager = "PromptManager";

// The game screen's HUD and its panels.
inline constexpr const char* WelcomeScreen = "Welcome Screen";
inline constexpr const char* MakeFaceScreen = "Make Face Screen";
inline constexpr const char* PersistentObjects = "Persistent Objects";
inline constexpr const char* HorizontalLayout = "HorizontalLayout";
inline constexpr const char* VerticalLayout = "VerticalLayout";
inline constexpr const char* PromptScreen = "Prompt Screen";
inline constexpr const char* IncorrectScreen = "Incorrect Screen";
/// The caption under a face picture.
inline constexpr const char* Word = "Word";
inline constexpr const char* CorrectEmotion = "CorrectEmotion";
inline constexpr const char* IncorrectEmotion = "IncorrectEmotion";

// The game summary.
inline constexpr const char* TotalTime = "Total Time";
inline constexpr const char* TotalGems = "Total Gems";
inline constexpr const char* Accuracy = "Accuracy";
inline constexpr const char* CorrectCounter = "CorrectCounter (1)";
inline constexpr const char* IncorrectCounter = "IncorrectCounter (1)";
/// The summary's title, which says what kind of game it was.
inline constexpr const char* SummaryTitle = "SummaryTitle";
/// The summary's line saying why the game ended.
inline constexpr const char* EndReason = "EndReason";

} // namespace velquin::ObjectNames
