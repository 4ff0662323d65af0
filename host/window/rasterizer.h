// Text video memory as the VGA put it on the monitor: one function from the
// machine's state to RGB pixels, shared by the window and the PNG pictures.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "art/picture.h"
#include "pc/colour.h"
#include "pc/machine.h"

namespace host::raster {

// 9-dot cells in the 80-column modes; the wider modes ran the 8-dot clock
// (1056 pixels for 132 columns), so they get 8-pixel cells.
inline constexpr int cell_width(int columns) { return columns <= 80 ? 9 : 8; }

// The VGA's blink clock: the 70 Hz vertical rate, text blinks every 32
// frames (16 shown, 16 hidden), the cursor every 16.
inline constexpr uint64_t kFrameUs = 1'000'000 / 70;
struct Phase {
    bool text_shown = true;  // attribute bit 7 cells show their glyph
    bool cursor_shown = true;
};
inline constexpr Phase phase_at_frame(uint64_t frame) { return {(frame & 16) == 0, (frame & 8) == 0}; }
inline constexpr Phase phase_at_us(uint64_t us) { return phase_at_frame(us * 70 / 1'000'000); }
// The first microsecond, after `us`, of a frame where the phase may turn
// (every 8th), counted as phase_at_us counts: a 70th of a second does not
// divide into microseconds, so a fixed period would drift from it.
inline constexpr uint64_t next_turn_us(uint64_t us) {
    const uint64_t frame = (us * 70 / 1'000'000 / 8 + 1) * 8;
    return (frame * 1'000'000 + 69) / 70;
}

// What the rasterizer reads: a grid of cells (character, attribute), the
// font and the lines of a character row, the cursor and the blink phase. A
// screen is video memory's cells in the adapter's face; an art picture is its
// own cells, in its own font and palette if it has them.
struct View {
    const uint8_t* cells = nullptr;  // row-major, 2 bytes a cell
    int columns = 80, rows = 25;
    const pc::Font* font = nullptr;        // the adapter's face; never null
    int cell_height = 16;                  // lines a cell row; glyph rows past the font's height are blank
    bool cursor = false;                   // draw the cursor (in range, start <= end)
    int cursor_col = 0, cursor_row = 0;    // from 0
    int cursor_start = 6, cursor_end = 7;  // scan lines
    Phase phase;
    bool ice = false;  // bit 7: bright background, no blinking
    int dots = 0;      // letter width 8 or 9; 0: cell_width(columns)
    // Shown as a 4:3 monitor showed the screen, which had `screen_lines`
    // lines `screen_width` dots wide (0: the cells' own width).
    bool aspect = false;
    int screen_lines = 400;
    int screen_width = 0;
    // A picture's own font instead of the face: glyphs `glyph_lines` lines
    // apart; with `glyphs_512`, attribute bit 3 picks glyphs 256-511.
    const uint8_t* glyphs = nullptr;
    int glyph_lines = 16;
    bool glyphs_512 = false;
    std::array<uint32_t, 16> palette = pc::kVgaPalette;  // 0xRRGGBB by colour number
    // Null, or a cell's own 24-bit colours, one per cell (art::kNoRgb: the palette's).
    const uint32_t* fg_rgb = nullptr;
    const uint32_t* bg_rgb = nullptr;
};

// The visible page of `m` as the adapter shows it at `phase`.
View view_of(const pc::Machine& m, Phase phase = {});
// Art picture `p` whole, at any width, in its font (else the adapter's 16-line
// `face`), palette and 24-bit colours. Letters are 9 dots where the picture
// says, or where it is in the face at 80 columns or fewer (as the mode would
// show it); a font of the picture's own is drawn 8 dots wide, as its editor
// drew it. With `aspect` it is stretched as the 80-column screen it was drawn
// for, 400 lines as tall as 3/4 of 720 dots (9-dot letters) or of 640 (8-dot),
// whatever its own width.
View view_of(const art::Picture& p, const pc::Font& face, bool aspect);

inline int cell_width_of(const View& v) { return v.dots != 0 ? v.dots : cell_width(v.columns); }
inline int width_of(const View& v) { return v.columns * cell_width_of(v); }
// The lines the cells make.
inline int lines_of(const View& v) { return v.rows * v.cell_height; }

// With `aspect`, every line is as tall as a 4:3 monitor made a line of the
// screen: its width * 3/4 over its lines (720x400: 400 lines shown as 540,
// 1.35). The picture repeats lines in a fixed pattern, never blends them, and
// is never shrunk. Without, shown and drawn lines are the same.
struct Stretch {
    int64_t num = 1, den = 1;  // shown lines per drawn line
};
inline Stretch stretch_of(const View& v) {
    const int64_t num = int64_t(v.screen_width != 0 ? v.screen_width : width_of(v)) * 3,
                  den = int64_t(v.screen_lines) * 4;
    return v.aspect && den > 0 && num > den ? Stretch{num, den} : Stretch{};
}
// The shown line where drawn line `line` starts (lines_of(v): the height).
inline int shown_line(const View& v, int line) {
    const Stretch s = stretch_of(v);
    return int((line * s.num + s.den - 1) / s.den);
}
// The drawn line that shown line `y` repeats.
inline int drawn_line(const View& v, int y) {
    const Stretch s = stretch_of(v);
    return int(y * s.den / s.num);
}
inline int height_of(const View& v) { return shown_line(v, lines_of(v)); }

// Cell rows [first, first + count) into `out` as 0x00RRGGBB, `stride` pixels
// a line: cell_height lines per cell row.
void draw_rows(const View& v, int first, int count, uint32_t* out, size_t stride);
// The same pixels as PC colour numbers 0-15 (what a palette PNG stores).
void draw_rows_indexed(const View& v, int first, int count, uint8_t* out, size_t stride);

// Every shown line of `v` in order, as colour numbers (a uint8_t band) or
// as 0x00RRGGBB (a uint32_t band): the cell rows drawn one at a time into
// `band` (width_of(v) * cell_height), each line handed to `put` as often as
// the stretch repeats it. Stops at the first `put` that returns false, and
// says whether none did.
template <typename Pixel, typename Put>
bool put_lines(const View& v, Pixel* band, Put&& put) {
    static_assert(std::is_same_v<Pixel, uint8_t> || std::is_same_v<Pixel, uint32_t>);
    const size_t w = size_t(width_of(v));
    for (int row = 0, y = 0; row < v.rows; ++row) {
        if constexpr (std::is_same_v<Pixel, uint8_t>) draw_rows_indexed(v, row, 1, band, w);
        else draw_rows(v, row, 1, band, w);
        for (const int end = shown_line(v, (row + 1) * v.cell_height); y < end; ++y)
            if (!put(band + size_t(drawn_line(v, y) - row * v.cell_height) * w)) return false;
    }
    return true;
}

struct Image {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB, row-major
};
// The whole picture as shown, stretched when v.aspect says.
void draw(const View& v, Image& out);

}  // namespace host::raster
