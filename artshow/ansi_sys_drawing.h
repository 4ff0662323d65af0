// Art drawn through the PC's DOS ANSI console driver (pc/ansi_sys.h) instead
// of the viewer's own renderer, as art made for an ANSI.SYS-style viewer was
// seen: SGR 5 blinks, 7 reverses, and DOS scrolls the whole page at the bottom.
#pragma once

#include <cstdint>

#include "pc/ansi_sys.h"
#include "pc/dos_file.h"
#include "pc/machine.h"

namespace artshow::ansi_sys_drawing {

struct Pace {
    uint32_t delay_ms = 0;     // after each byte (0: none)
    uint32_t baud = 0;         // != 0: each byte as over a line of that speed, ten bits a byte
    bool keys = false;         // the drawing's keys: Esc stops it, P pauses until the next key
    bool ctrl_c_ends = false;  // with `keys`: Ctrl-C ends it, and draw returns kInterrupted
};

inline constexpr int kInterrupted = -1;

// Draws the open file `in` through `driver` on `m`, from the machine's cursor
// on the page of its current mode, paced by `pace`. The drawing ends at the
// file's end or at its first Ctrl-Z, as DOS TYPE reads a text file, so a
// SAUCE record behind it is not drawn, or once the driver's store of
// scrolled-off rows is full. `in` stays open. Returns 0, the DOS error of a
// read that failed, or kInterrupted.
int draw(pc::Machine& m, pc::ansi_sys::State& driver, pc::dos::File& in, const Pace& pace = {});

}  // namespace artshow::ansi_sys_drawing
