#include <gtest/gtest.h>

#include <string>

#include "formapp_fixture.h"
#include "formrun/runtime/console_device.h"
#include "host/headless_host.h"
#include "pc/cp437.h"

namespace con = formrun::runtime;
using formrun::Error;

namespace {

struct DeviceTest : ::testing::Test {
    pc::Machine m;
    host::HeadlessHost host{m};
    con::Screen s;
    con::ConsoleDevice dev;
    void SetUp() override { con::init(s, m); }

    void open_at(int row, int col) {
        s.row = row;
        s.col = col;
        ASSERT_EQ(con::open_device("CONS:B", s, dev), Error::None);
    }
    std::pair<int, int> at() const { return {pc::ansi_sys::cursor_row(m), pc::ansi_sys::cursor_col(m)}; }
};

TEST_F(DeviceTest, FfhIsDropped) {
    open_at(3, 5);
    con::write(dev,
               "A\xff"
               "B\x1b[\xff"
               "2C\xff");
    con::write_byte(dev, 0xFF);
    con::write_byte(dev, 'C');
    EXPECT_EQ(pc::cell_char(m, 5, 3), 'A');
    EXPECT_EQ(pc::cell_char(m, 6, 3), 'B');
    EXPECT_EQ(pc::cell_char(m, 9, 3), 'C');
    EXPECT_EQ(at(), std::make_pair(3, 10));
}

TEST_F(DeviceTest, SharesTheCursorWithTheScreenConsole) {
    struct Case {
        std::pair<int, int> screen_before;
        std::string bytes;
        std::pair<int, int> device_start, screen_after;
    } cases[] = {
        {{10, 20}, "", {10, 20}, {10, 20}},
        {{10, 81}, "", {11, 1}, {11, 1}},  // past the end: start of the next row
        {{24, 81}, "", {25, 1}, {24, 1}},
        {{2, 2}, "\x1b[25;7H", {2, 2}, {24, 7}},  // the window ends at row 24
        {{2, 2}, "xyz", {2, 2}, {2, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        open_at(c.screen_before.first, c.screen_before.second);
        EXPECT_EQ(at(), c.device_start);
        con::write(dev, c.bytes);
        con::close(dev);
        EXPECT_EQ(std::make_pair(s.row, s.col), c.screen_after);
        EXPECT_EQ(m.cursor_row, c.screen_after.first - 1);
    }
}

TEST_F(DeviceTest, DriverColoursOutliveTheDeviceAndStaySeparate) {
    con::set_colors(s, 14, 1);
    open_at(1, 1);
    con::write(dev, "\x1b[32m");
    con::close(dev);
    con::put_char(s, 's');
    EXPECT_EQ(pc::cell_attr(m, 1, 1), 0x1E);
    open_at(2, 1);
    con::write(dev, "d");
    con::close(dev);
    EXPECT_EQ(pc::cell_attr(m, 1, 2), 0x02);
    con::write(dev, "after close");
    EXPECT_EQ(pc::cell_char(m, 2, 2), ' ');
}

TEST_F(DeviceTest, OnlyTheConsoleOpens) {
    struct Case {
        const char* name;
        Error want;
    } cases[] = {
        {"CONS:B", Error::None},        {"cons:", Error::None},       {"CoNs:anything", Error::None},
        {"CONS", Error::BadFileName},   {"CON:", Error::BadFileName}, {"SCRN:", Error::BadFileName},
        {"CONSX:", Error::BadFileName}, {"", Error::BadFileName},
    };
    for (const Case& c : cases) {
        con::ConsoleDevice d;
        EXPECT_EQ(con::open_device(c.name, s, d), c.want) << c.name;
        EXPECT_EQ(d.open, c.want == Error::None) << c.name;
    }
}

// An art file drawn where its escape sequences put it, in its colours.
TEST_F(DeviceTest, AnsiScreenGolden) {
    std::string art = pc::cp437_from_utf8(
                          "\x1b[2J\x1b[1;37;44m\x1b[3;30H╔══════════════════╗"
                          "\x1b[4;30H║\x1b[0;33;44m  a little panel  \x1b[1;37m║"
                          "\x1b[5;30H╚══════════════════╝\x1b[0m\r\n"
                          "\x1b[10;5H\x1b[31mred\x1b[32m green\x1b[5;36m cyan blink\x1b[0m"
                          "\x1b[s\x1b[20;70H\x1b[7mrev\x1b[u!\x1b[12;1H\x1b[46m\x1b[K\x1b[0m\x1b[14;1H"
                          "\ttab\x08\x08X\r\n\x1b[1mbold\x1b[m") +
                      "\xff";
    con::set_colors(s, 15, 0);
    con::clear(s);
    open_at(1, 1);
    con::write(dev, art);
    con::close(dev);
    con::print(s, "next");  // the screen console goes on where the art left the cursor

    test_support::expect_golden(host.dump(), "formrun/golden/console_ansi_screen.txt");
}

}  // namespace
