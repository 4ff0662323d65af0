// ANSI art as the art editors and the archives' renderer draw it: on an
// endless black canvas of a fixed width that grows downwards instead of
// scrolling, so that a cursor position counts from the art's first row. A
// line feed alone starts a new line; a character in the last column moves
// on to the next row at once. No I/O: bytes in, a picture out.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "art/picture.h"

namespace art {

// The art of `bytes` (an ANSI file; a byte 1Ah ends it) on a canvas
// `columns` wide (1 to kMaxColumns) into `p`, which it replaces: the rows
// down to the last one that something was drawn on, at least one. Bit 7 of
// the attributes is SGR 5's; p.ice is left for the caller. PabloDraw's
// 24-bit colours (ESC[0;R;G;Bt, ESC[1;R;G;Bt) and SGR 38/48 go into
// p.fg_rgb and p.bg_rgb. "" or what is wrong: the art would be taller than
// a picture may be (what was drawn above stays in `p`).
std::string read_ansi_canvas(std::span<const uint8_t> bytes, int columns, Picture& p);

}  // namespace art
