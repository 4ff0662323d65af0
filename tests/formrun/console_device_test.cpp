#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "formapp_fixture.h"
#include "formrun/console/console_device.h"
#include "pc/cp437.h"
#include "host/headless_host.h"
#include "tests/support/corpus_dir.h"

namespace con = formrun::console;
using formrun::Error;

namespace {

struct Cell {
    int row, col;
    char ch;
    uint8_t attr;
};

struct DeviceTest : ::testing::Test {
    pc::Machine m;
    pc::HeadlessHost host{m};
    con::Screen s;
    con::ConsoleDevice dev;
    void SetUp() override { con::init(s, m); }

    void open_at(int row, int col) {
        s.row = row;
        s.col = col;
        ASSERT_EQ(con::open_device("CONS:B", s, dev), Error::None);
    }
    std::pair<int, int> at() const { return {dev.row, dev.col}; }
};

TEST_F(DeviceTest, BytesToCells) {
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<Cell> cells;
        std::pair<int, int> cursor;
    } cases[] = {
        {"plain text", "AB", {{3, 5, 'A', 0x07}, {3, 6, 'B', 0x07}}, {3, 7}},
        {"FFh is dropped", "A\xff" "B", {{3, 5, 'A', 0x07}, {3, 6, 'B', 0x07}}, {3, 7}},
        {"position", "\x1b[5;10HX", {{5, 10, 'X', 0x07}}, {5, 11}},
        {"position f, defaults", "\x1b[fX\x1b[;7HY\x1b[9HZ",
         {{1, 1, 'X', 0x07}, {1, 7, 'Y', 0x07}, {9, 1, 'Z', 0x07}}, {9, 2}},
        {"position clamped", "\x1b[30;90H", {}, {25, 80}},
        {"relative moves", "\x1b[2A" "a\x1b[3B" "b\x1b[4C" "c\x1b[10D" "d",
         {{1, 5, 'a', 0x07}, {4, 6, 'b', 0x07}, {4, 11, 'c', 0x07}, {4, 2, 'd', 0x07}}, {4, 3}},
        {"relative moves clamped, 0 counts 1", "\x1b[99A\x1b[99D" "a\x1b[0B\x1b[0C" "b\x1b[99C",
         {{1, 1, 'a', 0x07}, {2, 3, 'b', 0x07}}, {2, 80}},
        {"down stops at row 25", "\x1b[40B", {}, {25, 5}},
        {"colours", "\x1b[1;33;44mY\x1b[0mG\x1b[5;31mR\x1b[m\x1b[7mV",
         {{3, 5, 'Y', 0x1E}, {3, 6, 'G', 0x07}, {3, 7, 'R', 0x84}, {3, 8, 'V', 0x70}}, {3, 9}},
        {"concealed", "\x1b[1;32;41m\x1b[8mH", {{3, 5, 'H', 0x44}}, {3, 6}},
        {"unknown SGR ignored", "\x1b[36;99;22mc", {{3, 5, 'c', 0x03}}, {3, 6}},
        {"save and restore", "\x1b[s\x1b[20;20Hx\x1b[uy", {{20, 20, 'x', 0x07}, {3, 5, 'y', 0x07}},
         {3, 6}},
        {"modes ignored", "\x1b[?7h\x1b[=7la", {{3, 5, 'a', 0x07}}, {3, 6}},
        {"CR LF BS TAB", "ab\x08" "c\rd\n\x08\x08" "e\tf",
         {{3, 5, 'a', 0x07}, {3, 6, 'c', 0x07}, {3, 1, 'd', 0x07}, {4, 1, 'e', 0x07},
          {4, 9, 'f', 0x07}},
         {4, 10}},
        {"lone ESC shows its glyph", "\x1bQ", {{3, 5, 27, 0x07}, {3, 6, 'Q', 0x07}}, {3, 7}},
        {"ESC ESC [", "\x1b\x1b[2Cz", {{3, 5, 27, 0x07}, {3, 8, 'z', 0x07}}, {3, 9}},
        {"control byte cuts a sequence", "\x1b[12\rq", {{3, 1, 'q', 0x07}}, {3, 2}},
        {"endless digits stay bounded", "\x1b[" + std::string(5000, '9') + ";3Hk",
         {{25, 3, 'k', 0x07}}, {25, 4}},
        {"parameters past the cap are dropped",
         [] {
             std::string b = "\x1b[";
             for (int i = 0; i < 20; ++i) b += "31;";
             return b + "34mk";
         }(),
         {{3, 5, 'k', 0x04}},
         {3, 6}},
        {"other glyphs, 0 and 1Ah included", std::string("\0\x1a\x80", 3),
         {{3, 5, 0, 0x07}, {3, 6, 0x1a, 0x07}, {3, 7, '\x80', 0x07}}, {3, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        con::init(s, m);
        s.dos = {};
        open_at(3, 5);
        con::write(dev, c.bytes);
        for (const Cell& e : c.cells) {
            EXPECT_EQ(pc::cell_char(m, e.col, e.row), static_cast<uint8_t>(e.ch)) << e.row << "," << e.col;
            EXPECT_EQ(pc::cell_attr(m, e.col, e.row), e.attr) << e.row << "," << e.col;
        }
        EXPECT_EQ(at(), c.cursor);
        EXPECT_EQ(m.cursor_row, c.cursor.first - 1);
        EXPECT_EQ(m.cursor_col, c.cursor.second - 1);
    }
}

TEST_F(DeviceTest, BellRings) {
    open_at(1, 1);
    con::write(dev, "\a");
    EXPECT_EQ(host.bells, 1);
    EXPECT_EQ(at(), std::make_pair(1, 1));
}

TEST_F(DeviceTest, SequenceSplitAcrossWritesStillActs) {
    open_at(1, 1);
    con::write(dev, "\x1b[1");
    con::write(dev, "2;4");
    con::write(dev, "0Hx");
    EXPECT_EQ(pc::cell_char(m, 40, 12), 'x');
}

TEST_F(DeviceTest, EraseInDisplayAndLine) {
    for (int r = 1; r <= 25; ++r)
        for (int c = 1; c <= 80; ++c) m.video[2 * ((r - 1) * 80 + c - 1)] = '.';
    open_at(1, 1);
    con::write(dev, "\x1b[44m\x1b[10;11H\x1b[K");
    EXPECT_EQ(pc::cell_char(m, 10, 10), '.');
    EXPECT_EQ(pc::cell_char(m, 11, 10), ' ');
    EXPECT_EQ(pc::cell_attr(m, 80, 10), 0x17);
    EXPECT_EQ(pc::cell_char(m, 1, 11), '.');
    EXPECT_EQ(at(), std::make_pair(10, 11));

    con::write(dev, "\x1b[2J");
    for (int r = 1; r <= 25; ++r) ASSERT_EQ(pc::cell_char(m, 1, r), ' ') << r;
    EXPECT_EQ(pc::cell_attr(m, 80, 25), 0x17);
    EXPECT_EQ(at(), std::make_pair(1, 1));
}

TEST_F(DeviceTest, WrapsAtOnceAndScrollsAllTwentyFiveRows) {
    m.video[0] = 'T';
    open_at(24, 1);
    con::write(dev, std::string(80, 'a'));
    EXPECT_EQ(at(), std::make_pair(25, 1));   // the teletype wraps on column 80
    con::write(dev, "\x1b[41m" + std::string(80, 'b'));
    EXPECT_EQ(at(), std::make_pair(25, 1));
    EXPECT_EQ(pc::cell_char(m, 1, 1), ' ');   // 'T' scrolled off the top
    EXPECT_EQ(pc::cell_char(m, 80, 23), 'a');
    EXPECT_EQ(pc::cell_char(m, 80, 24), 'b');
    EXPECT_EQ(pc::cell_char(m, 1, 25), ' ');
    EXPECT_EQ(pc::cell_attr(m, 1, 25), 0x47);
}

TEST_F(DeviceTest, SharesTheCursorWithTheScreenConsole) {
    struct Case {
        std::pair<int, int> screen_before;
        std::string bytes;
        std::pair<int, int> device_start, screen_after;
    } cases[] = {
        {{10, 20}, "", {10, 20}, {10, 20}},
        {{10, 81}, "", {11, 1}, {11, 1}},    // past the end: start of the next row
        {{24, 81}, "", {25, 1}, {24, 1}},
        {{2, 2}, "\x1b[25;7H", {2, 2}, {24, 7}},   // the window ends at row 24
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
        {"CONS:B", Error::None},           {"cons:", Error::None},
        {"CoNs:anything", Error::None},    {"CONS", Error::BadFileName},
        {"CON:", Error::BadFileName},      {"SCRN:", Error::BadFileName},
        {"CONSX:", Error::BadFileName},    {"", Error::BadFileName},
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
        "\ttab\x08\x08X\r\n\x1b[1mbold\x1b[m") + "\xff";
    con::set_colors(s, 15, 0);
    con::clear(s);
    open_at(1, 1);
    con::write(dev, art);
    con::close(dev);
    con::print(s, "next");   // the screen console goes on where the art left the cursor

    test_support::expect_golden(host.dump(), "formrun/golden/console_ansi_screen.txt");
}

// Real art from elsewhere: every file draws without touching memory past the
// visible page and leaves the cursor on the screen.
TEST_F(DeviceTest, CorpusDrawsInsideThePage) {
    const test_support::CorpusDir corpus = test_support::find_corpus(VORN_SOURCE_DIR);
    if (corpus.path.empty()) GTEST_SKIP() << corpus.why_not;
    int files = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(corpus.path)) {
        if (!e.is_regular_file() || e.path().extension() == ".txt" || e.path().extension() == ".md")
            continue;
        m.video.fill(0xA5);
        open_at(1, 1);
        con::write(dev, test_support::read_file(e.path()));
        ASSERT_GE(dev.row, 1) << e.path();
        ASSERT_LE(dev.row, 25) << e.path();
        ASSERT_GE(dev.col, 1) << e.path();
        ASSERT_LE(dev.col, 80) << e.path();
        con::close(dev);
        for (uint32_t i = 4000; i < pc::Machine::kVideoBytes; ++i)
            ASSERT_EQ(m.video[i], 0xA5) << e.path() << " byte " << i;
        ++files;
    }
    EXPECT_GT(files, 0);
}

}  // namespace
