// A picture of text-mode art as a format reader leaves it: a grid of cells of
// any width, the font and palette it was drawn with, and how the adapter is
// to show bit 7 and the letters. No I/O: the readers fill it from bytes, the
// hosts draw it.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "pc/colour.h"

namespace art {

// The widest art known is 1024 columns (XBIN allows more, which nothing draws);
// as tall as the viewer's drawings keep.
inline constexpr int kMaxColumns = 1024;
inline constexpr int kMaxRows = 100'000;
// And no more cells than a 160-column picture of that height (32 MiB).
inline constexpr size_t kMaxCells = size_t(160) * kMaxRows;

struct Cell {
    uint8_t ch = ' ';
    uint8_t attr = 0x07;
};
// Two bytes a cell, character first, as in text video memory.
static_assert(sizeof(Cell) == 2);

// A 24-bit colour of a cell, or none: the attribute's palette colour.
inline constexpr uint32_t kNoRgb = 0xFF00'0000;

// A font of 256 or 512 glyphs, each `height` lines of 8 dots (bit 7 leftmost).
// With 512, attribute bit 3 picks glyphs 256-511 (and still brightens the
// foreground, as on the adapter).
struct Font {
    int height = 16;              // 1 to 32
    int count = 256;              // 256 or 512
    std::vector<uint8_t> glyphs;  // glyph g, line y at height * g + y
    const uint8_t* glyph(unsigned g) const { return glyphs.data() + size_t(height) * g; }
};
inline constexpr int kMaxFontHeight = 32;

struct Picture {
    int columns = 80;
    std::vector<Cell> cells;  // row-major, columns a row; a whole number of rows
    // Empty, or one per cell (Tundra's colours): kNoRgb where the attribute rules.
    std::vector<uint32_t> fg_rgb, bg_rgb;
    std::optional<Font> font;                            // none: the adapter's own face
    std::array<uint32_t, 16> palette = pc::kVgaPalette;  // 0xRRGGBB by colour number
    bool ice = false;                                    // bit 7 a bright background, nothing blinks
    bool legacy_aspect = false;                          // drawn for a 4:3 screen: rows stretched 1.35
    int dots = 0;                                        // letter width 8 or 9; 0: the mode's own
};

inline int rows(const Picture& p) { return p.columns > 0 ? int(p.cells.size() / size_t(p.columns)) : 0; }
inline Cell* row(Picture& p, int r) { return p.cells.data() + size_t(r) * size_t(p.columns); }
inline const Cell* row(const Picture& p, int r) { return p.cells.data() + size_t(r) * size_t(p.columns); }
inline bool has_rgb(const Picture& p) { return !p.fg_rgb.empty(); }

// The most rows a picture `columns` wide may have.
inline int row_limit(int columns) {
    return columns > 0 ? int(std::min<size_t>(kMaxRows, kMaxCells / size_t(columns))) : 0;
}

// One more row of blanks on black (what an empty cell of every format shows);
// false when the picture has row_limit rows already.
inline bool add_row(Picture& p) {
    if (rows(p) >= row_limit(p.columns)) return false;
    p.cells.resize(p.cells.size() + size_t(p.columns), Cell{' ', 0x00});
    if (has_rgb(p)) {
        p.fg_rgb.resize(p.cells.size(), kNoRgb);
        p.bg_rgb.resize(p.cells.size(), kNoRgb);
    }
    return true;
}

// Which glyph a cell shows: a 512-glyph font takes attribute bit 3 for its
// second half.
inline unsigned glyph_of(const Picture& p, Cell c) {
    return p.font && p.font->count == 512 && (c.attr & pc::kBrightBit) ? 256u + c.ch : c.ch;
}
inline unsigned background_of(const Picture& p, Cell c) { return pc::attr_bg(c.attr, p.ice); }
inline bool blinks(const Picture& p, Cell c) { return pc::attr_blinks(c.attr, p.ice); }

}  // namespace art
