// The adapter's video BIOS, and the scroll and fill services both programs'
// consoles use.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "pc/bios_video.h"
#include "pc/machine.h"

namespace {

struct Page {
    pc::Machine m;
    Page() {
        pc::bios::set_mode(m, 0x03);
        // Rows 1 to 26 read a to z in every column, attribute 07h.
        for (int row = 1; row <= 26; ++row)
            for (int col = 1; col <= 80; ++col) pc::put_cell(m, col, row, uint8_t('a' + row - 1), 0x07);
    }
    // Rows 1 to 6 of one column; a blank shows as '_' when its attribute is 1Eh.
    std::string column(int col) const {
        std::string s;
        for (int row = 1; row <= 6; ++row) {
            const char ch = char(pc::cell_char(m, col, row));
            s += ch == ' ' && pc::cell_attr(m, col, row) == 0x1E ? '_' : ch;
        }
        return s;
    }
};

TEST(VideoServices, ScrollMovesOnlyTheRectangle) {
    struct Case {
        const char* what;
        bool up;
        uint8_t lines, top, left, bottom, right;  // BIOS coordinates, from 0
        const char* inside;                       // column 3
        const char* outside;                      // column 1, or "" for a rectangle of whole rows
    };
    const Case cases[] = {
        {"up one", true, 1, 1, 2, 3, 4, "acd_ef", "abcdef"},
        {"down one", false, 1, 1, 2, 3, 4, "a_bcef", "abcdef"},
        {"up two", true, 2, 1, 2, 4, 4, "ade__f", "abcdef"},
        {"no line count blanks it all", true, 0, 1, 2, 3, 4, "a___ef", "abcdef"},
        {"lines past the height blank it all", false, 9, 1, 2, 3, 4, "a___ef", "abcdef"},
        {"right edge past the page: whole rows", true, 1, 1, 0, 3, 255, "acd_ef", ""},
        {"whole rows down", false, 1, 0, 0, 2, 79, "_abdef", ""},
        {"top below bottom: nothing", true, 1, 3, 2, 1, 4, "abcdef", "abcdef"},
    };
    for (const Case& c : cases) {
        Page p;
        if (c.up) pc::scroll_up(p.m, c.lines, 0x1E, c.top, c.left, c.bottom, c.right);
        else pc::scroll_down(p.m, c.lines, 0x1E, c.top, c.left, c.bottom, c.right);
        EXPECT_EQ(p.column(3), c.inside) << c.what;
        if (*c.outside) EXPECT_EQ(p.column(1), c.outside) << c.what;
        else EXPECT_EQ(p.column(1), c.inside) << c.what;
        EXPECT_EQ(p.column(80), *c.outside ? "abcdef" : c.inside) << c.what;
    }
}

TEST(VideoServices, ScrollReachesTheRowPastA25RowPage) {
    Page p;
    pc::scroll_up(p.m, 1, 0x1E, 0, 0, 25, 79);  // rows 1 to 26
    EXPECT_EQ(pc::cell_char(p.m, 1, 25), 'z');
    EXPECT_EQ(pc::cell_char(p.m, 1, 26), ' ');
    EXPECT_EQ(pc::cell_attr(p.m, 1, 26), 0x1E);
}

TEST(VideoServices, FillStopsAtTheEndOfVideoMemory) {
    struct Case {
        uint32_t at, count;
        uint32_t first, last;  // bytes that must change, inclusive
    };
    const Case cases[] = {
        {10, 7, 10, 23},  // not a multiple of four
        {pc::Machine::kVideoBytes - 4, 10, pc::Machine::kVideoBytes - 4, pc::Machine::kVideoBytes - 1},
        {pc::Machine::kVideoBytes, 3, 1, 0},  // all past the end: none
    };
    for (const Case& c : cases) {
        pc::Machine m;
        m.video.fill(0xA5);
        pc::fill_cells(m, c.at, c.count, 'x', 0x4F);
        for (uint32_t i = 0; i < pc::Machine::kVideoBytes; ++i) {
            const bool inside = i >= c.first && i <= c.last;
            const uint8_t want = !inside ? 0xA5 : i % 2 ? 0x4F : 'x';
            ASSERT_EQ(m.video[i], want) << "fill at " << c.at << ", byte " << i;
        }
    }
}

// A machine in the state a program leaves it: a font loaded, the cursor moved
// and hidden, page 1, the screen written.
struct Used {
    pc::Machine m;
    pc::Font font;
    Used() {
        pc::bios::set_mode(m, 0x03);
        pc::bios::load_user_font(m, font, 256, 0, 0, 16);
        pc::bios::set_cursor_shape(m, 1, 0);
        pc::bios::set_display_page(m, 1);
        m.cursor_col = 40, m.cursor_row = 12;
        m.ice = true;
        m.video.fill(0xA5);
    }
};

TEST(BiosVideo, SetModeGivesTheModesPageAndTheBiosState) {
    struct Case {
        uint8_t al;
        bool known, keeps_memory;
    };
    for (const Case c : {Case{0x03, true, false}, Case{0x23, true, false}, Case{0x83, true, true},
                         Case{0xA1, true, true}, Case{0x13, false, true}, Case{0x07, false, true}}) {
        SCOPED_TRACE(testing::Message() << "AL " << std::hex << int(c.al));
        Used u;
        const pc::Machine was = u.m;
        pc::bios::set_mode(u.m, c.al);
        const pc::bios::VideoMode* mode = pc::bios::find_mode(c.al & 0x7F);
        ASSERT_EQ(mode != nullptr, c.known);
        EXPECT_TRUE(u.m.ice) << "mode sets leave the user's --ice";
        if (!c.known) {
            EXPECT_EQ(u.m.font, &u.font);
            EXPECT_EQ(u.m.page, 1);
            EXPECT_EQ(u.m.cursor_start, 1);
            EXPECT_EQ(u.m.video, was.video);
            continue;
        }
        EXPECT_EQ(u.m.mode, c.al & 0x7F);
        EXPECT_EQ(u.m.columns, mode->columns);
        EXPECT_EQ(u.m.rows, mode->rows);
        EXPECT_EQ(u.m.font, nullptr) << "the BIOS font back";
        EXPECT_EQ(u.m.page, 0);
        EXPECT_EQ(u.m.cursor_col, 0);
        EXPECT_EQ(u.m.cursor_row, 0);
        EXPECT_EQ(u.m.cursor_start, 6);
        EXPECT_EQ(u.m.cursor_end, 7);
        for (uint32_t i = 0; i < pc::Machine::kVideoBytes; ++i) {
            const uint8_t blank = i % 2 ? 0x07 : ' ';
            ASSERT_EQ(u.m.video[i], c.keeps_memory ? 0xA5 : blank) << "byte " << i;
        }
    }
}

TEST(BiosVideo, UserFontLoadsOnlyAWholeFont) {
    struct Case {
        uint16_t cx, dx;
        uint8_t bl, bh;
        int rows;  // 0: nothing loaded
        uint8_t mode = 0x03;
    };
    for (const Case c :
         {Case{256, 0, 0, 16, 25}, Case{256, 0, 0, 8, 50}, Case{256, 0, 0, 14, 28}, Case{128, 0, 0, 16, 0},
          Case{256, 32, 0, 16, 0}, Case{256, 0, 1, 16, 0}, Case{256, 0, 0, 0, 0},
          Case{256, 0, 0, 16, 30, 0x4E},  // the rows the mode's 480 lines hold
          Case{256, 0, 0, 1, 255}}) {     // no more rows than the adapter counts
        SCOPED_TRACE(testing::Message() << c.cx << " glyphs from " << c.dx << ", block " << int(c.bl) << ", "
                                        << int(c.bh) << " bytes, mode " << std::hex << int(c.mode));
        pc::Machine m;
        pc::Font font;
        pc::bios::set_mode(m, c.mode);
        const pc::Machine was = m;
        pc::bios::load_user_font(m, font, c.cx, c.dx, c.bl, c.bh);
        EXPECT_EQ(m.font, c.rows ? &font : nullptr);
        EXPECT_EQ(m.rows, c.rows ? c.rows : was.rows);
        EXPECT_EQ(m.char_height, c.rows ? c.bh : was.char_height) << "the rows' height is the font's";
        EXPECT_EQ(m.columns, was.columns);
    }
}

// Every store into video memory is noted, even one that changes nothing; a
// read, or a store that lands nowhere, is not.
TEST(VideoServices, StoresAreNoted) {
    struct Case {
        const char* name;
        std::function<void(pc::Machine&)> act;
        bool stored;
    };
    const Case cases[] = {
        {"a read", [](pc::Machine& m) { (void)pc::cell_char(m, 1, 1); }, false},
        {"a mode set that keeps memory", [](pc::Machine& m) { pc::bios::set_mode(m, 0x83); }, false},
        {"a fill past the end",
         [](pc::Machine& m) { pc::fill_cells(m, pc::Machine::kVideoBytes, 4, ' ', 7); }, false},
        {"the same cell again", [](pc::Machine& m) { pc::store_cell(m, 0, 'a', 0x07); }, true},
        {"a cell by position", [](pc::Machine& m) { pc::put_cell(m, 80, 25, 'a', 0x07); }, true},
        {"a fill", [](pc::Machine& m) { pc::fill_range(m, 1, 1, 80, 1, 'a', 0x07); }, true},
        {"a scroll up", [](pc::Machine& m) { pc::scroll_up(m, 1, 0x07, 0, 0, 24, 79); }, true},
        {"a scroll down", [](pc::Machine& m) { pc::scroll_down(m, 1, 0x07, 0, 0, 24, 79); }, true},
        {"a mode set", [](pc::Machine& m) { pc::bios::set_mode(m, 0x03); }, true},
        {"a program's own stores", [](pc::Machine& m) { pc::video_to_store(m)[0] = 'a'; }, true},
    };
    for (const Case& c : cases) {
        Page p;
        p.m.stored = false;
        c.act(p.m);
        EXPECT_EQ(p.m.stored, c.stored) << c.name;
    }
}

}  // namespace
