// The size policy of a terminal host: whether the terminal can show the
// machine's screen (all of it, or through a viewport when a row or two
// short), which rows a viewport shows, and the notice shown instead when the
// terminal is smaller still.
#pragma once

#include <string>

namespace host {

// Columns and rows of a terminal; 0 when unknown (not a terminal), which
// counts as large enough.
struct TermSize {
    int cols = 0, rows = 0;
};

// Rows a terminal may lack and still show the screen, through a viewport.
inline constexpr int kViewportSlack = 2;

// Whether `have` shows a cols x rows screen, whole or through a viewport.
bool screen_fits(TermSize have, int cols, int rows);

// The key that ends the program while the notice hides its screen (Ctrl-C,
// as a key word's character code); every other key is dropped then.
inline constexpr unsigned char kNoticeLeaveKey = 3;

// What a terminal too small for cols x rows shows: the size it needs and how
// to leave, in the longest wording that fits `have` wrapped at blanks, lines
// separated by '\n'; the shortest one cut to size when none does.
std::string too_small_notice(TermSize have, int cols, int rows);

// The first row (0-based) a viewport of `shown` rows shows of a screen of
// `rows`, moved as little as it takes from `top` to keep the cursor's row
// (-1: no cursor shown) and the rows that changed (first to last, -1: none)
// in view. When not all fit, what changed wins over a cursor elsewhere (one
// parked at home while a prompt cycles), and of more changed rows than fit,
// those around the cursor, else the first ones.
int viewport_top(int top, int rows, int shown, int cursor_row, int first_changed, int last_changed);

}  // namespace host
