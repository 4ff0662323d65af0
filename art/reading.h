// What the format readers share: filling a picture cell by cell in reading
// order, and the VGA's 6-bit palettes and fonts as the files store them.
#pragma once

#include <span>
#include <string>

#include "art/formats.h"

namespace art::reading {

// Cells in reading order, a row at a time added as the first cell of it comes.
struct Filler {
    Picture& p;
    size_t at = 0;
    // False, and nothing stored, when the picture is as tall as it may be.
    bool put(Cell c) {
        if (at == p.cells.size() && !add_row(p)) return false;
        p.cells[at++] = c;
        return true;
    }
    bool at_row_start() const { return at % size_t(p.columns) == 0; }
};

// What the user reads when a picture would be taller than row_limit.
std::string too_tall(int columns);

inline uint16_t word_at(std::span<const uint8_t> b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

// A palette register's 6-bit red, green and blue as 0xRRGGBB (3Fh is FFh,
// 2Ah is AAh, as the DAC drove the monitor).
uint32_t rgb_of_dac(const uint8_t* rgb);

// `count` glyphs of `height` lines each, from `bytes` (exactly that many).
Font font_of(std::span<const uint8_t> bytes, int height, int count);

}  // namespace art::reading
