// Video modes, the built-in fonts and screens, and direct stores into the text
// buffer: the lowest layer of the viewer.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "artshow/runtime/text_console.h"
#include "pc/machine.h"

namespace artshow::video {

struct Video {
    pc::Machine* m = nullptr;
    runtime::TextConsole* con = nullptr;
    uint8_t row_limit = 26;  // the row on which the cell writer scrolls
    // Pictures of a drawing (--png, --record): the renderer ends before its
    // closing prompt, and with keep_rows the rows the cell writer scrolls off
    // the top are kept here. A row that finds the store full sets too_tall,
    // which ends the drawing: the picture is refused, however much input
    // would follow.
    std::vector<uint8_t>* scrolled_off = nullptr;
    bool keep_rows = true;
    bool too_tall = false;
    // `artshow FILE...`: Ctrl-C while drawing ends the drawing at once, with
    // no closing prompt, its key left in the result for the run to end on.
    bool ctrl_c_ends = false;
};
// The tallest picture of a drawing, in rows. The blank screen above a drawing
// that starts on the last row scrolls off first and is dropped later, so up
// to a screen more is kept; a full store means the drawing ran past them.
inline constexpr size_t kMaxScrolledOffRows = 100'000;
inline constexpr size_t kScrolledOffStore = kMaxScrolledOffRows + 256;

void init(Video& v, pc::Machine& m, runtime::TextConsole& con);

// The seven text modes, 0..6; labels are 11 characters. "" for an index past 6.
inline constexpr uint8_t kModeCount = 7;
std::string_view mode_label(uint8_t screen_mode);
uint8_t mode_columns(uint8_t screen_mode);  // 0..6
// The narrowest mode with at least `columns` columns (the first of equals),
// else the widest.
uint8_t mode_for_columns(int columns);

void set_mode(Video& v, uint8_t screen_mode);  // 0..6
void load_menu_font(Video& v);
void load_exit_font(Video& v);
void show_main_screen(Video& v);
void show_members_screen(Video& v);
void show_sites_screen(Video& v);

void highlight(Video& v, uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2);    // background blue bit set
void unhighlight(Video& v, uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2);  // background bits cleared

void set_colours(Video& v, uint8_t fg, uint8_t bg);
void set_foreground(Video& v, uint8_t fg);
void set_cursor_shape(Video& v);  // scan lines 9 to 10
void hide_cursor(Video& v);

// Offset of the cell (col, row), both from 1, in the current mode's columns.
inline uint16_t cell_offset(const Video& v, uint8_t col, uint8_t row) {
    return pc::cell_offset(v.m->columns, col, row);
}

// An attribute byte the cell writer takes: a type of its own, so that the
// character and the attribute cannot trade places in a call and still build.
enum class Attr : uint8_t {};

// The cell writer's scroll: rows 1 to the row limit up one; gives the row the
// position goes back to, the last drawing row (a value, so that the caller's
// position can stay in registers).
uint8_t scroll_at_row_limit(Video& v);

// Stores one cell at (col, row) and advances the caller's position. Inline:
// the renderer calls it for every character it draws.
inline void write_cell(Video& v, uint8_t& col, uint8_t& row, uint8_t ch, Attr attr) {
    pc::store_cell(*v.m, cell_offset(v, col, row), ch, uint8_t(attr));  // before any check of the position
    if (++col > 80) {  // 80 in every mode, whatever the column count
        col = 1;
        ++row;
    }
    if (row >= v.row_limit) row = scroll_at_row_limit(v);
}

}  // namespace artshow::video
