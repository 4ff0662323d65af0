// `artshow FILE...`: each file drawn in turn as Enter draws the highlighted
// one, a key at its prompt going on to the next.
#pragma once

#include <string>

#include "artshow/request.h"
#include "pc/machine.h"

namespace artshow::file_run {

// The FILEs of `r` that cannot be opened, each named in a line for standard
// error as run names it; `drawable` counts the others. Looked at before the
// screen is taken, so that a run with nothing to draw leaves it alone.
std::string unreadable(const request::Request& r, size_t& drawable);

// Draws r.files one after another on `m`. Esc at a prompt ends the run (Esc
// while drawing stops that drawing, as in the viewer). A file that cannot be
// read is named in `report` (lines for standard error) and the run goes on.
// With --sauce, each file's record sets the iCE colours, the letter width
// and (without --mode) the mode for its own drawing.
// Returns 0, or cli::exit_code::kNoInput when a file could not be read; the
// exit sequence runs in both cases.
int run(pc::Machine& m, const request::Request& r, std::string& report);

}  // namespace artshow::file_run
