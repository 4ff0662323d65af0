#include "artshow/video.h"

#include <gtest/gtest.h>

#include "artshow/data/data.h"
#include "host/headless_host.h"

namespace {

using namespace artshow;

struct Fixture {
    pc::Machine m;
    pc::HeadlessHost host{m};
    console::TextConsole con;
    video::Video v;
    console::bios::CallLog log;
    Fixture() {
        console::init(con, m);
        video::init(v, m, con);
        v.bios_log = &log;
    }
};

TEST(Video, ModeSetterRecordsGeometryAndCallsTheBios) {
    struct Case {
        uint8_t entry, bios_mode, columns, row_limit, rows;
        const char* label;
    } cases[] = {
        {0, 0x03, 80, 26, 25, "CGA(80x25) "}, {1, 0x4E, 80, 60, 60, "EGA(80x60) "},
        {2, 0x21, 132, 60, 60, "VGA(132x80)"}, {3, 0x2A, 100, 40, 40, "VGA(100x40)"},
        {4, 0x22, 132, 40, 40, "VGA(132x40)"}, {5, 0x23, 132, 25, 25, "VGA(132x25)"},
        {6, 0x2C, 80, 26, 25, "VGA(80x25) "},
    };
    for (const Case& c : cases) {
        Fixture f;
        video::load_menu_font(f.v);
        f.m.video[5000] = 'x';
        f.log.clear();
        video::set_mode(f.v, c.entry);
        EXPECT_EQ(f.v.columns, c.columns) << int(c.entry);
        EXPECT_EQ(f.v.row_limit, c.row_limit) << int(c.entry);
        EXPECT_EQ(f.m.columns, c.columns) << int(c.entry);
        EXPECT_EQ(f.m.rows, c.rows) << int(c.entry);
        EXPECT_EQ(f.m.font, nullptr) << "BIOS font back, entry " << int(c.entry);
        EXPECT_EQ(f.m.video[5000], ' ') << "screen cleared, entry " << int(c.entry);
        ASSERT_EQ(f.log.size(), 1u);
        EXPECT_EQ(f.log[0].ah, 0x00);
        EXPECT_EQ(f.log[0].al, c.bios_mode);
        EXPECT_EQ(video::mode_label(c.entry), c.label);
    }
    EXPECT_EQ(video::mode_label(7), "");
}

TEST(Video, FontLoadsMakeThreeBiosCalls) {
    Fixture f;
    video::set_mode(f.v, 5);
    f.log.clear();
    video::load_exit_font(f.v);
    ASSERT_EQ(f.log.size(), 3u);
    EXPECT_EQ(f.log[0].ah, 0x05);
    EXPECT_EQ(f.log[0].al, 0x00);
    EXPECT_EQ(f.log[1].ah, 0x00);
    EXPECT_EQ(f.log[1].al, 0x03);
    const auto& load = f.log[2];
    EXPECT_EQ(load.ah << 8 | load.al, 0x1110);
    EXPECT_EQ(load.cx, 256);
    EXPECT_EQ(load.dx, 0);
    EXPECT_EQ(load.bl, 0);
    EXPECT_EQ(load.bh, 16);
    EXPECT_EQ(load.font, &data::exit_font());
    EXPECT_EQ(f.m.font, &data::exit_font());
    EXPECT_EQ(f.m.columns, 80);
    EXPECT_EQ(f.m.rows, 25);

    // Screen images change nothing but video memory.
    video::load_menu_font(f.v);
    f.con.attr = 0x3A;
    video::show_members_screen(f.v);
    video::show_main_screen(f.v);
    EXPECT_EQ(f.m.font, &data::menu_font());
    EXPECT_EQ(f.m.mode, 0x03);
    EXPECT_EQ(f.con.attr, 0x3A);
    EXPECT_TRUE(std::equal(data::main_screen().begin(), data::main_screen().end(), f.m.video.begin()));
}

TEST(Video, CursorShapeAndScrollRegisters) {
    Fixture f;
    video::set_cursor_shape(f.v);
    EXPECT_EQ(f.m.cursor_start, 9);
    EXPECT_EQ(f.m.cursor_end, 10);
    video::hide_cursor(f.v);
    EXPECT_EQ(f.m.cursor_start, 1);
    EXPECT_EQ(f.m.cursor_end, 0);
    f.log.clear();
    video::scroll_window_up(f.v, 2, 3, 40, 20, 18);
    ASSERT_EQ(f.log.size(), 1u);
    const auto& c = f.log[0];
    EXPECT_EQ(c.ah, 0x06);
    EXPECT_EQ(c.al, 18);
    EXPECT_EQ(c.bh, 0);
    EXPECT_EQ(c.cx, 0x0201);
    EXPECT_EQ(c.dx, 0x1327);
}

TEST(Video, HighlightTouchesOnlyBackgroundBits) {
    struct Case {
        bool high;
        uint8_t before, after;
    } cases[] = {
        {true, 0x30, 0x30}, {true, 0x07, 0x17}, {true, 0x8E, 0x9E},
        {false, 0x1F, 0x0F}, {false, 0x9E, 0x8E}, {false, 0x70, 0x00},
    };
    for (const Case& c : cases) {
        Fixture f;
        for (int x = 1; x <= 80; ++x) f.m.video[2 * (x - 1) + 1 + 160] = c.before;  // row 2
        f.m.video[2 * (4 - 1) + 160] = 'A';
        if (c.high) video::highlight(f.v, 3, 2, 5, 2);
        else video::unhighlight(f.v, 3, 2, 5, 2);
        EXPECT_EQ(pc::cell_attr(f.m, 2, 2), c.before);
        EXPECT_EQ(pc::cell_attr(f.m, 3, 2), c.after) << int(c.before);
        EXPECT_EQ(pc::cell_attr(f.m, 5, 2), c.after) << int(c.before);
        EXPECT_EQ(pc::cell_attr(f.m, 6, 2), c.before);
        EXPECT_EQ(pc::cell_char(f.m, 4, 2), 'A');
    }
    Fixture f;
    video::highlight(f.v, 5, 1, 4, 3);
    video::highlight(f.v, 1, 3, 4, 2);
    for (int x = 1; x <= 6; ++x)
        for (int y = 1; y <= 3; ++y) EXPECT_EQ(pc::cell_attr(f.m, x, y), 0x00);
}

TEST(Video, SetColoursAndForeground) {
    Fixture f;
    f.con.attr = 0xF3;
    video::set_colours(f.v, 15, 0);
    EXPECT_EQ(f.con.attr, 0x0F);
    f.con.attr = 0x47;
    video::set_foreground(f.v, 16);
    EXPECT_EQ(f.con.attr, 0xC0);
}

TEST(Video, CellWriterWrapsAndScrollsAtTheRowLimit) {
    struct Case {
        const char* what;
        uint8_t entry, col, row;
        uint8_t want_col, want_row;
        int shown_col, shown_row;  // where the character is after any scroll; 0: not shown
    } cases[] = {
        {"row 24 col 80: wrap, no scroll", 0, 80, 24, 1, 25, 80, 24},
        {"row 25 col 80: wrap onto the limit scrolls", 0, 80, 25, 1, 25, 80, 24},
        {"stored on the limit row shows on 25", 0, 1, 26, 2, 25, 1, 25},
        {"far below: one scroll, not shown", 0, 1, 40, 2, 25, 0, 0},
        {"entry 5: row 25 is the limit", 5, 1, 25, 2, 24, 1, 24},
        {"132 columns wrap after 80", 4, 80, 10, 1, 11, 80, 10},
        {"column 0 is the row above's last cell", 0, 0, 3, 1, 3, 80, 2},
    };
    for (const Case& c : cases) {
        Fixture f;
        video::set_mode(f.v, c.entry);
        // A marker row just above where a scroll would move things.
        for (int x = 1; x <= f.v.columns; ++x) f.m.video[2 * (x - 1) + 1] = 0x1E;
        uint8_t col = c.col, row = c.row;
        video::write_cell(f.v, col, row, 0x4F, '#');
        EXPECT_EQ(col, c.want_col) << c.what;
        EXPECT_EQ(row, c.want_row) << c.what;
        if (c.shown_col) {
            EXPECT_EQ(pc::cell_char(f.m, c.shown_col, c.shown_row), '#') << c.what;
            EXPECT_EQ(pc::cell_attr(f.m, c.shown_col, c.shown_row), 0x4F) << c.what;
        }
        const bool scrolled = c.row + (c.col == 80) >= f.v.row_limit;
        EXPECT_EQ(pc::cell_attr(f.m, 1, 1), scrolled ? 0x07 : 0x1E) << c.what;
        if (scrolled) {
            // The row that came in at the limit is blank, attribute 0.
            EXPECT_EQ(pc::cell_char(f.m, 1, f.v.row_limit), ' ') << c.what;
            EXPECT_EQ(pc::cell_attr(f.m, 1, f.v.row_limit), 0x00) << c.what;
            EXPECT_EQ(pc::cell_attr(f.m, f.v.columns, f.v.row_limit), 0x00) << c.what;
        }
        if (c.entry == 4) {
            EXPECT_EQ(pc::cell_char(f.m, 81, 10), ' ') << c.what;
        }
    }
}

TEST(Video, CellWriterOffsetsWrapInSixteenBits) {
    Fixture f;
    uint8_t col = 1, row = 0;  // (0 - 1) * 80 wraps to the end of the segment
    video::write_cell(f.v, col, row, 0x2A, 'z');
    EXPECT_EQ(f.m.video[0x10000 - 160], 'z');
    EXPECT_EQ(f.m.video[0x10000 - 159], 0x2A);
    EXPECT_EQ(col, 2);
    EXPECT_EQ(row, 0);
    col = 255, row = 255;  // the column wraps to 0 in 8 bits: no row change
    video::write_cell(f.v, col, row, 0x2A, 'y');
    EXPECT_EQ(col, 0);
    EXPECT_EQ(row, 25);  // 255 is past the limit: one scroll, back to 25
}

}  // namespace
