// The adapter's own code page 437 faces, IBM's ROM fonts: the VGA's 8x16, the
// EGA's 8x14 and the 8x8 face. A mode set puts back the one its rows use; a
// host shows it when no font was loaded (Machine::font is null).
#pragma once

#include "pc/machine.h"

namespace pc {

// The face `height` lines high: 16, 14 or 8; another height takes the
// tallest face not taller, and at least the 8x8.
const Font& rom_font(int height = 16);

// The font the adapter shows now: the loaded one, or its own for the rows' height.
inline const Font& shown_font(const Machine& m) { return m.font ? *m.font : rom_font(m.char_height); }

}  // namespace pc
