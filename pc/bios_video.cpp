#include "pc/bios_video.h"

#include <algorithm>

namespace pc::bios {

void set_mode(Machine& m, uint8_t al) {
    const VideoMode* v = find_mode(al & 0x7F);
    if (!v) return;
    m.mode = v->number;
    m.columns = v->columns;
    m.rows = v->rows;
    m.char_height = v->char_height;
    m.font = nullptr;
    m.page = 0;
    m.cursor_col = 0;
    m.cursor_row = 0;
    m.cursor_start = 6;
    m.cursor_end = 7;
    if ((al & 0x80) == 0) fill_cells(m, 0, Machine::kVideoBytes / 2, ' ', 0x07);
}

void set_cursor_shape(Machine& m, uint8_t ch, uint8_t cl) {
    m.cursor_start = ch;
    m.cursor_end = cl;
}

void set_display_page(Machine& m, uint8_t al) { m.page = al; }

void load_user_font(Machine& m, const Font& font, uint16_t cx, uint16_t dx, uint8_t bl, uint8_t bh) {
    // The host shows one whole font at a time; a partial load or another
    // block is beyond what it can show.
    if (cx != 256 || dx != 0 || bl != 0 || bh == 0) return;
    const VideoMode* v = find_mode(m.mode);
    m.font = &font;
    m.char_height = bh;
    m.rows = static_cast<uint8_t>(std::min((v ? v->scan_lines : 400) / bh, 255));
}

}  // namespace pc::bios
