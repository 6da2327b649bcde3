// The heart-rate screen "CardellExample": the rate of the phone's own tracker, once a second,
// with the demonstration's developer overlay. A development screen that no button of the app
// opens (start the app with --start-screen CardellExample).
#pragma once

namespace velquin {

/// Builds the screen's tree; RegisterScreens() registers it.
void BuildCardellExample();

inline constexpr const char* kCardellExampleScreen = "CardellExample";

} // namespace velquin
