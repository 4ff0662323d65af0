// The 80x25 screen console FORMRUN prints on, with the wrap that waits for the
// next character, the window of rows 1 to 24 and the control bytes it obeys.
#pragma once

#include <cstdint>
#include <string_view>

#include "formrun/runtime/errors.h"
#include "pc/ansi_sys.h"
#include "pc/machine.h"

namespace formrun::runtime {

struct Screen {
    pc::Machine* m = nullptr;
    uint8_t fg = 7, bg = 0;  // current colours
    int row = 1;             // 1..24
    int col = 1;             // 1..81; 81 means past the end of the row
    // The ANSI console driver: its colours and saved position outlive each
    // opening of the console device, which shares the cursor.
    pc::ansi_sys::State dos;
};

inline constexpr int kRows = 24;  // the text window; row 25 is never written
inline constexpr int kColumns = 80;

// One key as the keyboard poll reports it: ch == 0 marks an extended key.
struct Key {
    uint8_t ch = 0;
    uint8_t scan = 0;
};

// Puts the machine in 80x25 colour text mode, blank, cursor at row 1, column 1,
// colours 7 on 0.
void init(Screen& s, pc::Machine& m);

// One byte at the cursor, obeying control bytes 7, 9, 10, 11, 12, 13, 28-31.
void put_char(Screen& s, uint8_t ch);
// A string: preceded by a line break when longer than the rest of the row
// (unless the cursor is in column 1), then its bytes, then a line break when
// `newline`.
void print(Screen& s, std::string_view text, bool newline = false);
void line_break(Screen& s);

// Rows 1..24, columns 1..80; 0 keeps that coordinate. Anything else is
// IllegalFunctionCall and the cursor does not move.
Error locate(Screen& s, int row, int col);
// The same for one coordinate, where 0 is an error like any other value out of
// range: erasing left of column 1 must fail, not stand still.
Error locate_row(Screen& s, int row);
Error locate_col(Screen& s, int col);
// A cursor past column 80 reads as column 1 of the next row (row 24 staying 24).
int cursor_row(const Screen& s);
int cursor_col(const Screen& s);

void set_colors(Screen& s, int fg, int bg);
void set_foreground(Screen& s, int fg);
void clear(Screen& s);  // blank in the current background, cursor home
// The attribute byte the current colours give (a foreground of 16 or more blinks).
uint8_t attribute(const Screen& s);
// Puts the machine's hardware cursor where the console cursor stands.
void sync_cursor(Screen& s);

// Polls without waiting; true and the key when one was waiting.
bool poll_key(Screen& s, Key& out);
// Seconds since midnight with hundredths, as DOS reports the time of day.
double time_of_day(Screen& s);

}  // namespace formrun::runtime
