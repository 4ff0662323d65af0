// The adapter's scroll and fill services, which both programs' consoles use.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "pc/machine.h"

namespace {

struct Page {
    pc::Machine m;
    Page() {
        pc::set_video_mode(m, 0x03, 80, 25);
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
        uint8_t lines, top, left, bottom, right;   // BIOS coordinates, from 0
        const char* inside;    // column 3
        const char* outside;   // column 1, or "" for a rectangle of whole rows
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
    pc::scroll_up(p.m, 1, 0x1E, 0, 0, 25, 79);   // rows 1 to 26
    EXPECT_EQ(pc::cell_char(p.m, 1, 25), 'z');
    EXPECT_EQ(pc::cell_char(p.m, 1, 26), ' ');
    EXPECT_EQ(pc::cell_attr(p.m, 1, 26), 0x1E);
}

TEST(VideoServices, FillStopsAtTheEndOfVideoMemory) {
    struct Case {
        uint32_t at, count;
        uint32_t first, last;   // bytes that must change, inclusive
    };
    const Case cases[] = {
        {10, 7, 10, 23},                                              // not a multiple of four
        {pc::Machine::kVideoBytes - 4, 10, pc::Machine::kVideoBytes - 4, pc::Machine::kVideoBytes - 1},
        {pc::Machine::kVideoBytes, 3, 1, 0},                          // all past the end: none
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
        {"a mode set that keeps memory", [](pc::Machine& m) { pc::set_video_mode(m, 0x03, 80, 25, true); }, false},
        {"a fill past the end", [](pc::Machine& m) { pc::fill_cells(m, pc::Machine::kVideoBytes, 4, ' ', 7); }, false},
        {"the same cell again", [](pc::Machine& m) { pc::store_cell(m, 0, 'a', 0x07); }, true},
        {"a cell by position", [](pc::Machine& m) { pc::put_cell(m, 80, 25, 'a', 0x07); }, true},
        {"a fill", [](pc::Machine& m) { pc::fill_range(m, 1, 1, 80, 1, 'a', 0x07); }, true},
        {"a scroll up", [](pc::Machine& m) { pc::scroll_up(m, 1, 0x07, 0, 0, 24, 79); }, true},
        {"a scroll down", [](pc::Machine& m) { pc::scroll_down(m, 1, 0x07, 0, 0, 24, 79); }, true},
        {"a mode set", [](pc::Machine& m) { pc::set_video_mode(m, 0x03, 80, 25); }, true},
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
