// The adapter's own 8x16 code page 437 font: what a mode set puts back, and
// what a host shows when no font was loaded (Machine::font is null).
#pragma once

#include "pc/machine.h"

namespace pc {

const Font& rom_font();

// The font the adapter shows now: the loaded one, or its own.
inline const Font& shown_font(const Machine& m) { return m.font ? *m.font : rom_font(); }

}  // namespace pc
