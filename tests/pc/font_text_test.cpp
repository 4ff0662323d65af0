// The font text reader that the ROM font and the viewer's fonts go through.
#include "pc/font_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "pc/cp437.h"
#include "pc/rom_font.h"

namespace {

// 256 blocks and nothing else, so glyph g's header is line 17 g + 1. Each
// glyph's top row spells its own number; glyph 41h names its character.
std::string font_text() {
    std::string t;
    for (int g = 0; g < 256; ++g) {
        char header[32];
        std::snprintf(header, sizeof header, "glyph %02X U+%04X\n", g, 0xE000 + g);
        t += g == 0x41 ? "glyph 41 U+0041 A\n" : header;
        for (int b = 7; b >= 0; --b) t += (g >> b & 1) ? '#' : '.';
        t += '\n';
        for (int r = 1; r < 16; ++r) t += r == 15 ? "#......#\n" : "........\n";
    }
    return t;
}

TEST(FontText, ReadsGlyphsAndTheirCodePoints) {
    std::string t = font_text();
    t.insert(t.find("glyph 01"), "\n# a comment between blocks\n\n");
    const pc::FontText f = pc::parse_font_text(t);
    ASSERT_EQ(f.error, nullptr) << f.error_line << ": " << f.error;
    for (int g = 0; g < 256; ++g) {
        EXPECT_EQ(f.font.glyphs[16 * g], g) << g;
        EXPECT_EQ(f.font.glyphs[16 * g + 15], 0x81) << g;
        EXPECT_EQ(f.font.unicode[g], g == 0x41 ? U'A' : char32_t(0xE000 + g)) << g;
    }
}

struct Bad {
    const char* what;
    std::string from, to;  // first occurrence replaced
    int line;
    const char* message;  // part of the error
};

TEST(FontText, RefusesWhatBreaksARuleWithItsLine) {
    // clang-format off
    const Bad cases[] = {
        {"lower-case glyph number", "glyph 0A",          "glyph 0a",          171,  "expected \"glyph NN"},
        {"no code point",           "glyph 02 U+E002",   "glyph 02",          35,   "expected \"glyph NN"},
        {"short code point",        "glyph 02 U+E002",   "glyph 02 U+E02",    35,   "expected \"glyph NN"},
        {"seven hex digits",        "glyph 02 U+E002",   "glyph 02 U+000E002", 35,  "expected \"glyph NN"},
        {"lower-case code point",   "glyph 02 U+E002",   "glyph 02 U+e002",   35,   "expected \"glyph NN"},
        {"surrogate",               "glyph 02 U+E002",   "glyph 02 U+D800",   35,   "not a Unicode code point"},
        {"past U+10FFFF",           "glyph 02 U+E002",   "glyph 02 U+110000", 35,   "not a Unicode code point"},
        {"character not the one",   "U+0041 A",          "U+0041 B",          1106, "not the one it names"},
        {"two characters",          "U+0041 A",          "U+0041 AB",         1106, "not the one it names"},
        {"glyph twice",             "glyph 03 U+E003",   "glyph 02 U+E003",   52,   "twice"},
        {"glyph left out",          "glyph 03 U+E003",   "glyph 04 U+E003",   52,   "missing"},
        {"stray text",              "glyph 03",          "hello\nglyph 03",   52,   "expected \"glyph NN"},
        {"pixel row too long",      "#......#\nglyph 01", "#.......#\nglyph 01", 17, "8 of"},
        {"pixel row of other marks","#......#\nglyph 01", "#..x...#\nglyph 01",  17, "8 of"},
        {"CR LF",                   "glyph 01 U+E001\n", "glyph 01 U+E001\r\n", 18,  "CR LF"},
        {"glyph cut short",         "#......#\nglyph 01", "glyph 01",          17,  "cut short"},
    };
    // clang-format on
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.what);
        std::string t = font_text();
        const size_t at = t.find(c.from);
        ASSERT_NE(at, std::string::npos);
        t.replace(at, c.from.size(), c.to);
        const pc::FontText f = pc::parse_font_text(t);
        ASSERT_NE(f.error, nullptr);
        EXPECT_EQ(f.error_line, c.line);
        EXPECT_NE(std::string(f.error).find(c.message), std::string::npos) << f.error;
    }
}

TEST(FontText, RefusesAFontThatEndsEarly) {
    const std::string t = font_text();
    const pc::FontText cut = pc::parse_font_text(t.substr(0, t.find("glyph FF")));
    EXPECT_EQ(cut.error_line, 17 * 255);
    EXPECT_NE(std::string(cut.error).find("before glyph FF"), std::string::npos);
    const pc::FontText mid = pc::parse_font_text(t.substr(0, t.find("glyph FF") + 34));
    EXPECT_NE(std::string(mid.error).find("cut short"), std::string::npos);
    EXPECT_NE(pc::parse_font_text("").error, nullptr);
}

TEST(RomFont, ShowsEachGlyphAsItsCodePage437Character) {
    for (int h : {16, 14, 8}) EXPECT_EQ(pc::rom_font(h).unicode, pc::kCp437) << h;
}

// The glyphs IBM's faces are told apart by, row by row from the top.
TEST(RomFont, FacesAreIbmsRomFonts) {
    struct Case {
        int height;
        uint8_t glyph;
        std::vector<std::string> rows;  // the rest blank
    };
    const std::string b = "........", f = "########";
    const std::vector<std::string> apostrophe = {b, "..##....", "..##....", "..##....", ".##....."};
    const std::vector<std::string> e_acute = {b,          "....##..", "...##...", "..##....",
                                              b,          ".#####..", "##...##.", "#######.",
                                              "##......", "##......", "##...##.", ".#####.."};
    for (const Case& c : std::vector<Case>{
             {16, 0xDC, {b, b, b, b, b, b, b, f, f, f, f, f, f, f, f, f}},  // lower half: rows 7-15
             {16, 0xDF, {f, f, f, f, f, f, f}},                             // upper half: rows 0-6
             {16, 0xCD, {b, b, b, b, b, f, b, f}},                          // double line: rows 5 and 7
             {16, 0x27, apostrophe},
             {16, 0x82, e_acute},
             {14, 0xDC, {b, b, b, b, b, b, b, f, f, f, f, f, f, f}},
             {14, 0xCD, {b, b, b, b, b, f, b, f}},
             {14, 0x27, apostrophe},
             {14,
              0x82,
              {b, "....##..", "...##...", "..##....", b, ".#####..", "##...##.", "#######.", "##......",
               "##...##.", ".#####.."}},
             {8, 0xDC, {b, b, b, b, f, f, f, f}},
             {8, 0xCD, {b, b, f, b, f}},
             {8, 0x27, {".##.....", ".##.....", "##......"}},
             {8, 0x82, {"...###..", b, ".####...", "##..##..", "######..", "##......", ".####..."}},
         }) {
        const pc::Font& font = pc::rom_font(c.height);
        ASSERT_EQ(font.height, c.height);
        for (int y = 0; y < 16; ++y) {
            std::string row;
            for (int x = 0; x < 8; ++x) row += (font.glyphs[16 * c.glyph + y] >> (7 - x) & 1) ? '#' : '.';
            const bool inside = y < int(c.rows.size());
            EXPECT_EQ(row, inside ? c.rows[size_t(y)] : b)
                << c.height << "-line face, glyph " << std::hex << int(c.glyph) << std::dec << ", row " << y;
        }
    }
}

}  // namespace
