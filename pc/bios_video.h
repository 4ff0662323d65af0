// INT 10h, the video BIOS of the emulated adapter: the services the programs
// call, over the machine's video state. Register values are the BIOS's own
// (coordinates from 0). Scrolling (functions 06h and 07h) is in machine.h.
#pragma once

#include <array>
#include <cstdint>

#include "pc/machine.h"

namespace pc::bios {

struct VideoMode {
    uint8_t number, columns, rows;
    uint8_t char_height;  // scan lines a character row: the ROM face the mode set loads
    uint16_t scan_lines;  // lines the adapter shows
};

// The text modes this adapter offers, each with the face its BIOS loads for
// it. Mode 21h is given the 60 rows that a drawing in it uses, like the other
// extended modes whose last row is the viewer's scroll row.
inline constexpr auto kVideoModes = std::to_array<VideoMode>({
    //  mode  columns rows height lines
    {0x03, 80, 25, 16, 400},   // the VGA's own 400-line text mode: its 8x16 face
    {0x4E, 80, 60, 8, 480},    // 480 lines hold 60 rows only of the 8x8 face
    {0x21, 132, 60, 8, 480},   // the same, 132 columns wide
    {0x2A, 100, 40, 14, 560},  // 40 rows of 16 lines would need 640, past the 600 of an SVGA
    {0x22, 132, 40, 14, 560},  //   screen: the 8x14 face is the tallest whose 40 rows fit
    {0x23, 132, 25, 16, 400},  // 25 rows on 400 lines, as mode 03h
    {0x2C, 80, 25, 16, 400},   // the same
});
static_assert(kVideoModes.size() == 7);
static_assert(
    [] {
        for (const VideoMode& v : kVideoModes)
            if (v.rows * v.char_height != v.scan_lines) return false;
        return true;
    }(),
    "a mode's rows of its face fill its scan lines");

// Whether the adapter has a mode of that number.
constexpr bool has_mode(uint8_t number) {
    for (const VideoMode& v : kVideoModes)
        if (v.number == number) return true;
    return false;
}

// The mode of that number, or null where the adapter has none.
constexpr const VideoMode* find_mode(uint8_t number) {
    for (const VideoMode& v : kVideoModes)
        if (v.number == number) return &v;
    return nullptr;
}

// AH=00h: the mode's geometry, its ROM face, display page 0, the cursor home
// in its power-on shape. Bit 7 of AL keeps video memory; otherwise the screen
// is blanked to 0720h cells. Unknown modes change nothing.
void set_mode(Machine& m, uint8_t al);
// AH=01h: start and end scan line; start > end hides the cursor.
void set_cursor_shape(Machine& m, uint8_t ch, uint8_t cl);
// AH=05h.
void set_display_page(Machine& m, uint8_t al);
// AX=1110h: loads a user font (CX glyphs from DX, BH bytes each, block BL)
// and sets the character height to BH and the rows to what it gives on the
// mode's scan lines.
void load_user_font(Machine& m, const Font& font, uint16_t cx, uint16_t dx, uint8_t bl, uint8_t bh);

}  // namespace pc::bios
