// The welcome panel of the game screen: its continue button is unlocked while a glass is
// connected and starts the game (the panel fades out, the first round's emotions go to the
// glass, and the round controller opens the make-a-face panel in its next frame).
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Routine.h"
#include "platform/engine/Widgets.h"

namespace velquin {

class IntialScreen : public platform::Component {
public:
    /// The live welcome panel.
    static platform::Ref<IntialScreen> unique;
    static bool m_bLocalTraceFlag;

    platform::Ref<platform::Button> continueButton;
    /// The game screen's quit button, unlocked once the game starts.
    platform::Ref<platform::Button> quitButton;
    /// Says why the continue button is locked; shown exactly while it is.
    platform::ObjectRef waitingText;

    void Awake() override;
    void Update() override;

    /// The continue button: fades the panel out and starts the game.
    void beginGame();

private:
    platform::Routine BeginGameRoutine();
};

} // namespace velquin
