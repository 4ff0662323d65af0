#include "artshow/art_screen.h"

#include <algorithm>

#include "artshow/runtime/text_console.h"
#include "pc/rom_font.h"

namespace artshow::art_screen {

uint8_t mode_for(const art::Picture& p) { return video::mode_for_columns(p.columns); }

std::string cut_note(const art::Picture& p, uint8_t mode) {
    std::string note;
    const int columns = video::mode_columns(mode);
    if (p.columns > columns)
        note = std::to_string(p.columns) + " columns, of which the screen shows " + std::to_string(columns) +
               " (--png draws them all)";
    const bool own_font = p.font && !(p.font->height == 16 && p.font->count == 256);
    const bool own_palette = p.palette != pc::kVgaPalette;
    if (own_font || own_palette) {
        if (!note.empty()) note += "; ";
        note += std::string("its own ") +
                (own_font && own_palette ? "font and palette are"
                 : own_font              ? "font is"
                                         : "palette is") +
                " not shown on the screen (--png draws " + (own_font && own_palette ? "them)" : "it)");
    }
    return note;
}

void show(video::Video& v, const art::Picture& p, uint8_t mode, uint8_t speed, pc::Font& font) {
    pc::Machine& m = *v.m;
    video::set_mode(v, mode);
    if (p.font && p.font->height == 16 && p.font->count == 256) {
        font = pc::rom_font();  // its glyphs' code points, for the terminal
        std::copy(p.font->glyphs.begin(), p.font->glyphs.end(), font.glyphs.begin());
        m.font = &font;
    }
    m.ice = p.ice;
    m.dots = uint8_t(p.dots);
    const int shown = std::min<int>(p.columns, m.columns);
    const int screen_rows = v.row_limit - 1;
    for (int r = 0, rows = art::rows(p); r < rows; ++r) {
        int at = r + 1;
        if (at > screen_rows) at = video::scroll_at_row_limit(v);
        const art::Cell* cell = art::row(p, r);
        for (int c = 0; c < shown; ++c) pc::put_cell(m, c + 1, at, cell[c].ch, cell[c].attr);
        if (speed != 0) runtime::delay(*v.con, uint32_t(speed) * uint32_t(shown));
        if (runtime::key_pressed(*v.con)) break;
    }
}

}  // namespace artshow::art_screen
