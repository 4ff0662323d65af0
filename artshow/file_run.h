// `artshow FILE...`: each file drawn in turn as Enter draws the highlighted
// one, a key at its prompt going on to the next.
#pragma once

#include <functional>
#include <string>

#include "art/picture.h"
#include "artshow/request.h"
#include "pc/machine.h"

namespace artshow::file_run {

// The FILEs of `r` that cannot be opened or drawn (a zip archive, a damaged
// XBIN), each named in a line for standard error as run names it;
// `drawable` counts the others. Looked at before the
// screen is taken, so that a run with nothing to draw leaves it alone.
std::string unreadable(const request::Request& r, size_t& drawable);

// Draws r.files one after another on `m`. Esc at a prompt ends the run (Esc
// while drawing stops that drawing, as in the viewer). A file that cannot be
// read is named in `report` (lines for standard error) and the run goes on.
// With --sauce, each file's record sets the iCE colours, the letter width
// and (without --mode) the mode for its own drawing.
// A file of a format art/ reads (BinaryText, XBIN, ...) is shown as far as
// the screen's mode shows it, said in `report`; `shown` is told the picture
// while it is on the screen, and null after (the window saves it whole at
// Print Screen). A file that cannot be drawn (a zip archive, ...) is named
// with the reason.
// Returns 0, or cli::exit_code::kNoInput when a file could not be read or
// drawn; the exit sequence runs in both cases.
using PictureShown = std::function<void(const art::Picture*)>;
int run(pc::Machine& m, const request::Request& r, std::string& report, const PictureShown& shown = {});

}  // namespace artshow::file_run
