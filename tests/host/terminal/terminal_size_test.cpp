#include "host/terminal/terminal_size.h"

#include <gtest/gtest.h>

namespace {

// A terminal a row or two short still shows the screen (through a viewport);
// one with fewer columns, or shorter still, does not.
TEST(TerminalSize, FitsWhenLargeEnoughOrAFewRowsShortOrUnknown) {
    struct Case {
        int have_cols, have_rows, cols, rows;
        bool fits;
    };
    const Case cases[] = {
        {80, 25, 80, 25, true},  {0, 0, 80, 25, true},    {80, 24, 80, 25, true},  {80, 23, 80, 25, true},
        {80, 22, 80, 25, false}, {79, 50, 80, 25, false}, {132, 24, 80, 25, true}, {80, 58, 80, 60, true},
        {80, 57, 80, 60, false}, {80, 38, 80, 40, true},  {80, 37, 80, 40, false}, {131, 43, 132, 43, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.have_cols << "x" << c.have_rows << " for " << c.cols << "x" << c.rows);
        EXPECT_EQ(host::screen_fits({c.have_cols, c.have_rows}, c.cols, c.rows), c.fits);
    }
}

// Readable at every size: the longest wording that fits, wrapped at blanks,
// saying how to leave wherever there is room for it.
TEST(TerminalSize, TooSmallNoticeFitsEverySizeAndSaysHowToLeave) {
    struct Case {
        int cols, rows;
        const char* notice;
    };
    const Case cases[] = {
        {100, 20, "Terminal too small: 80x23 needed, have 100x20. Enlarge it, or press Ctrl-C to quit."},
        {70, 20, "Terminal too small: 80x23 needed, have 70x20. Enlarge it, or press\nCtrl-C to quit."},
        {20, 10, "Terminal too small:\n80x23 needed, have\n20x10. Enlarge it,\nor press Ctrl-C to\nquit."},
        {80, 1, "Terminal too small: 80x23 needed, have 80x1. Ctrl-C quits."},
        {40, 1, "Too small: need 80x23. Ctrl-C quits."},
        {20, 2, "Too small: need\n80x23. Ctrl-C quits."},
        {20, 1, "Need 80x23, ^C quits"},
        {12, 2, "Need 80x23,\n^C quits"},
        {5, 1, "80x23"},
        {1, 1, "8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cols << "x" << c.rows);
        const std::string got = host::too_small_notice({c.cols, c.rows}, 80, 25);
        EXPECT_EQ(got, c.notice);
        size_t lines = 1, width = 0, line = 0;
        for (char ch : got) {
            if (ch == '\n') ++lines, line = 0;
            else width = std::max(width, ++line);
        }
        EXPECT_LE(lines, size_t(c.rows));
        EXPECT_LE(width, size_t(c.cols));
    }
    EXPECT_EQ(host::too_small_notice({50, 1}, 80, 60), "Terminal too small: 80x58 needed. Ctrl-C quits.");
}

// The viewport moves as little as it must to keep the cursor's row and the
// rows that changed in view; what changed wins when they do not all fit.
TEST(TerminalSize, ViewportFollowsTheCursorAndWhatChanged) {
    struct Case {
        const char* name;
        int top, rows, shown, cursor, first, last;
        int want;
    };
    const Case cases[] = {
        {"nothing to follow stays", 1, 25, 24, -1, -1, -1, 1},
        {"a change on the last row", 0, 25, 24, -1, 24, 24, 1},
        {"a change on the first row", 1, 25, 24, -1, 0, 0, 0},
        {"a change in view stays", 1, 25, 23, -1, 5, 12, 1},
        {"the cursor on the last row", 0, 25, 23, 24, -1, -1, 2},
        {"a change wins over the cursor far off", 0, 25, 23, 24, 0, 0, 0},
        {"a prompt cycling while the cursor waits at home", 0, 25, 24, 0, 24, 24, 1},
        {"a whole repaint shows the top", 2, 25, 23, -1, 0, 24, 0},
        {"a whole repaint keeps the cursor", 0, 25, 23, 24, 0, 24, 2},
        {"the cursor and a change both kept", 0, 25, 24, 20, 24, 24, 1},
        {"a stale top is clamped", 9, 25, 24, -1, -1, -1, 1},
        {"a tall mode, two rows short", 0, 60, 58, -1, 59, 59, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(host::viewport_top(c.top, c.rows, c.shown, c.cursor, c.first, c.last), c.want);
    }
}

}  // namespace
