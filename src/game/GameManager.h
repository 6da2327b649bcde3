// The controller of the game screen. (Being built: only what other subsystems call so far.)
#pragma once

#include "platform/Component.h"

namespace velquin {

class GameManager : public platform::Component {
public:
    /// The live controller while the game screen is shown; nullptr otherwise.
    static GameManager* instance;

    /// Shows the three counters.
    void RefreshScore() { }
    /// Start the identity reports on the live controller, if there is one.
    static void ReportSessionUser() { }
    static void ReportGlassDeviceUser() { }
};

} // namespace velquin
