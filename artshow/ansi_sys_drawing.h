// Art drawn through the PC's DOS ANSI console driver (pc/ansi_sys.h) instead
// of the viewer's own renderer, as art made for an ANSI.SYS-style viewer was
// seen: SGR 5 blinks, 7 reverses, and DOS scrolls the whole page at the bottom.
#pragma once

#include <cstdint>

#include "pc/ansi_sys.h"
#include "pc/dos_file.h"
#include "pc/machine.h"

namespace artshow::ansi_sys_drawing {

// Draws the open file `in` through `driver` on `m`, from the machine's cursor
// on the page of its current mode, `delay_ms` after each byte (0: none). The
// drawing ends at the file's end or at its first Ctrl-Z, as DOS TYPE reads a
// text file, so a SAUCE record behind it is not drawn. `in` stays open.
// Returns 0, or the DOS error of a read that failed.
int draw(pc::Machine& m, pc::ansi_sys::State& driver, pc::dos::File& in, uint32_t delay_ms);

}  // namespace artshow::ansi_sys_drawing
