// `artshow FILE...`: each file drawn in turn as Enter draws the highlighted
// one, a key at its prompt going on to the next.
#pragma once

#include <string>

#include "artshow/request.h"
#include "host/window/window_host.h"
#include "pc/machine.h"

namespace artshow::file_run {

// Draws r.files one after another on `m`. Esc at a prompt ends the run (Esc
// while drawing stops that drawing, as in the viewer). A file that cannot be
// read is named in `report` (lines for standard error) and the run goes on.
// With --sauce, each file's record sets the iCE colours, the letter width
// and (without --mode) the mode for its own drawing.
// A file of a format art/ reads (BinaryText, XBIN, ...) is shown as far as
// the screen's mode shows it, said in `report`; `window`, when the run is in
// one, saves the whole picture at Print Screen while it is shown. A file
// that cannot be drawn (a zip archive, ...) is named with the reason.
// Returns 0, or cli::exit_code::kNoInput when a file could not be read or
// drawn; the exit sequence runs in both cases.
int run(pc::Machine& m, const request::Request& r, std::string& report, host::WindowHost* window = nullptr);

}  // namespace artshow::file_run
