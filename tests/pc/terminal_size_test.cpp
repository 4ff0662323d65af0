/*
 * Checks the test for a large enough terminal and the notice shown when it is too small. Sizes go
 * in as columns, then rows, against a screen of 80 by 25. The notice is compared with its exact
 * wording, then measured again, so a wrong expectation in the table cannot hide a line that
 * overflows.
 */
#include "pc/terminal_size.h"

#include <gtest/gtest.h>

namespace {

TEST(TerminalSize, FitsWhenLargeEnoughOrUnknown) {
    EXPECT_TRUE(pc::screen_fits({80, 25}, 80, 25));
    // 0 x 0 is a size nobody could find out, and it counts as fitting.
    EXPECT_TRUE(pc::screen_fits({0, 0}, 80, 25));
    EXPECT_FALSE(pc::screen_fits({79, 50}, 80, 25));
    EXPECT_FALSE(pc::screen_fits({132, 24}, 80, 25));
}

// Readable at every size: the longest wording that fits, wrapped at blanks.
TEST(TerminalSize, TooSmallNoticeFitsEverySize) {
    struct Case {
        int cols, rows;
        const char* notice;
    };
    // At 40 columns the first line ends after 38 characters, since " 40x24" would make it 44.
    const Case cases[] = {
        {70, 20, "Terminal too small: 80x25 needed, have 70x20"},
        {40, 24, "Terminal too small: 80x25 needed, have\n40x24"},
        {20, 10, "Terminal too small:\n80x25 needed, have\n20x10"},
        {80, 1, "Terminal too small: 80x25 needed, have 80x1"},
        {40, 1, "Terminal too small: 80x25 needed"},
        {20, 2, "Terminal too small:\n80x25 needed"},
        {20, 1, "Need 80x25"},
        {12, 3, "Terminal too\nsmall: 80x25\nneeded"},
        {12, 2, "Too small:\nneed 80x25"},
        {5, 1, "80x25"},
        {3, 1, "80x"},
        {1, 1, "8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cols << "x" << c.rows);
        const std::string got = pc::too_small_notice({c.cols, c.rows}, 80, 25);
        EXPECT_EQ(got, c.notice);
        // `width` keeps the longest line and `line` the current one, which starts again at each
        // newline.
        size_t lines = 1, width = 0, line = 0;
        for (char ch : got) {
            if (ch == '\n') ++lines, line = 0;
            else width = std::max(width, ++line);
        }
        EXPECT_LE(lines, size_t(c.rows));
        EXPECT_LE(width, size_t(c.cols));
    }
}

}  // namespace
