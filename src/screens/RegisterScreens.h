// The one list of the app's screens: each named screen and the builder that makes it. The host
// and the test harness call RegisterScreens() once at start; a new screen is one line here.
#pragma once

namespace velquin {

/// Registers the builder of every screen of the app with the engine (again is harmless).
void RegisterScreens();

} // namespace velquin
