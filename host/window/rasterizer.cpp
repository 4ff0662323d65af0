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

// `colours` maps a PC colour to the pixel value stored.
template <typename Pixel, size_t N>
void rows(const View& v, int first, int count, Pixel* out, size_t stride,
          const std::array<Pixel, N>& colours) {
    const int cw = cell_width_of(v);
    const uint8_t* glyphs = v.font->glyphs.data();
    const int lines = v.cell_height, drawn = std::min<int>(lines, v.font->height);
    for (int r = 0; r < count; ++r) {
        const int row = first + r;
        const uint8_t* cell = v.cells + size_t(row) * v.columns * 2;
        Pixel* line0 = out + size_t(r) * lines * stride;
        for (int c = 0; c < v.columns; ++c, cell += 2) {
            const uint8_t ch = cell[0], attr = cell[1];
            const Pixel bg = colours[pc::attr_bg(attr, v.ice)];
            const Pixel fg = colours[pc::attr_fg(attr)];
            const bool hidden = pc::attr_blinks(attr, v.ice) && !v.phase.text_shown;
            // Line-drawing glyphs C0h-DFh carry their eighth column into the ninth.
            const bool extend = cw == 9 && ch >= 0xC0 && ch <= 0xDF;
            const bool cursor_here =
                v.cursor && v.phase.cursor_shown && row == v.cursor_row && c == v.cursor_col;
            const uint8_t* g = glyphs + 16 * ch;
            Pixel* px = line0 + size_t(c) * cw;
            for (int y = 0; y < lines; ++y, px += stride) {
                // The cursor fills its scan lines across the whole cell, ninth dot too.
                const bool cursor_line = cursor_here && y >= v.cursor_start && y <= v.cursor_end;
                const unsigned bits = cursor_line ? 0xFFu : hidden || y >= drawn ? 0u : g[y];
                for (int x = 0; x < 8; ++x) px[x] = (bits << x & 0x80) ? fg : bg;
                if (cw == 9) px[8] = (cursor_line || (extend && (bits & 1))) ? fg : bg;
            }
        }
    }
}

}  // namespace

void draw_rows(const View& v, int first, int count, uint32_t* out, size_t stride) {
    rows(v, first, count, out, stride, pc::kVgaPalette);
}

void draw_rows_indexed(const View& v, int first, int count, uint8_t* out, size_t stride) {
    rows(v, first, count, out, stride, kIndices);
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

int picture_cell_width(const art::Picture& p) {
    if (p.dots != 0) return p.dots;
    return p.font ? 8 : cell_width(p.columns);
}

// The adapter's face in a picture: its glyphs 16 lines apart, as the
// 80x25 mode shows them.
constexpr int kFaceLines = 16;

int picture_cell_height(const art::Picture& p) { return p.font ? p.font->height : kFaceLines; }

namespace {

// `colour(index, rgb)` gives the pixel of palette entry `index`, or of the
// cell's 24-bit colour `rgb` where it has one (art::kNoRgb: none).
template <typename Pixel, typename Colour>
void picture_rows(const art::Picture& p, const pc::Font& face, Phase phase, int first, int count, Pixel* out,
                  size_t stride, Colour colour) {
    const int cw = picture_cell_width(p), ch = picture_cell_height(p);
    const bool rgb = art::has_rgb(p);
    for (int r = 0; r < count; ++r) {
        const int row = first + r;
        const art::Cell* cell = art::row(p, row);
        const size_t at = size_t(row) * size_t(p.columns);
        Pixel* line0 = out + size_t(r) * size_t(ch) * stride;
        for (int c = 0; c < p.columns; ++c) {
            const art::Cell cl = cell[c];
            const Pixel bg = colour(art::background_of(p, cl), rgb ? p.bg_rgb[at + size_t(c)] : art::kNoRgb);
            const Pixel fg = colour(pc::attr_fg(cl.attr), rgb ? p.fg_rgb[at + size_t(c)] : art::kNoRgb);
            const bool hidden = art::blinks(p, cl) && !phase.text_shown;
            const unsigned g = art::glyph_of(p, cl);
            const uint8_t* glyph = p.font ? p.font->glyph(g) : face.glyphs.data() + size_t(kFaceLines) * g;
            // Line-drawing glyphs C0h-DFh carry their eighth column into the ninth.
            const bool extend = cw == 9 && cl.ch >= 0xC0 && cl.ch <= 0xDF;
            Pixel* px = line0 + size_t(c) * size_t(cw);
            for (int y = 0; y < ch; ++y, px += stride) {
                const unsigned bits = hidden ? 0u : glyph[y];
                for (int x = 0; x < 8; ++x) px[x] = (bits << x & 0x80) ? fg : bg;
                if (cw == 9) px[8] = (extend && (bits & 1)) ? fg : bg;
            }
        }
    }
}

}  // namespace

void draw_picture_rows(const art::Picture& p, const pc::Font& face, Phase phase, int first, int count,
                       uint32_t* out, size_t stride) {
    picture_rows(p, face, phase, first, count, out, stride,
                 [&](unsigned i, uint32_t rgb) { return rgb != art::kNoRgb ? rgb : p.palette[i]; });
}

void draw_picture_rows_indexed(const art::Picture& p, const pc::Font& face, Phase phase, int first, int count,
                               uint8_t* out, size_t stride) {
    picture_rows(p, face, phase, first, count, out, stride, [](unsigned i, uint32_t) { return uint8_t(i); });
}

}  // namespace host::raster
