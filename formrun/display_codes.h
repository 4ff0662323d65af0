// The in-line mark-up every FORMRUN screen is written in: colour, cursor,
// pause, clear, erase and SET-variable codes, printed on the screen console.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "formrun/runtime/errors.h"
#include "formrun/runtime/screen_console.h"

namespace formrun {

// Program-wide state: the remembered colours and the SET variables live for
// the whole run and are shared by every call, nested ones included.
struct State {
    runtime::Screen* screen = nullptr;
    int fg = 0;                      // 0..15
    int bg = 0;                      // 0..7
    std::array<std::string, 9> set;  // SET1..SET9
    int depth = 0;                   // SET nesting in progress
    int set_prints = 0;              // SET variables printed by the outermost call so far
};

// Deepest nesting of SET variables that print SET variables; a deeper one
// prints nothing, so a variable that shows itself cannot run away.
inline constexpr int kMaxSetDepth = 16;
// Most SET variables one outermost text may print, nested ones included; past
// it they print nothing. The depth limit alone still lets a variable that
// shows itself several times grow the work exponentially.
inline constexpr int kMaxSetPrints = 4096;

// Prints `text` at the cursor, acting on the codes. IllegalFunctionCall when a
// code hands the console a row or column it refuses; the text stops there.
Error display_text(State& s, std::string_view text);

// BASIC VAL over a number field (at most two characters are ever given):
// leading blanks, tabs and LFs skipped, a sign, "&H" hex, "&O" or "&" octal,
// decimals; stops at the first character that cannot continue; none is 0.
double number_field(std::string_view field);
// Nearest integer, a half going to the even neighbour.
int round_even(double v);

}  // namespace formrun
