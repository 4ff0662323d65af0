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
    host::HeadlessHost host{m};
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
        {"position on the last row and column", "\x1b[25;80H", {}, {25, 80}},
        {"unknown SGR ignored", "\x1b[36;99;22mc", {{3, 5, 'c', 0x03}}, {3, 6}},
        {"save and restore", "\x1b[s\x1b[20;20Hx\x1b[uy", {{20, 20, 'x', 0x07}, {3, 5, 'y', 0x07}}, {3, 6}},
        {"CR LF BS TAB",
         "ab\x08"
         "c\rd\n\x08\x08"
         "e\tf",
         {{3, 5, 'a', 0x07}, {3, 6, 'c', 0x07}, {3, 1, 'd', 0x07}, {4, 1, 'e', 0x07}, {4, 9, 'f', 0x07}},
         {4, 10}},
        {"control byte cuts a sequence", "\x1b[12\rq", {{3, 1, 'q', 0x07}}, {3, 2}},
        {"endless digits stay bounded",
         "\x1b[5;" + std::string(5000, '9') + "Hk",
         {{5, 80, 'k', 0x07}},
         {6, 1}},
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
        {"ESC[1K erases from the cursor's own cell, nothing written over it",
         "abcdef\x1b[3D\x1b[1K",
         {{3, 7, 'c', 0x07}, {3, 8, ' ', 0x07}, {3, 9, ' ', 0x07}, {3, 10, ' ', 0x07}},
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

// What the console driver did with each sequence, seen on the whole first
// line: its characters (the page starts filled with '.') and every attribute,
// written as runs "attr*count".
TEST_F(AnsiSysTest, EachSequenceOnTheWholeLine) {
    const auto runs = [](std::string_view text) {
        std::vector<uint8_t> out;
        while (!text.empty()) {
            const size_t comma = text.find(',');
            const std::string_view run = text.substr(0, comma);
            const size_t star = run.find('*');
            const uint8_t attr = uint8_t(std::stoi(std::string(run.substr(0, star)), nullptr, 16));
            out.insert(out.end(), size_t(std::stoi(std::string(run.substr(star + 1)))), attr);
            text = comma == std::string_view::npos ? "" : text.substr(comma + 1);
        }
        return out;
    };
    struct Case {
        const char* what;
        std::string bytes;
        std::string line;  // the first characters; '.' for the rest of the 80
        std::string attrs;
        std::pair<int, int> cursor;
    } cases[] = {
        {"SGR 7 black on light grey, bright and blink kept",
         "\x1b[1;5;32;44m\x1b[7mr",
         "r",
         "F8*1,07*79",
         {1, 2}},
        {"SGR 7 from the start colours", "\x1b[7mr", "r", "70*1,07*79", {1, 2}},
        {"SGR 8 black on black, bright and blink kept", "\x1b[1;5;32;41m\x1b[8mH", "H", "88*1,07*79", {1, 2}},
        {"SGR 4 blue on the background", "\x1b[33;44m\x1b[4mu", "u", "11*1,07*79", {1, 2}},
        {"SGR 4 keeps bright", "\x1b[1;31m\x1b[4mu", "u", "09*1,07*79", {1, 2}},
        {"J 0 clears the screen and homes",
         "abc\x1b[44m\x1b[0Jx",
         "x" + std::string(79, ' '),
         "17*80",
         {1, 2}},
        {"J 1 likewise", "abc\x1b[44m\x1b[1Jx", "x" + std::string(79, ' '), "17*80", {1, 2}},
        {"J 2 likewise", "abc\x1b[44m\x1b[2Jx", "x" + std::string(79, ' '), "17*80", {1, 2}},
        {"K 0 to the end of the line",
         "abcdef\x1b[4D\x1b[41m\x1b[Kx",
         "abx" + std::string(77, ' '),
         "07*2,47*78",
         {1, 4}},
        {"K 1 to the end of the line too",
         "abcdef\x1b[4D\x1b[41m\x1b[1Kx",
         "abx" + std::string(77, ' '),
         "07*2,47*78",
         {1, 4}},
        {"K 2 to the end of the line too",
         "abcdef\x1b[4D\x1b[41m\x1b[2Kx",
         "abx" + std::string(77, ' '),
         "07*2,47*78",
         {1, 4}},
        {"=7l: the last column takes what comes after it",
         "\x1b[=7l" + std::string(79, 'a') + "bcd",
         std::string(79, 'a') + "d",
         "07*80",
         {1, 80}},
        {"?7l likewise",
         "\x1b[?7l" + std::string(79, 'a') + "bcd",
         std::string(79, 'a') + "d",
         "07*80",
         {1, 80}},
        {"=7l: a tab ends at the last column",
         "\x1b[=7l" + std::string(77, 'a') + "\tb\tc",
         std::string(77, 'a') + "  c",
         "07*80",
         {1, 80}},
        {"=7h wraps again",
         "\x1b[=7l" + std::string(85, 'a') + "\x1b[=7hb",
         std::string(79, 'a') + "b",
         "07*80",
         {2, 1}},
        {"?7h likewise",
         "\x1b[?7l" + std::string(85, 'a') + "\x1b[?7hb",
         std::string(79, 'a') + "b",
         "07*80",
         {2, 1}},
        {"a row past the last is ignored", "ab\x1b[26;5Hc", "abc", "07*80", {1, 4}},
        {"a column past the last stays on the page",
         "\x1b[1;99Hc",
         std::string(79, '.') + "c",
         "07*80",
         {2, 1}},
        {"ESC without [ shows the next byte", "a\x1bQb\x1b\x1b", "aQb\x1b", "07*80", {1, 5}},
        {"an unknown final byte is shown", "a\x1b[5Zb\x1b[1;2yc", "aZbyc", "07*80", {1, 6}},
        {"24-bit colour is dropped", "a\x1b[1;255;0;0tb", "ab", "07*80", {1, 3}},
        {"status report and key reassignment do nothing", "a\x1b[6nb\x1b[65;66pc", "abc", "07*80", {1, 4}},
        {"other terminals' private modes do nothing", "a\x1b[?33h\x1b[?25lb", "ab", "07*80", {1, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pc::bios::set_mode(m, 0x03);
        for (uint32_t i = 0; i < 4000; i += 2) m.video[i] = '.';
        dev = {};
        open_at(1, 1);
        write(c.bytes);
        const std::string line = c.line + std::string(80 - c.line.size(), '.');
        const std::vector<uint8_t> attrs = runs(c.attrs);
        ASSERT_EQ(attrs.size(), 80u);
        std::string got_line;
        std::vector<uint8_t> got_attrs;
        for (int col = 1; col <= 80; ++col) {
            got_line += char(pc::cell_char(m, col, 1));
            got_attrs.push_back(pc::cell_attr(m, col, 1));
        }
        EXPECT_EQ(got_line, line);
        EXPECT_EQ(got_attrs, attrs);
        EXPECT_EQ(at(), c.cursor);
    }
}

// ESC[=3h sets the BIOS mode 03h: the 80x25 page, cleared, the cursor home.
TEST_F(AnsiSysTest, ModeSequenceSetsTheBiosMode) {
    pc::bios::set_mode(m, 0x21);
    open_at(30, 100);
    write("x\x1b[=3hy");
    EXPECT_EQ(m.mode, 0x03);
    EXPECT_EQ(m.columns, 80);
    EXPECT_EQ(m.rows, 25);
    EXPECT_EQ(pc::cell_char(m, 1, 1), 'y');
    EXPECT_EQ(at(), std::make_pair(1, 2));
    write("\x1b[=33hz");  // no mode of the driver's
    EXPECT_EQ(m.mode, 0x03);
    EXPECT_EQ(at(), std::make_pair(1, 3));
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
    write("\x1b[43;999H");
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
