#include "host/window/rasterizer.h"

#include <algorithm>
#include <array>

#include "pc/colour.h"
#include "pc/rom_font.h"

namespace host::raster {

View view_of(const pc::Machine& m, Phase phase) {
    View v;
    v.cells = m.video.data();
    v.columns = m.columns;
    v.rows = m.rows;
    // A page larger than video memory shows only what there is.
    while (v.rows > 0 && size_t(v.columns) * v.rows * 2 > pc::Machine::kVideoBytes) --v.rows;
    v.font = &pc::shown_font(m);
    v.cell_height = m.char_height;
    v.screen_lines = m.rows * m.char_height;
    v.aspect = m.aspect;
    v.cursor_col = m.cursor_col;
    v.cursor_row = m.cursor_row;
    v.cursor_start = m.cursor_start & 0x1F;
    v.cursor_end = m.cursor_end & 0x1F;
    // The BIOS keeps cursor shapes in the CGA's 8-line terms where both lines
    // fit them, and the VGA stretches those over taller rows: the default
    // underline 6-7 shows on lines 13-14 of 16 (11-12 of 14), the block 0-7
    // on 0-14 of 16.
    const int h = v.cell_height;
    if (h > 8 && v.cursor_start < 8 && v.cursor_end < 8) {
        v.cursor_start = v.cursor_start == 0 ? 0 : v.cursor_start * h / 8 + 1;
        v.cursor_end = v.cursor_end * h / 8;
    }
    v.cursor = v.cursor_start <= v.cursor_end && v.cursor_col < v.columns && v.cursor_row < v.rows;
    v.phase = phase;
    v.ice = m.ice;
    v.dots = m.dots;
    return v;
}

namespace {

constexpr auto kIndices = std::to_array<uint8_t>({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
static_assert(kIndices.size() == pc::kVgaPalette.size());

// `colours` maps a PC colour to the pixel value stored; with `kRgb`, a
// cell's own 24-bit colour goes before it. `kOwnFont`: v.glyphs, else the
// face (the screens, kept to the fewest steps a cell); `cw` the letters'
// dots, 8 or 9. What the loops read is copied first: the pixels written
// could alias the view.
template <bool kRgb, bool kOwnFont, int cw, typename Pixel, size_t N>
void rows(const View& v, int first, int count, Pixel* out, size_t stride,
          const std::array<Pixel, N> colours) {
    const int columns = v.columns;
    const bool ice = v.ice, text_shown = v.phase.text_shown;
    const bool cursor = v.cursor && v.phase.cursor_shown;
    const int cursor_row = v.cursor_row, cursor_col = v.cursor_col;
    const int cursor_start = v.cursor_start, cursor_end = v.cursor_end;
    const uint8_t* glyphs = kOwnFont ? v.glyphs : v.font->glyphs.data();
    const size_t glyph_bytes = kOwnFont ? size_t(v.glyph_lines) : 16;
    const int lines = v.cell_height, drawn = std::min<int>(lines, kOwnFont ? v.glyph_lines : v.font->height);
    const bool second_half = kOwnFont && v.glyphs_512;
    for (int r = 0; r < count; ++r) {
        const int row = first + r;
        const size_t at = size_t(row) * size_t(columns);
        const uint8_t* cell = v.cells + at * 2;
        Pixel* line0 = out + size_t(r) * lines * stride;
        for (int c = 0; c < columns; ++c, cell += 2) {
            const uint8_t ch = cell[0], attr = cell[1];
            Pixel bg = colours[ice ? attr >> 4 : pc::attr_bg(attr)];
            Pixel fg = colours[pc::attr_fg(attr)];
            if constexpr (kRgb) {
                if (const uint32_t rgb = v.bg_rgb[at + size_t(c)]; rgb != art::kNoRgb) bg = rgb;
                if (const uint32_t rgb = v.fg_rgb[at + size_t(c)]; rgb != art::kNoRgb) fg = rgb;
            }
            const bool hidden = !ice && pc::attr_blinks(attr) && !text_shown;
            // Line-drawing glyphs C0h-DFh carry their eighth column into the ninth.
            const bool extend = cw == 9 && ch >= 0xC0 && ch <= 0xDF;
            const bool cursor_here = cursor && row == cursor_row && c == cursor_col;
            const unsigned g = second_half && (attr & pc::kBrightBit) ? 256u + ch : ch;
            const uint8_t* gl = glyphs + glyph_bytes * g;
            Pixel* px = line0 + size_t(c) * cw;
            for (int y = 0; y < lines; ++y, px += stride) {
                // The cursor fills its scan lines across the whole cell, ninth dot too.
                const bool cursor_line = cursor_here && y >= cursor_start && y <= cursor_end;
                const unsigned bits = cursor_line ? 0xFFu : hidden || y >= drawn ? 0u : gl[y];
                for (int x = 0; x < 8; ++x) px[x] = (bits << x & 0x80) ? fg : bg;
                if constexpr (cw == 9) px[8] = (cursor_line || (extend && (bits & 1))) ? fg : bg;
            }
        }
    }
}

}  // namespace

namespace {

// rows() as `v` needs it: its letter width, its font, its colours.
template <typename Pixel, size_t N>
void rows_of(const View& v, int first, int count, Pixel* out, size_t stride,
             const std::array<Pixel, N>& colours, bool rgb) {
    const bool nine = cell_width_of(v) == 9;
    auto in = [&]<bool kRgb, bool kOwnFont>() {
        if (nine) rows<kRgb, kOwnFont, 9>(v, first, count, out, stride, colours);
        else rows<kRgb, kOwnFont, 8>(v, first, count, out, stride, colours);
    };
    if (rgb && v.glyphs) in.template operator()<true, true>();
    else if (rgb) in.template operator()<true, false>();
    else if (v.glyphs) in.template operator()<false, true>();
    else in.template operator()<false, false>();
}

}  // namespace

void draw_rows(const View& v, int first, int count, uint32_t* out, size_t stride) {
    rows_of(v, first, count, out, stride, v.palette, v.fg_rgb && v.bg_rgb);
}

void draw_rows_indexed(const View& v, int first, int count, uint8_t* out, size_t stride) {
    rows_of(v, first, count, out, stride, kIndices, false);
}

void draw(const View& v, Image& out) {
    out.width = width_of(v);
    out.height = height_of(v);
    out.pixels.assign(size_t(out.width) * out.height, 0);
    if (v.rows <= 0) return;
    const size_t w = size_t(out.width);
    if (out.height == lines_of(v)) return draw_rows(v, 0, v.rows, out.pixels.data(), w);
    std::vector<uint32_t> drawn(w * size_t(lines_of(v)));
    draw_rows(v, 0, v.rows, drawn.data(), w);
    for (int y = 0; y < out.height; ++y)
        std::copy_n(drawn.data() + size_t(drawn_line(v, y)) * w, w, out.pixels.data() + size_t(y) * w);
}

// The adapter's face in a picture: its glyphs 16 lines apart, as the
// 80x25 mode shows them; and the screen such art was drawn for.
constexpr int kFaceLines = 16;
constexpr int kDrawnForColumns = 80, kDrawnForLines = 400;

View view_of(const art::Picture& p, const pc::Font& face, bool aspect) {
    View v;
    v.cells = reinterpret_cast<const uint8_t*>(p.cells.data());
    v.columns = p.columns;
    v.rows = art::rows(p);
    v.font = &face;
    v.cell_height = kFaceLines;
    if (p.font) {
        v.glyphs = p.font->glyphs.data();
        v.glyph_lines = v.cell_height = p.font->height;
        v.glyphs_512 = p.font->count == 512;
    }
    v.ice = p.ice;
    v.dots = p.dots != 0 ? p.dots : p.font ? 8 : cell_width(p.columns);
    v.aspect = aspect;
    v.screen_lines = kDrawnForLines;
    v.screen_width = kDrawnForColumns * v.dots;
    v.palette = p.palette;
    if (art::has_rgb(p)) v.fg_rgb = p.fg_rgb.data(), v.bg_rgb = p.bg_rgb.data();
    return v;
}

}  // namespace host::raster
