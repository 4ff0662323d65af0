#include "artshow/runtime/text_console.h"

#include "pc/colour.h"
#include "pc/machine.h"

namespace artshow::runtime {

namespace {

// The waits run against an absolute deadline; once it lags this far behind
// (a key wait, a pause) it starts again from now instead of racing to catch up.
constexpr uint64_t kMaxLagUs = 100'000;

// Cells that would lie past video memory are not written.
void put(TextConsole& c, int col, int row, uint8_t ch, uint8_t attr) {
    if (pc::cell_in_memory(c.m->columns, col, row))
        pc::store_cell(*c.m, pc::cell_offset(c.m->columns, col, row), ch, attr);
}

void blank_row(TextConsole& c, int row) {
    pc::fill_range(*c.m, c.win_left, row, c.win_right, row, ' ', c.attr);
}

// The window's columns from `row` to its bottom move one row up (or down), as
// the BIOS scrolls a rectangle; the row left behind comes in blank.
void scroll_rows(TextConsole& c, int row, bool up) {
    auto from0 = [](int v) { return static_cast<uint8_t>(v - 1); };
    if (up)
        pc::scroll_up(*c.m, 1, c.attr, from0(row), from0(c.win_left), from0(c.win_bottom),
                      from0(c.win_right));
    else
        pc::scroll_down(*c.m, 1, c.attr, from0(row), from0(c.win_left), from0(c.win_bottom),
                        from0(c.win_right));
}

void sync_cursor(TextConsole& c) {
    c.m->cursor_col = static_cast<uint8_t>(c.x - 1);
    c.m->cursor_row = static_cast<uint8_t>(c.y - 1);
}

// Rows from `row` to the window's bottom move up one; the bottom comes in blank.
void remove_row(TextConsole& c, int row) { scroll_rows(c, row, true); }

void line_feed(TextConsole& c) {
    if (c.y >= c.win_bottom) remove_row(c, c.win_top);
    else ++c.y;
}

void put_char(TextConsole& c, uint8_t ch) {
    switch (ch) {
    case 7: pc::bell(*c.m); return;
    case 8:
        if (c.x > c.win_left) --c.x;
        return;
    case 10: line_feed(c); return;
    case 13: c.x = c.win_left; return;
    default:
        put(c, c.x, c.y, ch, c.attr);
        if (c.x >= c.win_right) {
            c.x = c.win_left;
            line_feed(c);
        } else {
            ++c.x;
        }
    }
}

}  // namespace

void init(TextConsole& c, pc::Machine& m) {
    c = TextConsole{};
    c.m = &m;
    sync_cursor(c);
}

void set_foreground(TextConsole& c, uint8_t fg) {
    c.attr = static_cast<uint8_t>((c.attr & pc::kBackgroundBits) | pc::foreground_bits(fg));
}

void set_background(TextConsole& c, uint8_t bg) {
    c.attr = static_cast<uint8_t>((c.attr & ~pc::kBackgroundBits) | ((bg & 7) << 4));
}

void set_window(TextConsole& c, uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2) {
    // A rectangle that does not fit the screen is refused, leaving the old one.
    if (x1 < 1 || x1 > x2 || x2 > c.m->columns || y1 < 1 || y1 > y2) return;
    if (!pc::cell_in_memory(c.m->columns, x2, y2)) return;
    c.win_left = x1;
    c.win_top = y1;
    c.win_right = x2;
    c.win_bottom = y2;
    c.x = x1;
    c.y = y1;
    sync_cursor(c);
}

void clear_window(TextConsole& c) {
    for (int y = c.win_top; y <= c.win_bottom; ++y) blank_row(c, y);
    c.x = c.win_left;
    c.y = c.win_top;
    sync_cursor(c);
}

void go_to(TextConsole& c, uint8_t col, uint8_t row) {
    int x = c.win_left + col - 1, y = c.win_top + row - 1;
    if (col < 1 || row < 1 || x > c.win_right || y > c.win_bottom) return;
    c.x = static_cast<uint8_t>(x);
    c.y = static_cast<uint8_t>(y);
    sync_cursor(c);
}

uint8_t where_x(const TextConsole& c) { return static_cast<uint8_t>(c.x - c.win_left + 1); }
uint8_t where_y(const TextConsole& c) { return static_cast<uint8_t>(c.y - c.win_top + 1); }

void write(TextConsole& c, std::string_view text) {
    for (char ch : text) put_char(c, static_cast<uint8_t>(ch));
    sync_cursor(c);
}

void write_char(TextConsole& c, uint8_t ch) {
    put_char(c, ch);
    sync_cursor(c);
}

void line_break(TextConsole& c) {
    c.x = c.win_left;
    line_feed(c);
    sync_cursor(c);
}

void insert_line(TextConsole& c) { scroll_rows(c, c.y, false); }

void delete_line(TextConsole& c) { remove_row(c, c.y); }

uint8_t read_char(TextConsole& c) {
    if (c.pending_scan >= 0) {
        auto scan = static_cast<uint8_t>(c.pending_scan);
        c.pending_scan = -1;
        return scan;
    }
    uint16_t k = pc::read_key(*c.m);
    auto ch = static_cast<uint8_t>(k & 0xFF);
    if (ch == 0) c.pending_scan = k >> 8;
    return ch;
}

void delay(TextConsole& c, uint32_t ms) {
    if (ms == 0) return;
    uint64_t now = pc::now_us(*c.m);
    if (c.deadline_us + kMaxLagUs < now) c.deadline_us = now;
    c.deadline_us += uint64_t{ms} * 1000;
    pc::sleep_until_us(*c.m, c.deadline_us);
}

void no_sound(TextConsole&) {
    // The emulated machine has no speaker tone to stop; the call stays so the
    // program's order of operations is kept.
}

}  // namespace artshow::runtime
