// The app chooser ("V2-CorvaneIntro"): a top bar (back, or leave demo in demo mode; feedback),
// a header, the three apps as large card buttons (Kelvo, Orvid, Tamsel), the playground and the
// demo, and the signed-in bar with the adult, the child who plays and sign-out. The buttons are
// named after the handlers they call. Its fixed texts come from the localized store
// ("chooser_..." keys), with the English text built in.
#pragma once

namespace velquin {

/// Builds the chooser's tree; RegisterScreens() registers it.
void BuildV2CorvaneIntro();

} // namespace velquin
