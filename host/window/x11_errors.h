// Xlib ends the process on any X error nobody handles, and on a lost
// connection, with status 1. Here instead:
// - SDL's X11 driver wakes its own event wait by sending an event to its
//   window over a second connection, and that connection's errors are read
//   only when SDL closes it: a wake-up the server takes after the window is
//   gone passes (it ended a program that had quit cleanly, "BadWindow
//   (X_SendEvent)").
// - The connection lost (the server gone, the client killed, a dropped
//   ssh -X) and the program's window destroyed by another client end the
//   run as a hangup does (cli/run_end: what was registered is undone, then
//   SIGHUP: status 129).
// Every other X error goes on to the handler there was.
#pragma once

namespace host::x11_errors {

// Installs the handlers, once. Before SDL_Init, so that SDL's own handler
// passes errors on to this one. Does nothing without Xlib.
void install();

// The window whose loss ends the run (an X window id); 0 before the program
// closes it itself.
void watch_window(unsigned long window);

}  // namespace host::x11_errors
