// The short loading screen that leads to the pairing screen: it shows its overlay and, after
// LOAD_DURATION seconds, opens "PairMobileWithGlass".
#pragma once

#include <functional>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Routine.h"

namespace velquin {

class LoaderScene : public platform::Component {
public:
    /// Seconds from the start of the loading screen to the pairing screen.
    static float LOAD_DURATION;

    // The screen's data.
    platform::ObjectRef HUD; ///< the loading overlay
    bool m_bLocalTraceFlag { false };

    void Start() override;

    /// A routine that waits `secondsToWait`, then calls `func` once.
    platform::Routine WaitAndInvoke(float secondsToWait, std::function<void()> func);
    /// Opens the pairing screen.
    void LoadParentPairingScene();
};

} // namespace velquin
