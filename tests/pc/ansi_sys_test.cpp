#include "pc/ansi_sys.h"
#include "pc/bios_video.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/headless_host.h"
#include "tests/support/corpus_dir.h"
#include "tests/support/support.h"

namespace ansi = pc::ansi_sys;

namespace {

struct Cell {
    int row, col;
    char ch;
    uint8_t attr;
};

struct AnsiSysTest : ::testing::Test {
    pc::Machine m;
    pc::HeadlessHost host{m};
    ansi::State dev;
    void SetUp() override { pc::bios::set_mode(m, 0x03); }

    void open_at(int row, int col) {
        m.cursor_row = uint8_t(row - 1);
        m.cursor_col = uint8_t(col - 1);
    }
    void write(std::string_view bytes) { ansi::write(m, dev, bytes); }
    std::pair<int, int> at() const { return {ansi::cursor_row(m), ansi::cursor_col(m)}; }
};

TEST_F(AnsiSysTest, BytesToCells) {
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<Cell> cells;
        std::pair<int, int> cursor;
    } cases[] = {
        {"plain text", "AB", {{3, 5, 'A', 0x07}, {3, 6, 'B', 0x07}}, {3, 7}},
        {"position", "\x1b[5;10HX", {{5, 10, 'X', 0x07}}, {5, 11}},
        {"position f, defaults",
         "\x1b[fX\x1b[;7HY\x1b[9HZ",
         {{1, 1, 'X', 0x07}, {1, 7, 'Y', 0x07}, {9, 1, 'Z', 0x07}},
         {9, 2}},
        {"position clamped", "\x1b[30;90H", {}, {25, 80}},
        {"relative moves",
         "\x1b[2A"
         "a\x1b[3B"
         "b\x1b[4C"
         "c\x1b[10D"
         "d",
         {{1, 5, 'a', 0x07}, {4, 6, 'b', 0x07}, {4, 11, 'c', 0x07}, {4, 2, 'd', 0x07}},
         {4, 3}},
        {"relative moves clamped, 0 counts 1",
         "\x1b[99A\x1b[99D"
         "a\x1b[0B\x1b[0C"
         "b\x1b[99C",
         {{1, 1, 'a', 0x07}, {2, 3, 'b', 0x07}},
         {2, 80}},
        {"down stops at row 25", "\x1b[40B", {}, {25, 5}},
        {"colours",
         "\x1b[1;33;44mY\x1b[0mG\x1b[5;31mR\x1b[m\x1b[7mV",
         {{3, 5, 'Y', 0x1E}, {3, 6, 'G', 0x07}, {3, 7, 'R', 0x84}, {3, 8, 'V', 0x70}},
         {3, 9}},
        {"reverse keeps bright and blink", "\x1b[1;5;32;44m\x1b[7mr", {{3, 5, 'r', 0xA9}}, {3, 6}},
        {"concealed", "\x1b[1;32;41m\x1b[8mH", {{3, 5, 'H', 0x44}}, {3, 6}},
        {"unknown SGR ignored", "\x1b[36;99;22mc", {{3, 5, 'c', 0x03}}, {3, 6}},
        {"save and restore", "\x1b[s\x1b[20;20Hx\x1b[uy", {{20, 20, 'x', 0x07}, {3, 5, 'y', 0x07}}, {3, 6}},
        {"modes ignored", "\x1b[?7h\x1b[=7la", {{3, 5, 'a', 0x07}}, {3, 6}},
        {"CR LF BS TAB",
         "ab\x08"
         "c\rd\n\x08\x08"
         "e\tf",
         {{3, 5, 'a', 0x07}, {3, 6, 'c', 0x07}, {3, 1, 'd', 0x07}, {4, 1, 'e', 0x07}, {4, 9, 'f', 0x07}},
         {4, 10}},
        {"lone ESC shows its glyph", "\x1bQ", {{3, 5, 27, 0x07}, {3, 6, 'Q', 0x07}}, {3, 7}},
        {"ESC ESC [", "\x1b\x1b[2Cz", {{3, 5, 27, 0x07}, {3, 8, 'z', 0x07}}, {3, 9}},
        {"control byte cuts a sequence", "\x1b[12\rq", {{3, 1, 'q', 0x07}}, {3, 2}},
        {"endless digits stay bounded",
         "\x1b[" + std::string(5000, '9') + ";3Hk",
         {{25, 3, 'k', 0x07}},
         {25, 4}},
        {"parameters past the cap are dropped",
         [] {
             std::string b = "\x1b[";
             for (int i = 0; i < 20; ++i) b += "31;";
             return b + "34mk";
         }(),
         {{3, 5, 'k', 0x04}},
         {3, 6}},
        {"a parameter past the cap is not merged into the last one kept",
         [] {
             std::string b = "\x1b[";
             for (int i = 0; i < 15; ++i) b += "1;";
             return b + "3;1mk";  // the 16th is 3, no rendition; the 17th is dropped, not read as 31
         }(),
         {{3, 5, 'k', 0x0F}},
         {3, 6}},
        {"erase to the line's start takes the cursor's cell",
         "abcdef\x1b[3D\x1b[1K",
         {{3, 5, ' ', 0x07}, {3, 8, ' ', 0x07}, {3, 9, 'e', 0x07}, {3, 10, 'f', 0x07}},
         {3, 8}},
        {"other glyphs, 0, 1Ah and FFh included",
         std::string("\0\x1a\x80\xff", 4),
         {{3, 5, 0, 0x07}, {3, 6, 0x1a, 0x07}, {3, 7, '\x80', 0x07}, {3, 8, '\xff', 0x07}},
         {3, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pc::bios::set_mode(m, 0x03);
        dev = {};
        open_at(3, 5);
        write(c.bytes);
        for (const Cell& e : c.cells) {
            EXPECT_EQ(pc::cell_char(m, e.col, e.row), static_cast<uint8_t>(e.ch)) << e.row << "," << e.col;
            EXPECT_EQ(pc::cell_attr(m, e.col, e.row), e.attr) << e.row << "," << e.col;
        }
        EXPECT_EQ(at(), c.cursor);
    }
}

TEST_F(AnsiSysTest, BellRings) {
    open_at(1, 1);
    write("\a");
    EXPECT_EQ(host.bells, 1);
    EXPECT_EQ(at(), std::make_pair(1, 1));
}

TEST_F(AnsiSysTest, SequenceSplitAcrossWritesStillActs) {
    open_at(1, 1);
    write("\x1b[1");
    write("2;4");
    ansi::write_byte(m, dev, '0');
    write("Hx");
    EXPECT_EQ(pc::cell_char(m, 40, 12), 'x');
}

TEST_F(AnsiSysTest, EraseInDisplayAndLine) {
    for (int r = 1; r <= 25; ++r)
        for (int c = 1; c <= 80; ++c) m.video[2 * ((r - 1) * 80 + c - 1)] = '.';
    open_at(1, 1);
    write("\x1b[44m\x1b[10;11H\x1b[K");
    EXPECT_EQ(pc::cell_char(m, 10, 10), '.');
    EXPECT_EQ(pc::cell_char(m, 11, 10), ' ');
    EXPECT_EQ(pc::cell_attr(m, 80, 10), 0x17);
    EXPECT_EQ(pc::cell_char(m, 1, 11), '.');
    EXPECT_EQ(at(), std::make_pair(10, 11));

    write("\x1b[2J");
    for (int r = 1; r <= 25; ++r) ASSERT_EQ(pc::cell_char(m, 1, r), ' ') << r;
    EXPECT_EQ(pc::cell_attr(m, 80, 25), 0x17);
    EXPECT_EQ(at(), std::make_pair(1, 1));
}

TEST_F(AnsiSysTest, WrapsAtOnceAndScrollsAllTwentyFiveRows) {
    m.video[0] = 'T';
    open_at(24, 1);
    write(std::string(80, 'a'));
    EXPECT_EQ(at(), std::make_pair(25, 1));  // the teletype wraps on column 80
    write("\x1b[41m" + std::string(80, 'b'));
    EXPECT_EQ(at(), std::make_pair(25, 1));
    EXPECT_EQ(pc::cell_char(m, 1, 1), ' ');  // 'T' scrolled off the top
    EXPECT_EQ(pc::cell_char(m, 80, 23), 'a');
    EXPECT_EQ(pc::cell_char(m, 80, 24), 'b');
    EXPECT_EQ(pc::cell_char(m, 1, 25), ' ');
    EXPECT_EQ(pc::cell_attr(m, 1, 25), 0x47);
}

// The rows that scroll off the top are kept, up to the store's size.
TEST_F(AnsiSysTest, ScrolledOffRowsAreKept) {
    std::vector<uint8_t> kept;
    dev.scrolled_off = &kept;
    dev.scrolled_off_rows = 2;
    open_at(1, 1);
    for (char c = 'a'; c < 'a' + 28; ++c) write(std::string(1, c) + "\r\n");
    ASSERT_EQ(kept.size(), 2u * 160);
    EXPECT_EQ(kept[0], 'a');
    EXPECT_EQ(kept[1], 0x07);
    EXPECT_EQ(kept[160], 'b');
    EXPECT_EQ(pc::cell_char(m, 1, 1), 'e');  // four rows went: two kept, two past the store
    EXPECT_EQ(at(), std::make_pair(25, 1));
}

// The page is the current mode's: its columns wrap, its last row scrolls.
TEST_F(AnsiSysTest, FollowsTheModesGeometry) {
    pc::bios::set_mode(m, 0x03);  // then a page the table has not got
    m.mode = 0x54, m.columns = 132, m.rows = 43;
    open_at(43, 130);
    write("xyz");
    EXPECT_EQ(pc::cell_char(m, 132, 42), 'z');  // wrapped after column 132, then scrolled
    EXPECT_EQ(at(), std::make_pair(43, 1));
    write("\x1b[99;999H");
    EXPECT_EQ(at(), std::make_pair(43, 132));
    write("\x1b[2Jh");
    EXPECT_EQ(pc::cell_char(m, 132, 42), ' ');
    EXPECT_EQ(pc::cell_char(m, 1, 1), 'h');
    EXPECT_EQ(at(), std::make_pair(1, 2));
}

// Real art from elsewhere: every file draws without touching memory past the
// visible page and leaves the cursor on the screen.
TEST_F(AnsiSysTest, CorpusDrawsInsideThePage) {
    const test_support::CorpusDir corpus = test_support::find_corpus(VORN_SOURCE_DIR);
    if (corpus.path.empty()) GTEST_SKIP() << corpus.why_not;
    int files = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(corpus.path)) {
        if (!e.is_regular_file() || e.path().extension() == ".txt" || e.path().extension() == ".md") continue;
        m.video.fill(0xA5);
        open_at(1, 1);
        write(test_support::read_file(e.path()));
        ASSERT_GE(at().first, 1) << e.path();
        ASSERT_LE(at().first, 25) << e.path();
        ASSERT_GE(at().second, 1) << e.path();
        ASSERT_LE(at().second, 80) << e.path();
        for (uint32_t i = 4000; i < pc::Machine::kVideoBytes; ++i)
            ASSERT_EQ(m.video[i], 0xA5) << e.path() << " byte " << i;
        ++files;
    }
    EXPECT_GT(files, 0);
}

}  // namespace
