// The start screen's routine: waits, checking once a frame, until the localized text store
// reports readiness, then opens the screen "MenuScreen". The store is always ready in the end
// (a failed or unreadable download still counts), so the wait ends.
//
// It needs a store; without one it warns and keeps waiting for one to appear.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Routine.h"

namespace velquin {

class StartupManager : public platform::Component {
public:
    static constexpr const char* MENU_SCREEN = "MenuScreen";

    void Start() override;

private:
    platform::Routine WaitForStore();
};

} // namespace velquin
