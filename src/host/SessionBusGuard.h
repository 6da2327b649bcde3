// Bounds the start-up's wait for the desktop session bus. SDL's video start (through libdbus:
// its IME and screensaver support) and GIO's settings connect to the session bus and wait for its
// answer without a time-out, so a bus that accepts and never answers would hang the app before
// its first frame, deaf to --seconds and SIGTERM. Before anything connects, the bus is asked for
// its authentication greeting with a short deadline; a bus that does not answer in time is
// warned about and hidden from this process (DBUS_SESSION_BUS_ADDRESS then names no bus, so
// every later connection fails at once and the app runs without the desktop's extras).
//
// Not a D-Bus client: only the first line of the handshake is read, and only unix-socket buses
// (the session bus's own kind) are checked; any other address is left as it is.
#pragma once

#include <chrono>
#include <string>

namespace velquin::host {

/// True when the unix-socket bus at `address` (a D-Bus address list) answers its
/// authentication greeting within `deadline`, or when it cannot be checked; false when it
/// accepts and stays silent, or when nothing listens there.
bool SessionBusAnswers(const std::string& address, std::chrono::milliseconds deadline);

/// Checks the session bus of this process once and hides it when it does not answer.
void GuardSessionBus(std::chrono::milliseconds deadline = std::chrono::milliseconds(2000));

} // namespace velquin::host
