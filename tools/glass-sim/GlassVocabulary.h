// The lines the simulated glass speaks: the phone's own vocabulary, so both sides agree.
#pragma once

#include "foundation/Shared.h"

namespace velquin::glasssim::vocabulary {

// Whole lines, sent or compared as they are. The text comes from Shared, so a change there reaches
// the simulator when it is rebuilt.
inline constexpr const char* KvConnected = Shared::KvConnected;
inline constexpr const char* KvDisconnected = Shared::KvDisconnected;
inline constexpr const char* MobileConnected = Shared::MobileConnected;
inline constexpr const char* ParentDisconnected = Shared::ParentDisconnected;
inline constexpr const char* FaceDetected = Shared::FaceDetected;
inline constexpr const char* FaceLost = Shared::FaceLost;
inline constexpr const char* EmotionConfirmed = Shared::EmotionConfirmed;
inline constexpr const char* IncorrectAnswer = Shared::IncorrectAnswer;
// From here to HeartRateIs these are prefixes: AutoGlass appends the value directly, so any
// separator has to be part of the constant.
inline constexpr const char* AppVersionIs = Shared::AppVersionIs;
inline constexpr const char* BuildIdIs = Shared::BuildIdIs;
inline constexpr const char* SessionIdIs = Shared::SessionIdIs;
inline constexpr const char* CurrentUserIs = Shared::CurrentUserIs;
inline constexpr const char* GlassIdIs = Shared::GlassIdIs;
inline constexpr const char* Correct = Shared::Correct;
inline constexpr const char* GemPlus = Shared::GemPlus;
inline constexpr const char* HeartRateIs = Shared::HeartRateIs;
inline constexpr const char* EmotionsAre = Shared::EmotionsAre;
// AutoGlass cuts four characters off to get the value, so a prefix of another length needs that
// number changed too.
inline constexpr const char* GemIs = Shared::GemIs;
// Compared with the whole line, so trailing text would stop a match.
inline constexpr const char* SkipRound = Shared::SkipRound;
inline constexpr const char* Quit = Shared::Quit;
inline constexpr const char* RestartGame = Shared::RestartGame;
// A value, not a line: AutoGlass sends it after AppVersionIs.
inline constexpr const char* Kelvo = Shared::Kelvo;

} // namespace velquin::glasssim::vocabulary
