#include "artshow/video.h"

#include <gtest/gtest.h>

#include <string>

#include "artshow/data/data.h"
#include "host/headless_host.h"

namespace {

using namespace artshow;

struct Fixture {
    pc::Machine m;
    host::HeadlessHost host{m};
    runtime::TextConsole con;
    video::Video v;
    Fixture() {
        runtime::init(con, m);
        video::init(v, m, con);
    }
};

// What the renderer draws on after a screen mode is set: a blank page of the
// mode's columns, in the BIOS font, every drawing row on it.
TEST(Video, EveryScreenModeGivesTheRendererAFreshPage) {
    for (uint8_t entry = 0; entry < video::kModeCount; ++entry) {
        SCOPED_TRACE(testing::Message() << "screen mode " << int(entry));
        Fixture f;
        video::load_menu_font(f.v);
        video::hide_cursor(f.v);
        f.m.video[5000] = 'x';
        video::set_mode(f.v, entry);
        EXPECT_EQ(f.m.columns, video::mode_columns(entry));
        const std::string_view label = video::mode_label(entry);
        EXPECT_EQ(label.size(), 11u);
        EXPECT_EQ(label.substr(4, label.find('x') - 4), std::to_string(f.m.columns)) << "the label's columns";
        // The scroll row is the page's last row or the one just past it.
        EXPECT_GE(f.v.row_limit, f.m.rows);
        EXPECT_LE(f.v.row_limit, f.m.rows + 1);
        EXPECT_EQ(f.m.font, nullptr) << "the BIOS font back";
        EXPECT_EQ(f.m.cursor_start, 6) << "the BIOS cursor back";
        EXPECT_EQ(f.m.cursor_end, 7);
        EXPECT_EQ(f.m.video[5000], ' ') << "the screen cleared";
        for (int row = 1; row <= f.v.row_limit; ++row)
            for (int col = 1; col <= f.m.columns; ++col) {
                ASSERT_EQ(pc::cell_char(f.m, col, row), ' ') << col << "," << row;
                ASSERT_EQ(pc::cell_attr(f.m, col, row), 0x07) << col << "," << row;
            }
    }
    EXPECT_EQ(video::mode_label(7), "");
}

TEST(Video, FontLoadsGiveThe80x25ModeWithTheFont) {
    Fixture f;
    video::set_mode(f.v, 5);
    video::hide_cursor(f.v);
    f.m.video[5000] = 'x';
    video::load_exit_font(f.v);
    EXPECT_EQ(f.m.font, &data::exit_font());
    EXPECT_EQ(f.m.mode, 0x03);
    EXPECT_EQ(f.m.columns, 80);
    EXPECT_EQ(f.m.rows, 25);
    EXPECT_EQ(f.m.page, 0);
    EXPECT_EQ(f.m.cursor_start, 6);
    EXPECT_EQ(f.m.video[5000], ' ');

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

TEST(Video, CursorShape) {
    Fixture f;
    video::set_cursor_shape(f.v);
    EXPECT_EQ(f.m.cursor_start, 9);
    EXPECT_EQ(f.m.cursor_end, 10);
    video::hide_cursor(f.v);
    EXPECT_EQ(f.m.cursor_start, 1);
    EXPECT_EQ(f.m.cursor_end, 0);
}

TEST(Video, HighlightTouchesOnlyBackgroundBits) {
    struct Case {
        bool high;
        uint8_t before, after;
    } cases[] = {
        {true, 0x30, 0x30},  {true, 0x07, 0x17},  {true, 0x8E, 0x9E},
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
        {"entry 6 draws on row 25 too", 6, 80, 25, 1, 25, 80, 24},
        {"entry 2 is labelled 80 rows, scrolls on 60", 2, 1, 60, 2, 59, 1, 59},
        {"column 0 is the row above's last cell", 0, 0, 3, 1, 3, 80, 2},
    };
    for (const Case& c : cases) {
        Fixture f;
        video::set_mode(f.v, c.entry);
        // A marker row just above where a scroll would move things.
        for (int x = 1; x <= f.m.columns; ++x) f.m.video[2 * (x - 1) + 1] = 0x1E;
        uint8_t col = c.col, row = c.row;
        video::write_cell(f.v, col, row, '#', video::Attr{0x4F});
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
            EXPECT_EQ(pc::cell_attr(f.m, f.m.columns, f.v.row_limit), 0x00) << c.what;
        }
        if (c.entry == 4) {
            EXPECT_EQ(pc::cell_char(f.m, 81, 10), ' ') << c.what;
        }
    }
}

TEST(Video, CellWriterOffsetsWrapInSixteenBits) {
    Fixture f;
    uint8_t col = 1, row = 0;  // (0 - 1) * 80 wraps to the end of the segment
    video::write_cell(f.v, col, row, 'z', video::Attr{0x2A});
    EXPECT_EQ(f.m.video[0x10000 - 160], 'z');
    EXPECT_EQ(f.m.video[0x10000 - 159], 0x2A);
    EXPECT_EQ(col, 2);
    EXPECT_EQ(row, 0);
    col = 255, row = 255;  // the column wraps to 0 in 8 bits: no row change
    video::write_cell(f.v, col, row, 'y', video::Attr{0x2A});
    EXPECT_EQ(col, 0);
    EXPECT_EQ(row, 25);  // 255 is past the limit: one scroll, back to 25
}

TEST(Video, ModeForWidth) {
    struct Case {
        int columns;
        uint8_t mode;
    };
    for (const Case& c : std::to_array<Case>({
             {80, 0},
             {100, 3},
             {132, 2},  // the first mode with as many columns
             {1, 0},
             {81, 3},  // the narrowest mode it fits in: no line wraps
             {90, 3},
             {99, 3},
             {101, 2},
             {117, 2},
             {133, 2},  // wider than every mode: the widest
             {160, 2},
             {400, 2},
         })) {
        EXPECT_EQ(artshow::video::mode_for_columns(c.columns), c.mode) << c.columns;
    }
}

}  // namespace
