#include "artshow/runtime/text_console.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "host/headless_host.h"
#include "pc/bios_video.h"
#include "tests/support/support.h"

namespace {

using namespace artshow::runtime;

struct Fixture {
    pc::Machine m;
    host::HeadlessHost host{m};
    TextConsole c;
    Fixture() {
        pc::bios::set_mode(m, 0x03);
        init(c, m);
    }
    // Characters of columns 1..w of one row, '.' for a blank.
    std::string row(int y, int w = 8) const {
        std::string s = test_support::cell_text(m, 1, y, w);
        std::ranges::replace(s, ' ', '.');
        return s;
    }
};

TEST(TextConsole, ColourPairArithmetic) {
    struct Case {
        uint8_t start, fg, bg;
        bool set_bg;
        uint8_t want;
    } cases[] = {
        {0x07, 16, 0, false, 0x80},                             // 16 and up: low bits with blink
        {0x17, 31, 0, false, 0x9F}, {0x9E, 2, 0, false, 0x12},  // a plain foreground drops the blink bit
        {0xAB, 15, 0, true, 0x0F},                              // colours (15, 0) whatever came before
        {0x8E, 14, 9, true, 0x1E},                              // background takes its low three bits
    };
    for (const Case& k : cases) {
        Fixture f;
        f.c.attr = k.start;
        set_foreground(f.c, k.fg);
        if (k.set_bg) set_background(f.c, k.bg);
        EXPECT_EQ(f.c.attr, k.want) << int(k.start) << " fg " << int(k.fg);
    }
    Fixture f;
    f.c.attr = 0x8E;
    set_background(f.c, 3);
    EXPECT_EQ(f.c.attr, 0xBE);  // blink survives the background step
}

TEST(TextConsole, WritesWrapAndScrollInsideTheWindow) {
    Fixture f;
    for (int y = 1; y <= 5; ++y) {
        f.c.x = 1, f.c.y = static_cast<uint8_t>(y);
        write(f.c, std::string(8, char('0' + y)));
    }
    set_window(f.c, 3, 2, 6, 4);
    f.c.attr = 0x1E;
    write(f.c, "abcdefghijklmn");
    EXPECT_EQ(f.row(1), "11111111");
    EXPECT_EQ(f.row(2), "22efgh22");
    EXPECT_EQ(f.row(3), "33ijkl33");
    EXPECT_EQ(f.row(4), "44mn..44");
    EXPECT_EQ(f.row(5), "55555555");
    EXPECT_EQ(pc::cell_attr(f.m, 5, 4), 0x1E);  // the scrolled-in row has the current colours
    EXPECT_EQ(where_x(f.c), 3);
    EXPECT_EQ(where_y(f.c), 3);
    EXPECT_EQ(f.m.cursor_col, 4);  // hardware cursor follows, 0-based
    EXPECT_EQ(f.m.cursor_row, 3);
}

TEST(TextConsole, ControlCharacters) {
    Fixture f;
    set_window(f.c, 3, 2, 6, 3);
    write(f.c, "ab\b\b\b\bX");  // backspace stops at the window's left edge
    write(f.c, "\x07");
    EXPECT_EQ(f.host.bells, 1);
    EXPECT_EQ(f.row(2), "..Xb....");
    write(f.c, "\ncd\rY");  // LF keeps the column, CR goes to the window's first
    EXPECT_EQ(f.row(3), "..Ycd...");
    write(f.c, "\n\x1b\x01");  // LF on the last row scrolls; ESC is just a glyph
    EXPECT_EQ(f.row(1), "........");
    EXPECT_EQ(f.row(2), "..Ycd...");
    EXPECT_EQ(f.row(3), "...\x1b\x01...");
    line_break(f.c);
    EXPECT_EQ(where_x(f.c), 1);
    EXPECT_EQ(where_y(f.c), 2);
}

TEST(TextConsole, InsertAndDeleteLineAtTheCursorRow) {
    Fixture f;
    set_window(f.c, 2, 1, 4, 4);
    write(f.c, "aaabbbcccdd");
    go_to(f.c, 2, 2);
    f.c.attr = 0x40;
    insert_line(f.c);
    EXPECT_EQ(f.row(1, 5), ".aaa.");
    EXPECT_EQ(f.row(2, 5), ".....");
    EXPECT_EQ(f.row(3, 5), ".bbb.");
    EXPECT_EQ(f.row(4, 5), ".ccc.");
    EXPECT_EQ(pc::cell_attr(f.m, 3, 2), 0x40);
    EXPECT_EQ(pc::cell_attr(f.m, 1, 2), 0x07);  // outside the window untouched
    delete_line(f.c);
    delete_line(f.c);
    EXPECT_EQ(f.row(2, 5), ".ccc.");
    EXPECT_EQ(f.row(3, 5), ".....");
    EXPECT_EQ(where_x(f.c), 2);
    EXPECT_EQ(where_y(f.c), 2);
    clear_window(f.c);
    EXPECT_EQ(f.row(1, 5), ".....");
    EXPECT_EQ(pc::cell_attr(f.m, 2, 1), 0x40);
    EXPECT_EQ(pc::cell_attr(f.m, 5, 1), 0x07);
}

TEST(TextConsole, ExtendedKeyGivesZeroThenScanCode) {
    Fixture f;
    f.host.key(0, 0x48);
    f.host.key('q', 0x10);
    EXPECT_TRUE(key_pressed(f.c));
    EXPECT_EQ(read_char(f.c), 0);
    EXPECT_TRUE(f.m.keys.size() == 1);
    EXPECT_TRUE(key_pressed(f.c));  // the scan code still waits
    EXPECT_EQ(read_char(f.c), 0x48);
    EXPECT_EQ(read_char(f.c), 'q');
    EXPECT_FALSE(key_pressed(f.c));
}

TEST(TextConsole, DelaysAddUpAgainstADeadline) {
    Fixture f;
    delay(f.c, 0);
    EXPECT_EQ(f.host.clock_us, 0u);
    uint64_t t0 = f.host.clock_us;
    for (int i = 0; i < 1000; ++i) {
        key_pressed(f.c);  // each empty key test costs time that the deadline absorbs
        delay(f.c, 3);
    }
    EXPECT_EQ(f.host.clock_us - t0, 3'000'000u);
    // After a long wait the deadline starts again from now: no burst of zero waits.
    f.host.pause_ms(2000);
    f.host.key('x');
    read_char(f.c);
    uint64_t t1 = f.host.clock_us;
    delay(f.c, 4);
    EXPECT_EQ(f.host.clock_us - t1, 4000u);
}

}  // namespace
