// The app chooser ("V2-CorvaneIntro"): a header, the three apps as large card buttons (Kelvo,
// Orvid, Tamsel), and the signed-in bar at the bottom. The buttons are named after the handlers
// they will call; until navigation binds them they only log. Its fixed texts come from the
// localized store ("chooser_..." keys), with the English text built in.
#pragma once

namespace velquin {

/// Builds the chooser's tree; RegisterScreens() registers it.
void BuildV2CorvaneIntro();

} // namespace velquin
