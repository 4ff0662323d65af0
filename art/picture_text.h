// A picture as UTF-8 text with SGR colours, which `cat` shows on any colour
// terminal: one line a row, each ending in SGR 0, every colour given
// explicitly (the terminal's own background is never relied on).
#pragma once

#include <string>

#include "art/picture.h"

namespace art {

// The glyphs through code page 437's Unicode look-alikes. Colours: the 16 SGR
// colours (bright ones as 90-97 and 100-107; a 24-bit colour as the nearest
// VGA colour), or with `truecolor` each cell's own colour of the picture's
// palette or its 24-bit colour as 38;2 and 48;2. A blinking cell gets SGR 5.
std::string picture_text(const Picture& p, bool truecolor);

}  // namespace art
