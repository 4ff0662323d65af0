// The size policy of a terminal host: whether the terminal can show the
// machine's screen, and the notice it shows instead when it cannot.
#pragma once

#include <string>

namespace pc {

// Columns and rows of a terminal; 0 when unknown (not a terminal), which
// counts as large enough.
struct TermSize {
    int cols = 0, rows = 0;
};

bool screen_fits(TermSize have, int cols, int rows);

// What a terminal too small for cols x rows shows: the longest wording that
// fits `have` wrapped at blanks, lines separated by '\n'; the shortest one cut
// to size when none does.
std::string too_small_notice(TermSize have, int cols, int rows);

}  // namespace pc
