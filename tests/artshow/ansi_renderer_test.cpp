#include "artshow/ansi_renderer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "host/headless_host.h"
#include "pc/cp437.h"
#include "tests/artshow/name_slot.h"
#include "tests/support/support.h"

namespace {

using namespace artshow;
using artshow_test::slot;

constexpr std::string_view kPrompt = "Press Any Key To Continue";

// Sees the prompt's attribute at every wait, so the colour steps can be checked.
struct RecordingHost : host::HeadlessHost {
    explicit RecordingHost(pc::Machine& m) : HeadlessHost(m), m(m) {}
    pc::Machine& m;
    std::vector<uint8_t> prompt_attrs;
    int prompt_row = 25;
    void sleep_until_us(uint64_t t) override {
        prompt_attrs.push_back(pc::cell_attr(m, 28, prompt_row));
        HeadlessHost::sleep_until_us(t);
    }
};

struct Fixture {
    test_support::WorkDir dir;
    pc::Machine m;
    RecordingHost host{m};
    runtime::TextConsole con;
    video::Video v;
    Fixture() {
        host.poll_cost_us = 0;  // at speed 0 the clock then moves only in the prompt
        runtime::init(con, m);
        con.attr = 0x00;  // the main screen leaves black on black
        video::init(v, m, con);
    }
    // A key for the prompt: due once the prompt's first wait has begun.
    void prompt_key(uint8_t ch = ' ', uint8_t scan = 0) {
        host.pause_ms(1);
        host.key(ch, scan);
    }
    ansi::RenderResult draw(std::string_view bytes, uint8_t speed = 0, uint8_t mode = 0) {
        dir.write("ART.VOR", bytes);
        return ansi::render(v, slot("ART.VOR"), mode, speed);
    }
    // Draws until the program waits for a key the script does not give.
    void draw_until_stuck(std::string_view bytes) {
        dir.write("ART.VOR", bytes);
        EXPECT_THROW(ansi::render(v, slot("ART.VOR"), 0, 0), pc::InputEnded);
    }
    std::string row_text(int row, int from = 1, int to = 80) const {
        return test_support::cell_text(m, from, row, to - from + 1);
    }
};

TEST(AnsiRenderer, SequencesPlaceAndColourCharacters) {
    struct Case {
        const char* bytes;
        int col, row;
        uint8_t attr;
    } cases[] = {
        {"\x1b[HX", 1, 1, 0x0C},
        {"\x1b[;HX", 1, 1, 0x0C},
        {"\x1b[fX", 1, 1, 0x0C},
        {"\x1b[5HX", 1, 5, 0x0C},
        {"\x1b[;7HX", 7, 1, 0x0C},
        {"\x1b[3;10H\x1b[0AX", 10, 3, 0x0C},
        {"\x1b[3;10H\x1b[AX", 10, 2, 0x0C},
        {"\x1b[3;10H\x1b[2BX", 10, 5, 0x0C},
        {"\x1b[3;10H\x1b[0CX", 10, 3, 0x0C},
        {"\x1b[3;10H\x1b[3DX", 7, 3, 0x0C},
        {"\x1b[3;10H\x1b[DX", 9, 3, 0x0C},
        {"\x1b[3;75H\x1b[10CX", 5, 4, 0x0C},
        {"\x1b[3;80H\x1b[CX", 1, 4, 0x0C},  // column 81, no wrap: the next row's first cell
        // Onto column 79, 80 and past it: only past the column count does C wrap.
        {"\x1b[3;1H\x1b[78CX", 79, 3, 0x0C},
        {"\x1b[3;1H\x1b[79CX", 80, 3, 0x0C},
        {"\x1b[3;1H\x1b[79C.X", 1, 4, 0x0C},
        {"\x1b[3;1H\x1b[80CX", 1, 4, 0x0C},
        {"\x1b[3;1H\x1b[78C\r\nX", 1, 4, 0x0C},
        {"\x1b[3;1H\x1b[79C\r\nX", 1, 4, 0x0C},
        {"\x1b[3;1H\x1b[80C\r\nX", 1, 5, 0x0C},
        {"\x1b[3;1H\x1b[300CX", 45, 3, 0x0C},      // low 8 bits: 44
        {"\x1b[3;1H\x1b[1234567CX", 65, 3, 0x0C},  // 123456: the seventh digit is dropped
        {"\x1b[3;10H\x1b[s\x1b[HAB\x1b[uX", 10, 3, 0x0C},
        {"\x1b[3\x1a;4HX", 4, 3, 0x0C},  // 26 inside a sequence is skipped
        {"\x1b[3;4 ?=HX", 4, 3, 0x0C},
        {"\x1b[2;2H\x1b[zX", 2, 2, 0x0C},  // an unknown final letter does nothing
        {"\x1b[H\x1b[1;33;44mX", 1, 1, 0x1E},
        {"\x1b[H\x1b[1;33;44m\x1b[31mX", 1, 1, 0x1C},
        {"\x1b[H\x1b[1;33;44m\x1b[0mX", 1, 1, 0x07},
        {"\x1b[H\x1b[1;33;44m\x1b[mX", 1, 1, 0x1E},
        {"\x1b[H\x1b[5mX", 1, 1, 0x0C},
        {"\x1b[H\x1b[7;4;8mX", 1, 1, 0x0C},
        {"\x1b[H\x1b[45;1mX", 1, 1, 0x5C},
        {"\x1b[H\x1b[45;1m\x1b[30mX", 1, 1, 0x58},
        {"\x1b[H\x1b[286mX", 1, 1, 0x08},        // 286 acts as 30
        {"\x1b[H\x1b[0;1;33;44mX", 1, 1, 0x0E},  // past the third parameter: dropped
        {"\x1b[H\x1b[;;;;;;;;;;;;;;;;;;;;;;;;44mX", 1, 1, 0x0C},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.prompt_key();
        ansi::RenderResult r = f.draw(c.bytes);
        ASSERT_EQ(r.dos_error, 0);
        EXPECT_EQ(pc::cell_char(f.m, c.col, c.row), 'X') << pc::cp437_to_utf8(c.bytes);
        EXPECT_EQ(pc::cell_attr(f.m, c.col, c.row), c.attr) << pc::cp437_to_utf8(c.bytes);
    }
}

// Marks in yellow on blue (1Eh), one a cell, for an erase to take or leave.
std::string marks(std::initializer_list<std::pair<int, int>> cells) {
    std::string s = "\x1b[1;33;44m";
    for (const auto& [col, row] : cells)
        s += "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H#";
    return s;
}

TEST(AnsiRenderer, EraseSequences) {
    struct Cell {
        int col, row;
        uint8_t ch, attr;
    };
    constexpr uint8_t kMark = 0x1E;
    struct Case {
        const char* what;
        uint8_t mode;
        std::string bytes;  // the drawing then moves off to row 20, away from the cells checked
        std::vector<Cell> cells;
    } cases[] = {
        {"K: from the column to the column count, attribute 0; position stays",
         0,
         "\x1b[4;1H\x1b[44mABCDEFG\x1b[4;3H\x1b[KX\x1b[6;1H\x1b[KY",
         {{1, 4, 'A', 0x1C},
          {2, 4, 'B', 0x1C},
          {3, 4, 'X', 0x1C},
          {4, 4, ' ', 0},
          {5, 4, ' ', 0},
          {6, 4, ' ', 0},
          {7, 4, ' ', 0},
          {8, 4, ' ', 0},
          {1, 6, 'Y', 0x1C}}},
        {"K at column 1",
         0,
         marks({{1, 4}, {40, 4}, {80, 4}, {1, 5}}) + "\x1b[4;1H\x1b[K",
         {{1, 4, ' ', 0}, {40, 4, ' ', 0}, {80, 4, ' ', 0}, {1, 5, '#', kMark}}},
        {"K at column 40",
         0,
         marks({{39, 4}, {40, 4}, {80, 4}, {1, 5}}) + "\x1b[4;40H\x1b[K",
         {{39, 4, '#', kMark}, {40, 4, ' ', 0}, {80, 4, ' ', 0}, {1, 5, '#', kMark}}},
        {"K at column 79",
         0,
         marks({{78, 4}, {79, 4}, {80, 4}}) + "\x1b[4;79H\x1b[K",
         {{78, 4, '#', kMark}, {79, 4, ' ', 0}, {80, 4, ' ', 0}}},
        {"K at column 80",
         0,
         marks({{79, 4}, {80, 4}, {1, 5}}) + "\x1b[4;80H\x1b[K",
         {{79, 4, '#', kMark}, {80, 4, ' ', 0}, {1, 5, '#', kMark}}},
        {"K past the column count does nothing",
         0,
         marks({{80, 4}, {1, 5}}) + "\x1b[4;80H\x1b[C\x1b[K",
         {{80, 4, '#', kMark}, {1, 5, '#', kMark}}},
        {"K at column 1 of 100",
         3,
         marks({{80, 4}, {100, 4}, {1, 5}}) + "\x1b[4;1H\x1b[K",
         {{80, 4, ' ', 0}, {100, 4, ' ', 0}, {1, 5, '#', kMark}}},
        {"K at column 100 of 100",
         3,
         marks({{99, 4}, {100, 4}, {1, 5}}) + "\x1b[4;100H\x1b[K",
         {{99, 4, '#', kMark}, {100, 4, ' ', 0}, {1, 5, '#', kMark}}},
        {"K at column 101 of 100",
         3,
         marks({{100, 4}, {1, 5}}) + "\x1b[4;101H\x1b[K",
         {{100, 4, '#', kMark}, {1, 5, '#', kMark}}},
        {"K at column 80 of 132",
         5,
         marks({{79, 4}, {80, 4}, {81, 4}, {132, 4}}) + "\x1b[4;80H\x1b[K",
         {{79, 4, '#', kMark}, {80, 4, ' ', 0}, {81, 4, ' ', 0}, {132, 4, ' ', 0}}},
        {"K at column 132 of 132",
         5,
         marks({{131, 4}, {132, 4}, {1, 5}}) + "\x1b[4;132H\x1b[K",
         {{131, 4, '#', kMark}, {132, 4, ' ', 0}, {1, 5, '#', kMark}}},
        {"J: the whole window, then the top left, whatever the parameters",
         0,
         "\x1b[5;5HAB\x1b[1;1J\x1b[2JX",
         {{1, 1, 'X', 0x0C},
          {1, 5, ' ', 0},
          {4, 5, ' ', 0},
          {5, 5, ' ', 0},
          {6, 5, ' ', 0},
          {7, 5, ' ', 0},
          {8, 5, ' ', 0}}},
        // A mark in column 80 of the last row would wrap and scroll: 79 there.
        {"J reaches the window's last row and column",
         0,
         marks({{1, 1}, {80, 1}, {1, 25}, {79, 25}}) + "\x1b[2J",
         {{1, 1, ' ', 0}, {80, 1, ' ', 0}, {1, 25, ' ', 0}, {79, 25, ' ', 0}}},
        {"J clears 80x25 only, in a mode of more columns and rows",
         2,
         marks({{80, 25}, {81, 1}, {132, 25}, {1, 26}}) + "\x1b[J",
         {{80, 25, ' ', 0}, {81, 1, '#', kMark}, {132, 25, '#', kMark}, {1, 26, '#', kMark}}},
        {"j: rows 1 to the row limit blanked with attribute 0; position stays",
         0,
         "\x1b[44m\x1b[3;3HAB\x1b[jX",
         {{1, 3, ' ', 0}, {2, 3, ' ', 0}, {3, 3, ' ', 0}, {4, 3, ' ', 0}, {5, 3, 'X', 0x1C}, {6, 3, ' ', 0}}},
        {"j reaches the last column and the last row",
         0,
         marks({{1, 1}, {80, 1}, {79, 25}}) + "\x1b[j",
         {{1, 1, ' ', 0}, {80, 1, ' ', 0}, {79, 25, ' ', 0}}},
        {"j over 132 columns and 40 rows",
         4,
         marks({{1, 1}, {132, 1}, {1, 39}}) + "\x1b[j",
         {{1, 1, ' ', 0}, {132, 1, ' ', 0}, {1, 39, ' ', 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        f.prompt_key();
        f.draw(c.bytes + "\x1b[20;1H", 0, c.mode);
        for (const Cell& e : c.cells) {
            EXPECT_EQ(pc::cell_char(f.m, e.col, e.row), e.ch) << e.col << "," << e.row;
            EXPECT_EQ(pc::cell_attr(f.m, e.col, e.row), e.attr) << e.col << "," << e.row;
        }
    }
}

TEST(AnsiRenderer, PlainTextStartsOnTheLastRowAndScrolls) {
    Fixture f;
    f.prompt_key();
    f.draw("one\r\ntwo");
    // "one" scrolled up by "two"'s line, then once more to free the prompt row.
    EXPECT_EQ(f.row_text(23, 1, 3), "one");
    EXPECT_EQ(f.row_text(24, 1, 3), "two");
    EXPECT_EQ(f.row_text(25, 28, 52), kPrompt);
    for (int x = 1; x <= 80; ++x) EXPECT_EQ(pc::cell_attr(f.m, x, 1), 0x00);
}

TEST(AnsiRenderer, LineFeedsOnTheLastRowScrollOnce) {
    Fixture f;
    f.prompt_key();
    f.draw("A\r\n\n\nBC");
    // B lands below the scroll row and is lost; C goes on on the last drawing row.
    EXPECT_EQ(f.row_text(23, 1, 3), "A  ");
    EXPECT_EQ(f.row_text(24, 1, 3), " C ");
    for (int y = 1; y <= 25; ++y) EXPECT_EQ(f.row_text(y).find('B'), std::string::npos) << y;
}

TEST(AnsiRenderer, FullLineThenNewLineLeavesAnEmptyRow) {
    Fixture f;
    f.prompt_key();
    f.draw("\x1b[H" + std::string(80, 'a') + "\r\nb");
    EXPECT_EQ(f.row_text(1), std::string(80, 'a'));
    EXPECT_EQ(f.row_text(2), std::string(80, ' '));
    EXPECT_EQ(pc::cell_char(f.m, 1, 3), 'b');
}

TEST(AnsiRenderer, EndOfFileMarkHidesTheRest) {
    Fixture f;
    f.prompt_key();
    f.draw(
        "\x1b[HAB\x1a"
        "CD\x1b[HZZ");
    EXPECT_EQ(f.row_text(1, 1, 4), "AB  ");
}

TEST(AnsiRenderer, FileEndingInsideASequence) {
    Fixture f;
    f.prompt_key();
    ansi::RenderResult r = f.draw("\x1b[HAB\x1b[1;3");
    EXPECT_EQ(r.dos_error, 0);
    EXPECT_EQ(f.row_text(1, 1, 3), "AB ");
    EXPECT_EQ(f.row_text(25, 28, 52), kPrompt);
}

TEST(AnsiRenderer, SequenceAcrossTheReadBuffersEdge) {
    for (size_t ends_at : {size_t(65536 - 3), size_t(65536 - 1), size_t(65536)}) {
        Fixture f;
        f.prompt_key();
        std::string art = "\x1b[2J";
        art += std::string(ends_at - art.size(), '.');
        art += "\x1b[5;7HZ";
        f.draw(art);
        EXPECT_EQ(pc::cell_char(f.m, 7, 5), 'Z') << ends_at;
    }
}

TEST(AnsiRenderer, WideModeWrapsAfterColumnEighty) {
    Fixture f;
    f.prompt_key();
    f.draw("\x1b[H" + std::string(85, 'w'), 0, 4);
    EXPECT_EQ(f.m.columns, 132);
    EXPECT_EQ(f.row_text(1, 79, 82), "ww  ");
    EXPECT_EQ(f.row_text(2, 1, 6), "wwwww ");
    EXPECT_EQ(f.row_text(39, 28, 52), kPrompt);  // row limit 40: last drawing row 39
}

TEST(AnsiRenderer, KeysPauseAndStopTheDrawing) {
    // The key arrives on a given key test; the drawing tests once per byte.
    struct Case {
        const char* what;
        uint32_t key_on_test;
        uint8_t ch, scan;
        bool pause_key;     // give a key that ends the pause
        const char* drawn;  // the row once the program waits or the prompt is left
    } cases[] = {
        // test 1 is the ESC of the leading sequence, test 2 the byte A, ...
        {"P: one more byte, then the pause", 4, 'P', 0, false, "ABC"},
        {"p works like P", 4, 'p', 0, false, "ABC"},
        {"Down arrow: its scan code is P", 3, 0, 0x50, false, "ABC"},
        {"Esc: two more bytes, then the prompt", 3, 27, 0, false, "ABC"},
        {"Esc during the pause ends the pause only", 3, 'P', 0, true, "ABCDEFGH"},
        {"other keys change nothing", 3, 'x', 0, false, "ABCDEFGH"},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.host.after_polls(c.key_on_test - 1);  // counting starts at the first test
        f.host.key(c.ch, c.scan);
        if (c.pause_key) f.host.key(27);
        const bool pauses = c.ch == 'P' || c.ch == 'p' || c.scan == 'P';
        if (pauses && !c.pause_key) {
            f.draw_until_stuck("\x1b[HABCDEFGH");
        } else {
            f.prompt_key();
            EXPECT_EQ(f.draw("\x1b[HABCDEFGH").dos_error, 0) << c.what;
        }
        std::string row = f.row_text(1, 1, 8);
        EXPECT_EQ(row.substr(0, row.find(' ')), c.drawn) << c.what;
    }
}

// In the viewer Ctrl-C is a key like others while drawing; in `artshow
// FILE...` it ends the drawing at once, paused or not, with no prompt.
TEST(AnsiRenderer, CtrlCEndsOnlyAFileRunsDrawing) {
    struct Case {
        const char* what;
        bool ctrl_c_ends;
        uint8_t first, second;  // keys on the byte B's test; `second` ends a pause
        const char* drawn;
        uint8_t key;  // the result's
    } cases[] = {
        {"the viewer draws on", false, 3, 0, "ABCDEFGH", ' '},
        {"a file run's drawing ends", true, 3, 0, "ABC", 3},
        {"also in the pause", true, 'P', 3, "ABC", 3},
        {"the viewer's pause ends on it", false, 'P', 3, "ABCDEFGH", ' '},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        f.v.ctrl_c_ends = c.ctrl_c_ends;
        f.host.after_polls(2);
        f.host.key(c.first);
        if (c.second) f.host.key(c.second);
        if (c.key != 3) f.prompt_key();
        const ansi::RenderResult r = f.draw("\x1b[HABCDEFGH");
        EXPECT_EQ(r.dos_error, 0);
        EXPECT_EQ(r.key, c.key);
        std::string row = f.row_text(1, 1, 8);
        EXPECT_EQ(row.substr(0, row.find(' ')), c.drawn);
        EXPECT_EQ(f.row_text(25, 28, 52) == kPrompt, c.key != 3) << "the prompt only after a whole drawing";
    }
}

TEST(AnsiRenderer, PromptCyclesItsColoursUntilAKey) {
    Fixture f;
    f.host.pause_ms(350);  // noticed only at the end of the second cycle
    f.host.key(0, 0x4D);   // right arrow: its scan code stays for the next reader
    f.draw("\x1b[H\x1b[32mhi");
    EXPECT_EQ(f.row_text(25, 28, 52), kPrompt);
    EXPECT_EQ(pc::cell_char(f.m, 27, 25), ' ');
    EXPECT_EQ(pc::cell_char(f.m, 53, 25), ' ');
    EXPECT_EQ(pc::cell_attr(f.m, 52, 25), 0x09);
    const std::vector<uint8_t> cycle = {0x01, 0x09, 0x03, 0x0B, 0x0B, 0x0B, 0x0B, 0x0B, 0x03, 0x09};
    std::vector<uint8_t> want = {0x0A};  // first written in the drawing's last attribute
    want.insert(want.end(), cycle.begin(), cycle.end() - 1);
    want.push_back(cycle.back());
    want.insert(want.end(), cycle.begin(), cycle.end() - 1);
    EXPECT_EQ(f.host.prompt_attrs, want);
    EXPECT_EQ(f.host.clock_us, 600'000u);  // two cycles of ten 30 ms steps
    EXPECT_TRUE(runtime::key_pressed(f.con));
    EXPECT_EQ(runtime::read_char(f.con), 0x4D);
}

TEST(AnsiRenderer, CellsArePacedAgainstADeadline) {
    Fixture f;
    f.host.poll_cost_us = 10;  // the key tests cost time; the waits absorb it
    const int cells = 1000;
    f.host.after_polls(cells);
    f.host.key(' ');
    f.draw(std::string(cells, '.'), 3);
    EXPECT_EQ(f.host.clock_us, uint64_t(cells) * 3000 + 300'000);
}

TEST(AnsiRenderer, FilesThatCannotBeRead) {
    struct Case {
        const char* name;
        int error;
    } cases[] = {
        {"NOPE.VOR", 2},
        {"SUB\\NOPE.VOR", 3},
        {"SUBDIR", 5},    // a directory opens but does not read
        {"PIPE.VOR", 5},  // not a plain file: refused without waiting for a writer
    };
    for (const Case& c : cases) {
        Fixture f;
        f.dir.write("SUBDIR/X.VOR", "x");
        ASSERT_EQ(mkfifo("PIPE.VOR", 0600), 0);
        f.m.video[0] = 'q';
        ansi::RenderResult r = ansi::render(f.v, slot(c.name), 3, 0);
        EXPECT_EQ(r.dos_error, c.error) << c.name;
        char want[8];
        std::snprintf(want, sizeof want, "%03d", c.error);
        EXPECT_EQ(r.report.rfind(std::string("Runtime error ") + want + " at ", 0), 0u) << r.report;
        EXPECT_EQ(r.report.substr(r.report.size() - 2), ".\n");
        EXPECT_EQ(f.m.mode, 0x2A) << "mode set and screen cleared before the open";
        EXPECT_EQ(f.m.video[0], ' ');
    }
}

TEST(AnsiRenderer, NamesResolveLikeDos) {
    Fixture f;
    f.dir.write("lower.vor", "\x1b[Hok");
    f.prompt_key();
    EXPECT_EQ(ansi::render(f.v, slot("LOWER.VOR"), 0, 0).dos_error, 0);
    EXPECT_EQ(f.row_text(1, 1, 2), "ok");
}

TEST(AnsiRenderer, HostFilesNamedLikeDevicesAreDrawnAsFiles) {
    for (const char* name : {"CON.VOR", "AUX.VOR", "NUL.VOR", "prn", "com1.ans"}) {
        Fixture f;
        f.dir.write(name, "\x1b[Hok");
        f.prompt_key();
        EXPECT_EQ(ansi::render(f.v, slot(name), 0, 0).dos_error, 0) << name;
        EXPECT_EQ(f.row_text(1, 1, 2), "ok") << name;
    }
}

TEST(AnsiRenderer, EmptyNameReadsTypedLines) {
    Fixture f;
    f.host.text("Hx\bi\r");
    f.host.after_polls(20);  // nothing more until the next line is asked for
    f.host.key(26);
    f.prompt_key();
    EXPECT_EQ(ansi::render(f.v, slot(""), 0, 0).dos_error, 0);
    EXPECT_EQ(f.row_text(24, 1, 3), "Hi ");
}

TEST(AnsiRenderer, GoldenDrawing) {
    // A small picture: clear, boxes in CP437, colours, cursor moves, a SAUCE-like tail.
    std::string art = "\x1b[2J\x1b[0;1;37;44m" + pc::cp437_from_utf8("╔══════════╗") +
                      "\x1b[0m\r\n\x1b[1;37;44m" + pc::cp437_from_utf8("║") + "\x1b[33m ARTSHOW  \x1b[37m" +
                      pc::cp437_from_utf8("║") + "\x1b[0m\r\n\x1b[1;37;44m" +
                      pc::cp437_from_utf8("╚══════════╝") + "\x1b[0m\x1b[5;3H\x1b[31m" +
                      pc::cp437_from_utf8("░▒▓█") + "\x1b[32m" + pc::cp437_from_utf8("▓▒░") +
                      "\x1b[2C\x1b[1;36m!\x1b[s\x1b[7;1H\x1b[45m" +
                      "pink\x1b[u\x1b[Kend\x1a"
                      "SAUCE00 tail";
    Fixture f;
    f.prompt_key();
    f.draw(art);
    test_support::expect_golden(f.host.dump(), "artshow/golden/render_small.txt");
}

}  // namespace
