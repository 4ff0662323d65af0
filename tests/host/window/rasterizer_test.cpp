#include <gtest/gtest.h>

#include <array>

#include "host/window/rasterizer.h"
#include "pc/bios_video.h"
#include "pc/colour.h"
#include "pc/rom_font.h"

namespace {

namespace raster = host::raster;

// One machine in 80x25 (or another mode) with a single cell set at (col,
// row), from 0, and the picture of it; `at` reads pixel (x, y) of that cell.
struct Picture {
    pc::Machine m;
    raster::Image img;
    int col = 0, row = 0;

    Picture(uint8_t ch, uint8_t attr, int c = 0, int r = 0, uint8_t mode = 0x03) : col(c), row(r) {
        pc::bios::set_mode(m, mode);
        m.cursor_start = 1, m.cursor_end = 0;  // no cursor unless a test asks
        put(ch, attr);
    }
    void put(uint8_t ch, uint8_t attr) {
        m.video[2 * (row * m.columns + col)] = ch;
        m.video[2 * (row * m.columns + col) + 1] = attr;
    }
    Picture& draw(raster::Phase p = {}) {
        raster::draw(raster::view_of(m, p), img);
        return *this;
    }
    uint32_t at(int x, int y) const {
        const int cw = raster::cell_width(m.columns);
        return img.pixels[size_t(row * m.char_height + y) * img.width + size_t(col * cw + x)];
    }
};

// Row y of glyph ch in the ROM font has pixel x set.
bool rom_bit(uint8_t ch, int x, int y) { return pc::rom_font().glyphs[16 * ch + y] >> (7 - x) & 1; }

TEST(RomFont, HasTheVgaShapesInCodePage437Order) {
    // Each glyph is 16 bytes, one per scan line from the top, with bit 7 as the leftmost pixel;
    // glyph n starts at byte 16 * n.
    const auto& g = pc::rom_font().glyphs;
    for (int y = 0; y < 16; ++y) {
        EXPECT_EQ(g[y], 0) << "glyph 00 is blank";
        EXPECT_EQ(g[16 * 0xDB + y], 0xFF) << "DBh is the full block";
        EXPECT_EQ(g[16 * 0xDD + y], 0xF0) << "DDh is the left half block";
    }
    EXPECT_EQ(g[16 * 0xC4 + 7], 0xFF);  // the horizontal line runs through row 7
    EXPECT_EQ(g[16 * 0xB3 + 0], 0x18);  // the vertical line's two middle columns
    EXPECT_EQ(pc::rom_font().unicode[0xC4], U'─');
}

TEST(Rasterizer, ColoursAreTheVgaPaletteOfForegroundAndBackground) {
    struct Case {
        uint8_t attr;
        uint32_t fg, bg;
    };
    // The high digit is the background, the low one the foreground: 68h is colour 8 on colour 6.
    // All stay below 80h, so blinking plays no part.
    for (const Case& c : std::to_array<Case>({
             {0x07, 0xAAAAAA, 0x000000},
             {0x1E, 0xFFFF55, 0x0000AA},
             {0x4F, 0xFFFFFF, 0xAA0000},
             {0x68, 0x555555, 0xAA5500},
             {0x7D, 0xFF55FF, 0xAAAAAA},
         })) {
        Picture p('A', c.attr);
        p.draw();
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 8; ++x)
                ASSERT_EQ(p.at(x, y), rom_bit('A', x, y) ? c.fg : c.bg)
                    << "attr " << std::hex << int(c.attr) << " pixel " << std::dec << x << "," << y;
    }
}

TEST(Rasterizer, NinthColumnRepeatsTheEighthOnlyForC0ToDF) {
    struct Case {
        uint8_t ch;
        bool repeats;
    };
    // DFh and E0h sit on either side of the range's upper end. Even a repeating glyph shows
    // background in rows where its own eighth pixel is clear, so the expectation is worked out row
    // by row.
    for (const Case& c : std::to_array<Case>({
             {0xB2, false},
             {0xC0, true},
             {0xC4, true},
             {0xDB, true},
             {0xDF, true},
             {0xE0, false},
             {0xB0, false},
             {'M', false},
         })) {
        Picture p(c.ch, 0x1F);
        p.draw();
        for (int y = 0; y < 16; ++y) {
            const bool set = c.repeats && rom_bit(c.ch, 7, y);
            ASSERT_EQ(p.at(8, y), set ? 0xFFFFFFu : 0x0000AAu)
                << std::hex << int(c.ch) << " row " << std::dec << y;
        }
    }
}

TEST(Rasterizer, BlinkingCellsHideTheirGlyphInTheOffPhaseOverADarkBackground) {
    Picture p(0xDB, 0xFC);  // blink, light grey background, light red glyph
    p.draw({.text_shown = true});
    EXPECT_EQ(p.at(3, 5), 0xFF5555u);
    p.draw({.text_shown = false});
    EXPECT_EQ(p.at(3, 5), 0xAAAAAAu) << "background bright bit cleared, glyph hidden";
    Picture steady(0xDB, 0x7C);
    steady.draw({.text_shown = false});
    EXPECT_EQ(steady.at(3, 5), 0xFF5555u) << "without bit 7 nothing blinks";
}

TEST(Rasterizer, IceTurnsBit7IntoTheBrightBackgroundInBothPhases) {
    // Half block: the left half shows the glyph's colour, the right the background.
    for (int n = 0; n < 8; ++n) {
        // For n = 3 this is BFh: white on background 3 with bit 7 set, which must come out as
        // palette entry 11.
        Picture p(0xDD, uint8_t(0x80 | n << 4 | 0x0F));
        p.m.ice = true;
        for (const bool shown : {true, false}) {
            p.draw({.text_shown = shown});
            EXPECT_EQ(p.at(2, 5), 0xFFFFFFu) << "glyph kept, bg " << n << " shown " << shown;
            EXPECT_EQ(p.at(6, 5), pc::kVgaPalette[8 + n]) << "bg " << n << " shown " << shown;
        }
    }
    Picture plain(0xDD, 0x1F);
    plain.m.ice = true;
    plain.draw();
    EXPECT_EQ(plain.at(6, 5), 0x0000AAu) << "without bit 7 the dark background stays";
}

TEST(Rasterizer, LetterSpacingOverridesTheModesCellWidth) {
    struct Case {
        int columns, dots, width;
    };
    // With `dots` at 0 the mode decides: 9 pixels at 80 columns, 8 at 132. Otherwise `dots` is the
    // width, so 132 * 9 = 1188.
    for (const Case& c : std::to_array<Case>({{80, 0, 720}, {80, 8, 640}, {132, 0, 1056}, {132, 9, 1188}})) {
        pc::Machine m;
        pc::bios::set_mode(m, 0x03);
        m.columns = uint8_t(c.columns);
        m.video[0] = 0xC4, m.video[1] = 0x0F;  // a line glyph: the ninth dot repeats the eighth
        raster::View v = raster::view_of(m);
        v.dots = c.dots;
        raster::Image img;
        raster::draw(v, img);
        EXPECT_EQ(img.width, c.width) << c.columns << " columns, dots " << c.dots;
        if (raster::cell_width_of(v) == 9) {
            EXPECT_EQ(img.pixels[size_t(7) * img.width + 8], 0xFFFFFFu);
        }
    }
}

TEST(Rasterizer, BlinkClockIs16FramesOnAnd16OffCursorTwiceAsFast) {
    struct Case {
        uint64_t frame;
        bool text, cursor;
    };
    // The frames sit on the edges: text turns at 16 and 32, the cursor at 8, 16, 24 and 32.
    for (const Case& c : std::to_array<Case>({
             {0, true, true},
             {7, true, true},
             {8, true, false},
             {15, true, false},
             {16, false, true},
             {24, false, false},
             {31, false, false},
             {32, true, true},
         })) {
        const raster::Phase p = raster::phase_at_frame(c.frame);
        EXPECT_EQ(p.text_shown, c.text) << c.frame;
        EXPECT_EQ(p.cursor_shown, c.cursor) << c.frame;
    }
    // At 70 frames a second, 228000 us is frame 15.96 and 229000 us is frame 16.03, both rounded
    // down.
    EXPECT_TRUE(raster::phase_at_us(228'000).text_shown);   // frame 15
    EXPECT_FALSE(raster::phase_at_us(229'000).text_shown);  // frame 16
    // Turns an hour on too, where a period of whole microseconds would have drifted past a turn.
    for (const uint64_t us : {uint64_t{0}, uint64_t{114'285}, uint64_t{3'600'000'000}}) {
        // A turn is the first microsecond of a frame divisible by 8, and must lie after the time
        // asked about even if that is a turn itself. From 114285, still in frame 7, the answer is
        // 114286. Eight frames last 114285.7 us, hence the upper bound.
        const uint64_t turn = raster::next_turn_us(us);
        EXPECT_GT(turn, us);
        EXPECT_EQ(turn * 70 / 1'000'000 % 8, 0u) << us;
        EXPECT_EQ((turn - 1) * 70 / 1'000'000 % 8, 7u) << us;
        EXPECT_LE(turn - us, 114'286u) << us;  // 8 frames
    }
}

TEST(Rasterizer, CursorFillsItsScanLinesInTheCellsForeground) {
    struct Case {
        uint8_t mode;
        int start, end;
        bool phase_shown;
        int first_lit, last_lit;  // -1: none
    };
    for (const Case& c : std::to_array<Case>({
             {0x03, 6, 7, true, 13, 14},  // the BIOS's CGA-style shapes stretch to 16 lines
             {0x03, 0, 7, true, 0, 14},
             {0x03, 4, 7, true, 9, 14},
             {0x03, 0, 15, true, 0, 15},
             {0x03, 9, 10, true, 9, 10},
             {0x03, 14, 31, true, 14, 15},  // end past the cell stops at its last line
             {0x03, 1, 0, true, -1, -1},    // start after end hides it
             {0x03, 6, 7, false, -1, -1},   // off half of its blink
             {0x2A, 6, 7, true, 11, 12},    // and to 14 lines
             {0x2A, 0, 7, true, 0, 12},
             {0x4E, 6, 7, true, 6, 7},  // 8 lines are the CGA's own
             {0x4E, 0, 7, true, 0, 7},
             {0x4E, 9, 10, true, -1, -1},  // below the row: not shown
         })) {
        Picture p(' ', 0x2E, 5, 3, c.mode);  // yellow on green
        p.m.cursor_col = 5, p.m.cursor_row = 3;
        p.m.cursor_start = uint8_t(c.start), p.m.cursor_end = uint8_t(c.end);
        p.draw({.text_shown = true, .cursor_shown = c.phase_shown});
        for (int y = 0; y < p.m.char_height; ++y)
            for (int x = 0; x < raster::cell_width(p.m.columns); ++x) {
                const bool lit = y >= c.first_lit && y <= c.last_lit;
                ASSERT_EQ(p.at(x, y), lit ? 0xFFFF55u : 0x00AA00u)
                    << "mode " << std::hex << int(c.mode) << std::dec << " cursor " << c.start << "-" << c.end
                    << " pixel " << x << "," << y;
            }
    }
}

TEST(Rasterizer, DrawsTheLoadedFontAndTheRomFontWithout) {
    pc::Font font;
    font.glyphs[16 * 'A' + 2] = 0x81;
    Picture p('A', 0x07);
    p.m.font = &font;
    p.draw();
    EXPECT_EQ(p.at(0, 2), 0xAAAAAAu);
    EXPECT_EQ(p.at(1, 2), 0x000000u);
    EXPECT_EQ(p.at(3, 4), 0x000000u) << "the loaded glyph's row 4 is empty";
    p.m.font = nullptr;
    p.draw();
    EXPECT_EQ(p.at(3, 4), rom_bit('A', 3, 4) ? 0xAAAAAAu : 0u);
}

// Each mode shows the face its BIOS loads, so its picture is the card's
// screen: 8x16 on 400 lines, 8x8 on 480, 8x14 on 560.
TEST(Rasterizer, EveryModeOfTheViewerShowsAtItsFullSize) {
    struct Case {
        uint8_t mode;
        int width, height;
    };
    for (const Case& c : std::to_array<Case>({
             {0x03, 720, 400},
             {0x4E, 720, 480},
             {0x21, 1056, 480},
             {0x2A, 800, 560},
             {0x22, 1056, 560},
             {0x23, 1056, 400},
             {0x2C, 720, 400},
         })) {
        SCOPED_TRACE(testing::Message() << "mode " << std::hex << int(c.mode));
        pc::Machine m;
        pc::bios::set_mode(m, c.mode);
        const std::size_t last = 2 * (std::size_t(m.columns) * m.rows - 1);
        m.video[last] = 0xDB;
        m.video[last + 1] = 0x0F;
        raster::Image img;
        raster::draw(raster::view_of(m), img);
        EXPECT_EQ(img.width, c.width);
        EXPECT_EQ(img.height, c.height);
        EXPECT_EQ(img.pixels.back(), 0xFFFFFFu) << "last cell's last pixel";
        EXPECT_EQ(img.pixels[size_t(c.height - 1) * c.width + c.width - raster::cell_width(m.columns) - 1],
                  0u)
            << "the cell before it is blank";
    }
}

// Block art builds colour edges from half blocks, which editors treat as one
// another's inverse: a red-over-blue upper half beside a blue-under-red lower
// half must look the same, line by line, in every face, or the edge steps.
TEST(Rasterizer, HalfBlocksMeetInEveryFace) {
    struct Case {
        uint8_t mode;    // its face: 16, 14 or 8 lines
        uint8_t first;   // drawn red on blue, beside
        uint8_t second;  // drawn blue on red
    };
    for (const Case& c : std::to_array<Case>({
             {0x03, 0xDF, 0xDC},  // upper, lower half
             {0x03, 0xDD, 0xDE},  // left, right half
             {0x2A, 0xDF, 0xDC},
             {0x2A, 0xDD, 0xDE},
             {0x4E, 0xDF, 0xDC},
             {0x4E, 0xDD, 0xDE},
         })) {
        Picture p(c.first, 0x14, 0, 0, c.mode);
        p.col = 1;
        p.put(c.second, 0x41);
        p.draw();
        bool red = false, blue = false;
        for (int y = 0; y < p.m.char_height; ++y)
            for (int x = 0; x < raster::cell_width(p.m.columns); ++x) {
                const uint32_t right = p.at(x, y), left = p.img.pixels[size_t(y) * p.img.width + size_t(x)];
                ASSERT_EQ(left, right) << "mode " << std::hex << int(c.mode) << " glyphs " << int(c.first)
                                       << "/" << int(c.second) << std::dec << " pixel " << x << "," << y;
                red |= left == 0xAA0000u, blue |= left == 0x0000AAu;
            }
        EXPECT_TRUE(red && blue) << "both halves show";
    }
}

// An art picture of one row of cells, drawn whole.
raster::Image draw_art(const art::Picture& p, raster::Phase phase = {}) {
    raster::View v = raster::view_of(p, pc::rom_font(), false);
    v.phase = phase;
    raster::Image img;
    img.width = raster::width_of(v), img.height = raster::height_of(v);
    img.pixels.assign(size_t(img.width) * img.height, 0xDEAD);
    raster::draw_rows(v, 0, v.rows, img.pixels.data(), size_t(img.width));
    return img;
}

art::Picture one_row(std::initializer_list<art::Cell> cells) {
    art::Picture p;
    p.columns = int(cells.size());
    p.cells = cells;
    return p;
}

TEST(Rasterizer, PicturesInTheirFontPaletteAndColours) {
    // In the adapter's face at 80 columns or fewer: 9-dot cells, C0h-DFh
    // carrying their eighth column; wider, 8 dots.
    art::Picture p = one_row({{0xC4, 0x0F}, {0xB3, 0x0F}});
    raster::Image img = draw_art(p);
    EXPECT_EQ(img.width, 18);
    EXPECT_EQ(img.height, 16);
    int line = 0;  // the horizontal bar of C4h
    while (line < 15 && (pc::rom_font().glyphs[16 * 0xC4 + size_t(line)] & 1) == 0) ++line;
    ASSERT_EQ(pc::rom_font().glyphs[16 * 0xC4 + size_t(line)] & 1, 1);
    EXPECT_EQ(img.pixels[size_t(line) * 18 + 8], 0xFFFFFFu) << "C4h's ninth dot";
    EXPECT_EQ(img.pixels[size_t(line) * 18 + 17], 0u) << "B3h has no ninth dot lit";
    // A glyph outside C0h-DFh keeps its ninth dot dark, whatever its eighth.
    for (const unsigned g : {0xB1u, 0xB2u, 0xFEu}) {
        int lit = 0;
        while (lit < 16 && (pc::rom_font().glyphs[16 * g + size_t(lit)] & 1) == 0) ++lit;
        if (lit == 16) continue;
        const raster::Image other = draw_art(one_row({{uint8_t(g), 0x0F}}));
        EXPECT_EQ(other.pixels[size_t(lit) * 9 + 7], 0xFFFFFFu) << g;
        EXPECT_EQ(other.pixels[size_t(lit) * 9 + 8], 0u) << g;
    }
    p.dots = 8;
    EXPECT_EQ(draw_art(p).width, 16) << "SAUCE's letter spacing rules";

    // Its own font: 8 dots, its height, and attribute bit 3 picks the second
    // half of 512 glyphs (still brightening the foreground).
    art::Picture f = one_row({{'a', 0x07}, {'a', 0x0F}});
    f.font = art::Font{4, 512, std::vector<uint8_t>(4 * 512, 0)};
    f.font->glyphs[4 * 'a'] = 0x80;
    f.font->glyphs[4 * (256 + 'a') + 3] = 0x80;
    f.font->glyphs[4 * 'a' + 1] = 0x01;
    img = draw_art(f);
    EXPECT_EQ(img.width, 16);
    EXPECT_EQ(img.height, 4);
    EXPECT_EQ(img.pixels[16 + 7], 0xAAAAAAu) << "bit 0 is the eighth dot";
    EXPECT_EQ(img.pixels[16], 0u);
    EXPECT_EQ(img.pixels[0], 0xAAAAAAu);
    EXPECT_EQ(img.pixels[3 * 16 + 8], 0xFFFFFFu) << "the second font's glyph, bright";
    EXPECT_EQ(img.pixels[8], 0u);
    // Its own font at 9 dots: line-drawing glyphs carry their eighth dot on.
    art::Picture nine = one_row({{0xC0, 0x07}, {0xBF, 0x07}});
    nine.font = art::Font{1, 256, std::vector<uint8_t>(256, 0x01)};
    nine.dots = 9;
    img = draw_art(nine);
    EXPECT_EQ(img.pixels[8], 0xAAAAAAu);
    EXPECT_EQ(img.pixels[17], 0u);

    // Its palette; 24-bit colours where a cell has them; blinking as the adapter.
    art::Picture c = one_row({{0xDB, 0x01}, {0xDB, 0x81}, {' ', 0x90}});
    c.palette[1] = 0x123456;
    c.palette[9] = 0x654321;
    EXPECT_EQ(draw_art(c).pixels[0], 0x123456u);
    EXPECT_EQ(draw_art(c, {false, true}).pixels[9], 0u) << "bit 7 blinks: hidden in the off phase";
    EXPECT_EQ(draw_art(c).pixels[18], c.palette[1]) << "a dark background, not a bright one";
    c.ice = true;
    EXPECT_EQ(draw_art(c, {false, true}).pixels[9], 0x123456u) << "iCE: nothing blinks";
    EXPECT_EQ(draw_art(c).pixels[18], 0x654321u) << "iCE: bit 7 a bright background";
    c.fg_rgb = {0xABCDEF, art::kNoRgb, art::kNoRgb};
    c.bg_rgb = {art::kNoRgb, art::kNoRgb, 0x0A0B0C};
    EXPECT_EQ(draw_art(c).pixels[0], 0xABCDEFu);
    EXPECT_EQ(draw_art(c).pixels[18], 0x0A0B0Cu);
}

}  // namespace
