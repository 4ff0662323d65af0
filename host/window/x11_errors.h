// Xlib ends the process on any X error nobody handles. SDL's X11 driver wakes
// its own event wait by sending an event to its window over a second
// connection, and that connection's errors are read only when SDL closes it:
// a wake-up the server takes after the window is gone then ended a program
// that had quit cleanly, with status 1 and "BadWindow (X_SendEvent)".
#pragma once

namespace host::x11_errors {

// Lets an event sent to a window that is gone pass; every other X error goes
// on to the handler there was. Before SDL_Init, so that SDL's own handler
// passes errors on to this one. Does nothing without Xlib.
void pass_events_to_lost_windows();

}  // namespace host::x11_errors
