// INT 10h video services of the emulated adapter, as thin functions over the
// machine. Register values are the BIOS's own (coordinates from 0).
#pragma once

#include <cstdint>
#include <vector>

#include "pc/machine.h"

namespace artshow::console::bios {

// What one INT 10h call was given, for tests that check register values.
struct Call {
    uint8_t ah = 0, al = 0, bh = 0, bl = 0, ch = 0, cl = 0, dh = 0, dl = 0;
    uint16_t cx = 0, dx = 0;
    const pc::Font* font = nullptr;   // ES:BP of a font load
};
using CallLog = std::vector<Call>;

struct Geometry {
    uint8_t mode, columns, rows;
};
// The text modes this adapter offers; false for any other mode number.
bool mode_geometry(uint8_t mode, Geometry& out);

// AH=00h. Bit 7 of AL keeps video memory; otherwise the screen is cleared.
// The BIOS font comes back either way. Unknown modes change nothing.
void set_mode(pc::Machine& m, uint8_t al, CallLog* log = nullptr);
// AH=01h: start and end scan line; start > end hides the cursor.
void set_cursor_shape(pc::Machine& m, uint8_t ch, uint8_t cl, CallLog* log = nullptr);
// AH=05h.
void set_display_page(pc::Machine& m, uint8_t al, CallLog* log = nullptr);
// AH=06h: scrolls the rectangle (CL,CH)-(DL,DH) up AL lines, the new lines
// blank in attribute BH; AL=0 or AL >= its height blanks it all.
void scroll_up(pc::Machine& m, uint8_t al, uint8_t bh, uint8_t ch, uint8_t cl, uint8_t dh,
               uint8_t dl, CallLog* log = nullptr);
// AX=1110h: loads a user font (CX glyphs from DX, BH bytes each, block BL)
// and sets the rows to what the glyph height gives on 400 scan lines.
void load_user_font(pc::Machine& m, const pc::Font& font, uint16_t cx, uint16_t dx, uint8_t bl,
                    uint8_t bh, CallLog* log = nullptr);

}  // namespace artshow::console::bios
