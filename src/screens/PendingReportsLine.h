// The chooser's line about reports that wait in the failures folder to be sent: how many
// ("PendingReportsText") and a "Send now" button ("SendNowButton") that starts a resend pass.
// The count follows the folder while the screen is shown, and the line is hidden at 0 (the
// text it stands in for shows again).
#pragma once

#include "platform/engine/GameObject.h"
#include "platform/engine/Types.h"
#include "screens/ScreenKit.h"

namespace velquin {

struct PendingReportsLineDef {
    platform::Vec2 at {};
    float width { 960 };
    /// Shown while no report waits, hidden while the line is shown (may be null).
    platform::GameObject* replaces { nullptr };
    kit::Anchor anchor { kit::Anchor::Centre };
};

void AddPendingReportsLine(platform::GameObject& canvas, const PendingReportsLineDef& def);

} // namespace velquin
