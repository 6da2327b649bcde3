// The socket a window's input arrives on, so that the host can wait for input and the network
// in one poll. Kept apart from the rest of the host: Xlib's macros (None, Status, Bool) clash
// with ordinary names.
#pragma once

#include <SDL.h>

namespace velquin::host {

/// The connection to the display that `window` is on; -1 for a display other than X11.
int DisplayConnection(SDL_Window* window);

} // namespace velquin::host
