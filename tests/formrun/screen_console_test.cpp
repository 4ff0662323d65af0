#include <gtest/gtest.h>

#include <string>

#include "formrun/runtime/screen_console.h"
#include "host/headless_host.h"
#include "tests/support/support.h"

namespace con = formrun::runtime;
using formrun::Error;

namespace {

struct ScreenTest : ::testing::Test {
    pc::Machine m;
    host::HeadlessHost host{m};
    con::Screen s;
    void SetUp() override { con::init(s, m); }

    std::string row_text(int row) const { return test_support::cell_text(m, 1, row, 80); }
    // Cursor as the console keeps it, including the column past the end.
    std::pair<int, int> at() const { return {s.row, s.col}; }
    void move(int row, int col) {
        s.row = row;
        s.col = col;
    }
};

TEST_F(ScreenTest, CharacterInLastColumnWaitsForTheNextToWrap) {
    struct Case {
        int row;
        std::string text;
        std::pair<int, int> after;  // raw cursor
        std::pair<int, int> reads;  // cursor_row/cursor_col
    } cases[] = {
        {1, std::string(80, 'a'), {1, 81}, {2, 1}},
        {1, std::string(81, 'a'), {2, 2}, {2, 2}},
        {24, std::string(80, 'a'), {24, 81}, {24, 1}},  // row 24 reads as row 24
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.size());
        con::clear(s);
        move(c.row, 1);
        for (char ch : c.text) con::put_char(s, static_cast<uint8_t>(ch));
        EXPECT_EQ(at(), c.after);
        EXPECT_EQ(std::make_pair(con::cursor_row(s), con::cursor_col(s)), c.reads);
    }
}

TEST_F(ScreenTest, LastCellOfWindowDoesNotScrollUntilTheNextCharacter) {
    con::print(s, "top");
    move(24, 80);
    con::put_char(s, 'z');
    EXPECT_EQ(row_text(1).substr(0, 3), "top");
    EXPECT_EQ(pc::cell_char(m, 80, 24), 'z');
    con::put_char(s, 'y');
    EXPECT_EQ(row_text(1).substr(0, 3), "   ");  // "top" scrolled away
    EXPECT_EQ(pc::cell_char(m, 80, 23), 'z');
    EXPECT_EQ(pc::cell_char(m, 1, 24), 'y');
    EXPECT_EQ(at(), std::make_pair(24, 2));
}

TEST_F(ScreenTest, ScrollKeepsRow25AndBlanksRow24InCurrentColours) {
    for (int r = 1; r <= 24; ++r) {
        move(r, 1);
        con::put_char(s, static_cast<uint8_t>('A' + r - 1));
    }
    m.video[2 * 24 * 80] = '#';  // row 25, written by someone else
    m.video[2 * 24 * 80 + 1] = 0x4E;
    con::set_colors(s, 14, 1);
    move(24, 5);
    con::line_break(s);
    EXPECT_EQ(pc::cell_char(m, 1, 1), 'B');
    EXPECT_EQ(pc::cell_char(m, 1, 23), 'X');
    EXPECT_EQ(row_text(24), std::string(80, ' '));
    for (int c = 1; c <= 80; ++c) ASSERT_EQ(pc::cell_attr(m, c, 24), 0x1E) << c;
    EXPECT_EQ(pc::cell_char(m, 1, 25), '#');
    EXPECT_EQ(pc::cell_attr(m, 1, 25), 0x4E);
    EXPECT_EQ(at(), std::make_pair(24, 1));
}

TEST_F(ScreenTest, StringLongerThanRestOfRowStartsOnNextRow) {
    struct Case {
        int col;
        size_t length;
        std::pair<int, int> starts;  // where the first character lands
    } cases[] = {
        {71, 10, {5, 71}},                   // exactly the rest of the row
        {71, 11, {6, 1}},  {1, 85, {5, 1}},  // column 1: never a break first
        {81, 1, {6, 1}},                     // past the end, nothing fits
        {80, 0, {5, 80}},                    // empty string: nothing at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.col << "+" << c.length);
        con::clear(s);
        move(5, c.col);
        std::string text(c.length, 'x');
        if (!text.empty()) text[0] = 'F';
        con::print(s, text);
        if (c.length == 0) {
            EXPECT_EQ(at(), std::make_pair(5, 80));
        } else {
            EXPECT_EQ(pc::cell_char(m, c.starts.second, c.starts.first), 'F');
        }
    }
}

TEST_F(ScreenTest, PrintWithNewlineAfterFullRowBreaksOnce) {
    move(3, 1);
    con::print(s, std::string(80, 'r'), true);
    EXPECT_EQ(at(), std::make_pair(4, 1));
}

TEST_F(ScreenTest, ControlBytes) {
    struct Case {
        uint8_t byte;
        std::pair<int, int> from, to;
    } cases[] = {
        {9, {3, 1}, {3, 9}},    {9, {3, 9}, {3, 17}},     {9, {3, 10}, {3, 17}},  {9, {3, 75}, {3, 81}},
        {9, {3, 81}, {4, 9}},   {10, {3, 40}, {4, 1}},    {13, {3, 40}, {4, 1}},  {11, {9, 40}, {1, 1}},
        {28, {3, 40}, {3, 41}}, {28, {3, 80}, {3, 80}},   {28, {3, 81}, {3, 80}}, {29, {3, 40}, {3, 39}},
        {29, {3, 1}, {3, 1}},   {29, {3, 81}, {3, 79}},   {30, {3, 40}, {2, 40}}, {30, {1, 40}, {1, 40}},
        {31, {3, 40}, {4, 40}}, {31, {24, 40}, {24, 40}}, {27, {3, 40}, {3, 41}}, {0, {3, 40}, {3, 41}},
        {7, {3, 40}, {3, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "byte " << int(c.byte) << " from " << c.from.first << "," << c.from.second);
        con::clear(s);
        move(c.from.first, c.from.second);
        con::put_char(s, c.byte);
        EXPECT_EQ(at(), c.to);
        EXPECT_EQ(m.cursor_row, c.to.first - 1);
        EXPECT_EQ(m.cursor_col, std::min(c.to.second, 80) - 1);
    }
}

TEST_F(ScreenTest, ControlBytesThatTouchTheScreen) {
    con::set_colors(s, 2, 4);
    move(3, 1);
    con::put_char(s, 9);
    for (int c = 1; c <= 8; ++c) EXPECT_EQ(pc::cell_attr(m, c, 3), 0x42) << c;  // printed blanks
    EXPECT_EQ(pc::cell_attr(m, 9, 3), 0x07);

    con::put_char(s, 27);  // ESC is a glyph, not a sequence
    con::put_char(s, '[');
    EXPECT_EQ(pc::cell_char(m, 9, 3), 27);
    EXPECT_EQ(pc::cell_char(m, 10, 3), '[');

    con::put_char(s, 7);
    EXPECT_EQ(host.bells, 1);
    EXPECT_EQ(pc::cell_char(m, 11, 3), ' ');

    con::put_char(s, 12);
    EXPECT_EQ(row_text(3), std::string(80, ' '));
    EXPECT_EQ(pc::cell_attr(m, 10, 3), 0x42);
    EXPECT_EQ(at(), std::make_pair(1, 1));
}

TEST_F(ScreenTest, TabPastTheEndOfRow24Scrolls) {
    move(24, 1);
    con::put_char(s, 'm');
    move(24, 81);
    con::put_char(s, 9);
    EXPECT_EQ(pc::cell_char(m, 1, 23), 'm');
    EXPECT_EQ(at(), std::make_pair(24, 9));
}

TEST_F(ScreenTest, LocateAcceptsOnlyTheWindow) {
    struct Case {
        int row, col;
        Error want;
        std::pair<int, int> to;
    } cases[] = {
        {1, 1, Error::None, {1, 1}},
        {24, 80, Error::None, {24, 80}},
        {10, 0, Error::None, {10, 30}},
        {0, 7, Error::None, {5, 7}},
        {0, 0, Error::None, {5, 30}},
        {25, 1, Error::IllegalFunctionCall, {5, 30}},
        {-1, 1, Error::IllegalFunctionCall, {5, 30}},
        {1, 81, Error::IllegalFunctionCall, {5, 30}},
        {1, -3, Error::IllegalFunctionCall, {5, 30}},
        {30, 90, Error::IllegalFunctionCall, {5, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << "," << c.col);
        move(5, 30);
        EXPECT_EQ(con::locate(s, c.row, c.col), c.want);
        EXPECT_EQ(at(), c.to);
    }
}

TEST_F(ScreenTest, SingleCoordinateMovesRefuseZero) {
    move(5, 30);
    EXPECT_EQ(con::locate_col(s, 0), Error::IllegalFunctionCall);
    EXPECT_EQ(con::locate_row(s, 0), Error::IllegalFunctionCall);
    EXPECT_EQ(con::locate_row(s, 25), Error::IllegalFunctionCall);
    EXPECT_EQ(con::locate_col(s, 81), Error::IllegalFunctionCall);
    EXPECT_EQ(at(), std::make_pair(5, 30));
}

TEST_F(ScreenTest, MovingOneCoordinateFromPastTheEndKeepsWhatTheCursorReads) {
    move(5, 81);  // reads as row 6, column 1
    EXPECT_EQ(con::locate(s, 0, 10), Error::None);
    EXPECT_EQ(at(), std::make_pair(6, 10));
    move(5, 81);
    EXPECT_EQ(con::locate(s, 9, 0), Error::None);
    EXPECT_EQ(at(), std::make_pair(9, 1));
}

TEST_F(ScreenTest, ColoursGiveTheAttribute) {
    struct Case {
        int fg, bg;
        uint8_t attr;
    } cases[] = {{7, 0, 0x07}, {14, 1, 0x1E}, {0, 7, 0x70}, {15, 4, 0x4F}, {17, 0, 0x81}};
    for (const Case& c : cases) {
        con::set_colors(s, c.fg, c.bg);
        move(2, 2);
        con::put_char(s, 'c');
        EXPECT_EQ(pc::cell_attr(m, 2, 2), c.attr) << c.fg << " on " << c.bg;
    }
    con::set_colors(s, 1, 2);
    con::set_foreground(s, 12);
    EXPECT_EQ(con::attribute(s), 0x2C);
}

TEST_F(ScreenTest, ClearBlanksWindowInCurrentColoursAndLeavesRow25) {
    m.video[2 * 24 * 80] = '#';
    move(7, 7);
    con::put_char(s, 'q');
    con::set_colors(s, 3, 5);
    con::clear(s);
    EXPECT_EQ(row_text(7), std::string(80, ' '));
    EXPECT_EQ(pc::cell_attr(m, 1, 1), 0x53);
    EXPECT_EQ(pc::cell_attr(m, 80, 24), 0x53);
    EXPECT_EQ(pc::cell_char(m, 1, 25), '#');
    EXPECT_EQ(pc::cell_attr(m, 1, 25), 0x07);
    EXPECT_EQ(at(), std::make_pair(1, 1));
}

TEST_F(ScreenTest, PollKeyDoesNotWait) {
    con::Key k;
    host.pause_ms(50);
    host.key(0, 72);
    host.key('a', 0x1E);
    EXPECT_FALSE(con::poll_key(s, k));
    host.clock_us = 50'000;
    ASSERT_TRUE(con::poll_key(s, k));
    EXPECT_EQ(k.ch, 0);
    EXPECT_EQ(k.scan, 72);
    ASSERT_TRUE(con::poll_key(s, k));
    EXPECT_EQ(k.ch, 'a');
}

TEST_F(ScreenTest, TimeOfDayCountsHundredthsSinceMidnight) {
    host.start_time = {2026, 3, 4, 13, 5, 7, 42};
    host.poll_cost_us = 0;
    EXPECT_DOUBLE_EQ(con::time_of_day(s), 13 * 3600 + 5 * 60 + 7.42);
    host.clock_us = 1'230'000;
    EXPECT_DOUBLE_EQ(con::time_of_day(s), 13 * 3600 + 5 * 60 + 8.65);
}

}  // namespace
