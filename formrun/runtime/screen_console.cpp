/*
 * Keeps a text cursor and colours of its own and draws characters through them into the machine's
 * screen. Rows and columns count from 1, while the machine's cursor counts from 0, so code that
 * moves the cursor must end with sync_cursor. After a character in the last column, col stands at
 * kColumns + 1: the wrap is pending, and printing, positioning and reading the cursor each resolve
 * it.
 */
#include "formrun/runtime/screen_console.h"

#include <algorithm>

#include "pc/bios_video.h"
#include "pc/colour.h"

namespace formrun::runtime {

namespace {

// Down one row, scrolling the window when the cursor is on its last row.
void next_row(Screen& s) {
    // Does not sync the machine's cursor; callers do that once they have finished moving.
    s.col = 1;
    if (s.row < kRows) ++s.row;
    else pc::scroll_up(*s.m, 1, attribute(s), 0, 0, kRows - 1, kColumns - 1);
}

void put_glyph(Screen& s, uint8_t ch) {
    if (s.col > kColumns) next_row(s);  // the wrap waits for the next character
    pc::put_cell(*s.m, s.col, s.row, ch, attribute(s));
    ++s.col;
}

void home(Screen& s) {
    s.row = 1;
    s.col = 1;
}

}  // namespace

uint8_t attribute(const Screen& s) { return pc::text_attr(s.fg, s.bg); }

void sync_cursor(Screen& s) {
    s.m->cursor_row = static_cast<uint8_t>(s.row - 1);
    // A pending wrap has no cell of its own, so the visible cursor rests on the last column.
    s.m->cursor_col = static_cast<uint8_t>(std::min(s.col, kColumns) - 1);
}

void init(Screen& s, pc::Machine& m) {
    pc::bios::set_mode(m, 0x03);
    // Resets colours and position along with the old machine pointer, so `m` must be stored after
    // it.
    s = Screen{};
    s.m = &m;
    sync_cursor(s);
}

void put_char(Screen& s, uint8_t ch) {
    // The cursor keys treat a cursor past the end as standing on column 80.
    int col = std::min(s.col, kColumns);
    switch (ch) {
    case 7: pc::bell(*s.m); break;
    case 9:
        // Writes at least one blank and stops at columns 9, 17 and so on: from column 9 it goes to
        // 17. From column 73 it stops at 81, leaving the wrap pending.
        do put_glyph(s, ' ');
        while ((s.col - 1) % 8 != 0);
        break;
    case 10:
    case 13: next_row(s); break;
    case 11: home(s); break;
    // clear has already synced the cursor.
    case 12: clear(s); return;
    case 28: s.col = std::min(col + 1, kColumns); break;
    case 29: s.col = std::max(col - 1, 1); break;
    case 30:
        s.row = std::max(s.row - 1, 1);
        s.col = col;
        break;
    case 31:
        s.row = std::min(s.row + 1, kRows);
        s.col = col;
        break;
    default: put_glyph(s, ch); break;
    }
    sync_cursor(s);
}

void print(Screen& s, std::string_view text, bool newline) {
    // Text that does not fit in the rest of the row starts on a new one, unless it is already at
    // column 1. At column 71 ten characters fit and eleven break the line first.
    if (s.col != 1 && text.size() > static_cast<size_t>(kColumns + 1 - s.col)) line_break(s);
    for (char c : text) put_char(s, static_cast<uint8_t>(c));
    if (newline) line_break(s);
}

void line_break(Screen& s) {
    next_row(s);
    sync_cursor(s);
}

namespace {

// One coordinate moves to `to`; the other stays where the cursor reads as.
Error locate_one(Screen& s, int to, int last, int Screen::*moved) {
    if (to < 1 || to > last) return Error::IllegalFunctionCall;
    // Both are read before either is written, because a pending wrap changes both: row 5, column
    // 81 reads as row 6, column 1, and moving to column 10 then gives row 6.
    const int row = cursor_row(s), col = cursor_col(s);
    s.row = row;
    s.col = col;
    s.*moved = to;
    sync_cursor(s);
    return Error::None;
}

}  // namespace

Error locate_row(Screen& s, int row) { return locate_one(s, row, kRows, &Screen::row); }

Error locate_col(Screen& s, int col) { return locate_one(s, col, kColumns, &Screen::col); }

Error locate(Screen& s, int row, int col) {
    // Zero keeps that coordinate. Both are checked before anything moves, so a refused call leaves
    // the cursor where it was.
    if ((row != 0 && (row < 1 || row > kRows)) || (col != 0 && (col < 1 || col > kColumns)))
        return Error::IllegalFunctionCall;
    if (row != 0) locate_row(s, row);
    if (col != 0) locate_col(s, col);
    return Error::None;
}

// On the last row a pending wrap still reads as that row, since the scroll waits for the next
// character.
int cursor_row(const Screen& s) { return s.col > kColumns ? std::min(s.row + 1, kRows) : s.row; }

int cursor_col(const Screen& s) { return s.col > kColumns ? 1 : s.col; }

void set_colors(Screen& s, int fg, int bg) {
    s.fg = static_cast<uint8_t>(fg & 31);
    s.bg = static_cast<uint8_t>(bg & 7);
}

void set_foreground(Screen& s, int fg) { s.fg = static_cast<uint8_t>(fg & 31); }

void clear(Screen& s) {
    pc::fill_range(*s.m, 1, 1, kColumns, kRows, ' ', attribute(s));
    home(s);
    sync_cursor(s);
}

bool poll_key(Screen& s, Key& out) {
    if (!pc::key_waiting(*s.m)) return false;
    uint16_t k = pc::read_key(*s.m);
    // The low byte is the character and the high byte the scan code.
    out.ch = static_cast<uint8_t>(k & 0xFF);
    out.scan = static_cast<uint8_t>(k >> 8);
    return true;
}

double time_of_day(Screen& s) {
    pc::LocalTime t = pc::local_time(*s.m);
    // Whole hundredths are summed as an integer and divided once, so 23:59:59.99 gives 8639999 and
    // then 86399.99.
    int cs = ((t.hour * 60 + t.minute) * 60 + t.second) * 100 + t.hundredths;
    return cs / 100.0;
}

}  // namespace formrun::runtime
