// The two actions of the continue panel that the game clock opens when time is up: one more
// minute, or the summary now. How the panel closes is the screen's business.
#pragma once

#include "platform/engine/Component.h"

namespace velquin {

class ContinueScreenHandler : public platform::Component {
public:
    /// One more minute on the live game's clock; the next-round button is unlocked.
    static void ContinueScript();
    /// The summary now; the classic link is stopped.
    static void EndGameScript();
};

} // namespace velquin
