// The game clock on the game screen: counts a game's five minutes down in whole seconds while
// the game runs, shows the time left as minutes and seconds, and at zero offers one more minute
// once per game screen on the continue panel; the next time it runs out the game ends with its
// summary. The round controller resumes it and asks whether it has ended; the summary pauses it.
//
// Not a stopwatch of play time (GlobalVariables.time counts that).
#pragma once

#include <cstdint>
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Widgets.h"

namespace velquin {

class GameTimer : public platform::Component {
public:
    /// Length of the one extension, in seconds.
    static constexpr std::int32_t EXTENSION_SECS = 60;
    /// Length of a game, in seconds.
    static constexpr std::int32_t GAME_TIME_LIMIT_SECS = 300;

    std::int32_t gameTimeLimit { GAME_TIME_LIMIT_SECS };
    std::int32_t gameTimeCounter { GAME_TIME_LIMIT_SECS };
    bool paused { true };
    bool ended { false };
    bool allowContinue { true };
    /// Display of the time left; without it the clock does not check for the end.
    platform::Ref<platform::Label> gameTimerText;
    /// The continue panel.
    platform::ObjectRef ContScreen;

    void Start() override;
    void Update() override;

    /// Stops the countdown and sets the time left to `gtl` seconds (0: the full limit).
    void ResetCountDown(std::int32_t gtl);
    /// Starts counting down once a second, unless the clock already runs.
    void ResumeCountDown();
    /// Stops the countdown.
    void PauseCountDown();
    /// Back to the full limit, running.
    void RestartCountDown();
    /// One second down.
    void Countdown();
    /// Shows the time left.
    void UpdateUI();

    /// `seconds` as "%m:%s": whole minutes, then two-digit seconds (300 shows 5:00).
    static std::string Format(std::int32_t seconds);
};

} // namespace velquin
