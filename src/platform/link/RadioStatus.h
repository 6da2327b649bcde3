// Why the phone's real radio cannot reach a glass right now, for the pairing screen to say: the
// Bluetooth stack is missing, there is no adapter, or the adapter is switched off. The transports
// that speak to a real stack set it; the socket stand-ins never do, so it stays None for them.
//
// Process-wide, main thread only, reset with the rest of the process's state.
#pragma once

namespace velquin::platform {

enum class RadioProblem {
    None,
    NoBluetoothStack, ///< BlueZ (or the system bus) does not answer
    NoAdapter,        ///< BlueZ lists no adapter
    AdapterOff,       ///< the adapter is switched off
};

/// The problem last reported by the transport in use.
RadioProblem CurrentRadioProblem();
void SetRadioProblem(RadioProblem problem);
/// The localized text's key and its English default for a problem (empty for None).
const char* RadioProblemTextKey(RadioProblem problem);
const char* RadioProblemDefaultText(RadioProblem problem);

} // namespace velquin::platform
