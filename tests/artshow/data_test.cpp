// The built-in fonts and screen images: what the rest of the viewer relies on
// being at fixed places, and the generator's refusal of malformed sources.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "artshow/data/data.h"
#include "pc/cp437.h"
#include "pc/machine.h"
#include "tests/support/support.h"

namespace {

using artshow::data::ScreenImage;

// Columns and rows count from 1, as on the screen. A cell is two bytes, the character and then its
// attribute, which is why attr_at reads one byte further on.
uint8_t ch_at(const ScreenImage& s, int col, int row) { return s[pc::cell_offset(80, col, row)]; }
uint8_t attr_at(const ScreenImage& s, int col, int row) { return s[pc::cell_offset(80, col, row) + 1u]; }
// The result holds raw code page 437 bytes, one a cell, so a caller has to convert it before
// printing it. Nothing here stops at column 80: col + len - 1 must stay within the row.
std::string text_at(const ScreenImage& s, int col, int row, size_t len) {
    return test_support::cell_text(s, 80, col, row, static_cast<int>(len));
}
// A font is one flat array of 16 bytes a glyph, a byte for each row of eight pixels. Glyph 41h,
// for example, takes bytes 1040 to 1055.
bool glyph_empty(const pc::Font& f, int g) {
    for (int r = 0; r < 16; ++r)
        if (f.glyphs[16 * g + r] != 0) return false;
    return true;
}

// The place is that of the first byte, leading spaces included: " v" at column 43 puts the v in
// column 44.
struct FixedText {
    int col, row;
    std::string text;  // code page 437 bytes; \x01 \x02 \x18 \x19 are the menu font's arrows
};

// Each hex escape must be followed by a character that is no hex digit, here / or >, or the
// compiler would take that into the escape too. So every arrow stays one byte and fills one cell.
// Only characters are compared, not colours.
TEST(BuiltinMainScreen, FixedTextsStandAtTheirColumnsAndRows) {
    const FixedText texts[] = {
        {7, 10, "ANSi Files"},
        {43, 10, " v"},
        {27, 13, "Settings"},
        {59, 13, "Functions"},
        {24, 15, "Screen Mode"},
        {24, 17, "Display Speed"},
        {24, 19, "File Mask"},
        {24, 22, "Current File:"},
        {24, 24, "Artist:"},
        {52, 15, "<TAB> Toggle Screen Mode"},
        {52, 16, "<\x01/\x02> Change Display Speed"},
        {50, 17, "<SPACE> Change File Mask"},
        {52, 18, "<\x18/\x19> Change Current File"},
        {53, 20, "<F1> Display VoRN Members"},
        {53, 21, "<F2> Display VoRN Sites"},
        {52, 23, "<ESC> Exit to OS"},
    };
    const ScreenImage& s = artshow::data::main_screen();
    for (const FixedText& t : texts)
        EXPECT_EQ(text_at(s, t.col, t.row, t.text.size()), t.text)
            << "at column " << t.col << ", row " << t.row << ": "
            << pc::cp437_to_utf8(text_at(s, t.col, t.row, t.text.size()));
}

// Both ends of each range belong to the area: the list box, columns 4 to 19 and rows 12 to 23, is
// 16 by 12 cells.
struct Area {
    const char* what;
    int col1, col2, row1, row2;
};

// A blank must be a real space: a cell holding 0 fails here, even where its glyph looks the same.
// The list box ends one cell short of the frame that the next test expects in columns 3 and 20 and
// rows 11 and 24.
TEST(BuiltinMainScreen, ListBoxAndFieldBoxInsidesAreBlankWhiteOnBlack) {
    const Area areas[] = {
        {"list box", 4, 19, 12, 23},
        {"screen mode box", 36, 47, 15, 15},
        {"display speed box", 38, 47, 17, 17},
        {"file mask box", 34, 47, 19, 19},
    };
    const ScreenImage& s = artshow::data::main_screen();
    for (const Area& a : areas)
        for (int row = a.row1; row <= a.row2; ++row)
            for (int col = a.col1; col <= a.col2; ++col) {
                EXPECT_EQ(ch_at(s, col, row), ' ') << a.what << " at " << col << "," << row;
                EXPECT_EQ(attr_at(s, col, row), 0x0F) << a.what << " at " << col << "," << row;
            }
}

// The frames must sit exactly around the insides, and the border rows must be
// whole: a cell shifted by one shows as a gap.
TEST(BuiltinMainScreen, FramesAndBorderLinesAreDrawnWhole) {
    const ScreenImage& s = artshow::data::main_screen();
    // A cell counts as drawn if it holds a character whose foreground differs from its background.
    // Attribute 77h is grey on grey and fails, while 70h, black on grey, passes. The background is
    // taken from three bits, so the top bit of the attribute makes no difference.
    auto drawn = [&](int col, int row) {
        const uint8_t a = attr_at(s, col, row);
        return ch_at(s, col, row) != ' ' && ch_at(s, col, row) != 0 && (a & 0x0F) != (a >> 4 & 0x07);
    };
    // The top and bottom runs include the corners, so the loop over the sides needs only rows 12
    // to 23 to close the frame.
    for (int col = 3; col <= 20; ++col) {
        EXPECT_TRUE(drawn(col, 11)) << "list box top at column " << col;
        EXPECT_TRUE(drawn(col, 24)) << "list box bottom at column " << col;
    }
    for (int row = 12; row <= 23; ++row) {
        EXPECT_TRUE(drawn(3, row)) << "list box left side at row " << row;
        EXPECT_TRUE(drawn(20, row)) << "list box right side at row " << row;
    }
    for (int col = 1; col <= 80; ++col) {
        EXPECT_TRUE(drawn(col, 9)) << "border row 9 at column " << col;
        EXPECT_TRUE(drawn(col, 25)) << "border row 25 at column " << col;
    }
}

// Here all four upper bits count, so F0h gives 15 and fails although its lower three background
// bits are 7. The foreground is left free: 70h and 77h both pass.
TEST(BuiltinMainScreen, PanelAroundTheFieldsIsLightGrey) {
    const ScreenImage& s = artshow::data::main_screen();
    // The labels, the blank cells before each field and the cells the program's
    // grey-on-grey fields sit in.
    const Area areas[] = {
        {"labels", 24, 34, 15, 15},
        {"current file", 24, 49, 22, 22},
        {"artist", 24, 53, 24, 24},
        {"help", 50, 77, 15, 23},
    };
    for (const Area& a : areas)
        for (int row = a.row1; row <= a.row2; ++row)
            for (int col = a.col1; col <= a.col2; ++col)
                EXPECT_EQ(attr_at(s, col, row) >> 4, 7) << a.what << " at " << col << "," << row;
}

TEST(BuiltinFonts, GlyphZeroIsBlankAndPrintableAsciiIsDrawn) {
    for (const pc::Font* f : {&artshow::data::menu_font(), &artshow::data::exit_font()}) {
        EXPECT_TRUE(glyph_empty(*f, 0));
        EXPECT_TRUE(glyph_empty(*f, ' '));
        for (int g = 0x21; g <= 0x7E; ++g) EXPECT_FALSE(glyph_empty(*f, g)) << "glyph " << g;
    }
}

TEST(BuiltinFonts, MenuFontArrowsAreDrawnAndShownAsArrows) {
    const pc::Font& f = artshow::data::menu_font();
    // Left mirrors right and up mirrors down, and each points its way: catches
    // an arrow drawn at the wrong glyph or turned round.
    auto rows = [&](int g) {
        // Blank rows above and below the arrow are cut off, so its height in the cell does not
        // matter, but blank rows within it stay. Its place from left to right is kept and does
        // count. A blank glyph ends up as an empty vector.
        std::vector<uint8_t> r(f.glyphs.begin() + 16 * g, f.glyphs.begin() + 16 * g + 16);
        while (!r.empty() && r.back() == 0) r.pop_back();
        while (!r.empty() && r.front() == 0) r.erase(r.begin());
        return r;
    };
    // Reverses the eight pixels of a row by moving the lowest bit of b into m first: 30h becomes
    // 0Ch.
    auto mirror = [](uint8_t b) {
        uint8_t m = 0;
        for (int i = 0; i < 8; ++i) m = static_cast<uint8_t>(m << 1 | (b >> i & 1));
        return m;
    };
    const auto left = rows(1), right = rows(2), up = rows(24), down = rows(25);
    ASSERT_FALSE(left.empty());
    ASSERT_FALSE(up.empty());
    // The loop below indexes right by left's size, so a difference has to end the test here.
    ASSERT_EQ(left.size(), right.size());
    for (size_t r = 0; r < left.size(); ++r) EXPECT_EQ(mirror(left[r]), right[r]) << "row " << r;
    EXPECT_EQ(std::vector<uint8_t>(up.rbegin(), up.rend()), down);
    auto pixels = [](uint8_t b) { return __builtin_popcount(b); };
    // Mirroring alone would also hold with both arrows of a pair swapped, so one of each is tested
    // for its direction. The tip may be as narrow as the shaft, so the row after it is compared
    // with the last one.
    EXPECT_GT(pixels(up[1]), pixels(up.back())) << "glyph 24 points up";
    int left_half = 0, right_half = 0;
    // Bit 7 is the leftmost pixel, so the upper half of the byte is the left half of the cell,
    // where the head must add pixels.
    for (uint8_t b : left) left_half += pixels(b & 0xF0), right_half += pixels(b & 0x0F);
    EXPECT_GT(left_half, right_half) << "glyph 1 points left";

    EXPECT_EQ(f.unicode[1], U'←');
    EXPECT_EQ(f.unicode[2], U'→');
    EXPECT_EQ(f.unicode[24], U'↑');
    EXPECT_EQ(f.unicode[25], U'↓');
    // Glyphs 1 and 2 are where the menu font departs from code page 437, which has faces there.
    // Its arrows at 24 and 25 are the code page's own, so the loop covers them too.
    for (int g = 3; g < 256; ++g) EXPECT_EQ(f.unicode[g], pc::kCp437[g]) << "glyph " << g;
    EXPECT_EQ(artshow::data::exit_font().unicode, pc::kCp437);
}

// Frames and blocks on the screens join only if their strokes reach the cell
// edges they continue across, and no others.
TEST(BuiltinFonts, FrameAndBlockGlyphsReachTheirEdges) {
    // False is as strict as true: a stroke on an edge marked false fails the test.
    struct Edges {
        uint8_t glyph;
        bool top, bottom, left, right;
    };
    const Edges table[] = {
        // glyph  top    bottom left   right
        {0xB3, true, true, false, false},  // │
        {0xBA, true, true, false, false},  // ║
        {0xC4, false, false, true, true},  // ─
        {0xCD, false, false, true, true},  // ═
        {0xDA, false, true, false, true},  // ┌
        {0xBF, false, true, true, false},  // ┐
        {0xC9, false, true, false, true},  // ╔
        {0xBB, false, true, true, false},  // ╗
        {0xC8, true, false, false, true},  // ╚
        {0xBC, true, false, true, false},  // ╝
        {0xDB, true, true, true, true},    // █
        {0xDC, false, true, true, true},   // ▄
        {0xDF, true, false, true, true},   // ▀
        {0xDD, true, true, true, false},   // ▌
        {0xDE, true, true, false, true},   // ▐
    };
    for (const pc::Font* f : {&artshow::data::menu_font(), &artshow::data::exit_font()})
        for (const Edges& e : table) {
            const uint8_t* g = &f->glyphs[16 * e.glyph];
            bool left = false, right = false;
            // One row touching a side is enough, so the bits are gathered over all 16 rows, while
            // top and bottom depend on a single row each. A horizontal line with one row of FFh
            // reaches left and right and leaves rows 0 and 15 empty.
            for (int r = 0; r < 16; ++r) left |= (g[r] & 0x80) != 0, right |= (g[r] & 0x01) != 0;
            EXPECT_EQ(g[0] != 0, e.top) << "glyph " << int{e.glyph} << " top";
            EXPECT_EQ(g[15] != 0, e.bottom) << "glyph " << int{e.glyph} << " bottom";
            EXPECT_EQ(left, e.left) << "glyph " << int{e.glyph} << " left";
            EXPECT_EQ(right, e.right) << "glyph " << int{e.glyph} << " right";
        }
}

TEST(BuiltinInfoScreens, CarryTheirHeadingsAndOnlyFakeNumbers) {
    // The line break after each row keeps the number search from joining digits at the end of one
    // row to those at the start of the next.
    auto all_text = [](const ScreenImage& s) {
        std::string t;
        for (int row = 1; row <= 25; ++row) t += text_at(s, 1, row, 80) + "\n";
        return t;
    };
    const std::string members = all_text(artshow::data::members_screen());
    const std::string sites = all_text(artshow::data::sites_screen());
    EXPECT_NE(members.find("VoRN Members"), std::string::npos);
    EXPECT_NE(sites.find("VoRN Sites"), std::string::npos);

    const std::regex number(R"((\d{3})-(\d{4}))");
    int numbers = 0;
    // The iterator points into sites, so that string has to outlive the loop. A number passes as
    // 555-01 and two more digits, the range set aside for fiction. The count guards against a pass
    // with nothing found.
    for (std::sregex_iterator it(sites.begin(), sites.end(), number), end; it != end; ++it, ++numbers) {
        EXPECT_EQ((*it)[1], "555") << it->str();
        EXPECT_EQ((*it)[2].str().substr(0, 2), "01") << it->str();
    }
    EXPECT_GT(numbers, 0);
}

// --- the generator --------------------------------------------------------------

struct BadSource {
    const char* what;
    const char* file;      // relative to the data folder
    // The text must occur in the file as it stands, so a change to the sources' layout can call
    // for a change here.
    std::string from, to;  // first occurrence replaced
    const char* message;   // part of what datagen must say
};

TEST(Datagen, RefusesMalformedSourcesWithFileAndLine) {
    const std::filesystem::path src = std::filesystem::path(VORN_SOURCE_DIR) / "artshow/data";
    // The leading line breaks tie a match to the start of a line. The first case takes away a
    // row's opening bar. The euro sign is three bytes but one character, so that row keeps its
    // length and only the font lookup can fail. The last case renames glyph 42 to 41, which the
    // file already has.
    const BadSource cases[] = {
        {"short row", "screens/main.screen", "\ntext\n|", "\ntext\n", "80 cells"},
        {"letter not in legend", "screens/main.screen", "\nattr\n|.", "\nattr\n|Z", "legend"},
        {"character the font lacks", "screens/main.screen", "\ntext\n| ", "\ntext\n|\xE2\x82\xAC",
         "no such character"},
        {"pixel row too long", "fonts/menu.font", "\nglyph 41 U+0041 A\n........",
         "\nglyph 41 U+0041 A\n.........", "8 of"},
        {"glyph twice", "fonts/exit.font", "glyph 42 U+0042", "glyph 41 U+0042", "twice"},
    };
    const std::filesystem::path datagen = std::filesystem::path(VORN_BINARY_DIR) / "datagen";
    // The shell also returns a failure for a program it cannot find, which would look like a
    // refusal.
    ASSERT_TRUE(std::filesystem::exists(datagen));
    for (const BadSource& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a new folder, so no edit or output of an earlier case can affect it.
        const test_support::TempDir tmp;
        const std::filesystem::path& dir = tmp.path();
        std::filesystem::copy(src / "fonts", dir / "fonts");
        std::filesystem::copy(src / "screens", dir / "screens");
        std::string text = test_support::read_file(dir / c.file);
        const size_t at = text.find(c.from);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, c.from.size(), c.to);
        test_support::write_file(dir / c.file, text);

        const std::string cmd = datagen.string() + " generate " + dir.string() + " " +
                                (dir / "out.cpp").string() + " 2>" + (dir / "err.txt").string();
        // This is a wait status, not the plain exit code, so it is only compared with zero.
        const int rc = std::system(cmd.c_str());
        const std::string err = test_support::read_file(dir / "err.txt");
        EXPECT_NE(rc, 0);
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_NE(err.find(c.file), std::string::npos) << err;
        EXPECT_FALSE(std::filesystem::exists(dir / "out.cpp")) << "no half-written output";
    }
}

}  // namespace
