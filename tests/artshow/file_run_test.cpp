#include "artshow/file_run.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "artshow/usage.h"
#include "artshow/viewer.h"
#include "cli/exit_codes.h"
#include "host/headless_host.h"
#include "tests/support/support.h"

namespace {

namespace fr = artshow::file_run;

constexpr uint8_t kScanDown = 80;

// One run of `artshow FILE...` on a fresh machine, the keys scripted up front.
struct Session {
    pc::Machine m;
    host::HeadlessHost host{m};
    std::string report;

    // The exit code, or nullopt while a drawing or a prompt waits for a key
    // the script does not hold.
    std::optional<int> run(const artshow::request::Request& r) {
        try {
            return fr::run(m, r, report);
        } catch (const pc::InputEnded&) {
            return std::nullopt;
        }
    }
    bool shows(std::string_view text) const { return host.text_dump().find(text) != std::string::npos; }
    int cells_of(uint8_t ch) const {
        int n = 0;
        for (int i = 0; i < m.columns * m.rows; ++i) n += m.video[2 * size_t(i)] == ch;
        return n;
    }
};

TEST(FileRun, EachFileInTurnAKeyGoesOnEscAtAPromptEnds) {
    struct Case {
        const char* what;
        std::vector<std::string> files;
        std::vector<uint16_t> keys;  // BIOS key words: scan << 8 | character
        std::optional<int> code;
        const char* shown;  // on the screen at the end
        std::string report;
    };
    test_support::WorkDir dir;
    dir.write("A.ANS", "first file");
    dir.write("B.ANS", "second file");
    const std::string gone = "artshow: GONE.ANS: No such file or directory\n";
    const Case cases[] = {
        {"the first prompt waits", {"A.ANS", "B.ANS"}, {}, std::nullopt, "first file", ""},
        {"a key goes on to the next", {"A.ANS", "B.ANS"}, {'x'}, std::nullopt, "second file", ""},
        {"after the last the run ends", {"A.ANS", "B.ANS"}, {'x', ' '}, 0, "ArtShow v1.10", ""},
        {"an arrow's second byte does not pause the next",
         {"A.ANS", "B.ANS"},
         {kScanDown << 8, 'x'},
         0,
         "ArtShow v1.10",
         ""},
        {"Esc at a prompt ends the run", {"A.ANS", "GONE.ANS"}, {27}, 0, "ArtShow v1.10", ""},
        {"Ctrl-C ends it as in a shell", {"A.ANS", "GONE.ANS"}, {3}, 130, "ArtShow v1.10", ""},
        {"a file that cannot be read is passed", {"GONE.ANS", "A.ANS"}, {}, std::nullopt, "first file", gone},
        {"and named at the end",
         {"A.ANS", "GONE.ANS", "B.ANS"},
         {'x', 'x'},
         cli::exit_code::kNoInput,
         "ArtShow v1.10",
         gone},
        {"a directory is no FILE",
         {"A.ANS", "."},
         {'x'},
         cli::exit_code::kNoInput,
         "ArtShow v1.10",
         "artshow: .: not a regular file\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Session s;
        for (uint16_t k : c.keys) {
            s.host.pause_ms(1000);  // past the drawing, at its prompt
            s.host.key(uint8_t(k & 0xFF), uint8_t(k >> 8));
        }
        artshow::request::Request r;
        r.files = c.files;
        r.drawing.speed = 0;
        EXPECT_EQ(s.run(r), c.code);
        EXPECT_TRUE(s.shows(c.shown)) << s.host.text_dump();
        if (!c.code) {
            EXPECT_TRUE(s.shows("Press Any Key To Continue"));
        }
        EXPECT_EQ(s.report, c.report);
    }
}

TEST(FileRun, EscWhileDrawingStopsOnlyThatDrawing) {
    test_support::WorkDir dir;
    dir.write("LONG.ANS", "\x1b[H" + std::string(1500, 'x'));
    Session s;
    s.host.after_polls(20);
    s.host.key(27);
    artshow::request::Request r;
    r.files = {"LONG.ANS", "LONG.ANS"};
    EXPECT_EQ(s.run(r), std::nullopt) << "the prompt waits for its key";
    EXPECT_TRUE(s.shows("Press Any Key To Continue"));
    EXPECT_LT(s.cells_of('x'), 30);
}

// Ctrl-C while drawing ends the whole run at once, through either drawer,
// paused or not: no prompt, no next file, the exit's credit line, 130.
TEST(FileRun, CtrlCWhileDrawingEndsTheRun) {
    struct Case {
        const char* what;
        bool ansi_sys;
        std::vector<uint8_t> keys;
    };
    test_support::WorkDir dir;
    dir.write("LONG.ANS", "\x1b[H" + std::string(1500, 'x'));
    dir.write("NEXT.ANS", "next file");
    const Case cases[] = {
        {"the renderer", false, {3}},
        {"the renderer, paused", false, {'p', 3}},
        {"the DOS driver", true, {3}},
        {"the DOS driver, paused", true, {'p', 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Session s;
        s.host.after_polls(20);
        for (uint8_t k : c.keys) s.host.key(k);
        artshow::request::Request r;
        r.files = {"LONG.ANS", "NEXT.ANS"};
        r.drawing.ansi_sys = c.ansi_sys;
        EXPECT_EQ(s.run(r), cli::exit_code::kInterrupted);
        EXPECT_TRUE(s.shows("ArtShow v1.10")) << s.host.text_dump();
        EXPECT_LT(s.cells_of('x'), 30);
        EXPECT_FALSE(s.shows("next file"));
    }
}

// The pace of a drawing: how far it got in half a second of the machine's
// clock, when a P pauses it.
TEST(FileRun, SpeedAndBaudPaceTheDrawing) {
    struct Case {
        std::vector<std::string> args;
        int cells;  // about this many drawn by 500 ms
    };
    test_support::WorkDir dir;
    dir.write("MANY.ANS", "\x1b[H" + std::string(2000, 'x'));
    const Case cases[] = {
        {{}, 501},  // level 1, the start: 1 ms a character
        {{"--speed", "4"}, 126},
        {{"--speed", "2"}, 251},
        {{"--baud", "2000"}, 97},  // 5 ms a byte, the sequence's 3 bytes too
        {{"--baud", "9600", "--speed", "0"}, -1},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv{"artshow"};
        for (const std::string& a : c.args) argv.push_back(a.c_str());
        argv.push_back("MANY.ANS");
        SCOPED_TRACE(argv.size() > 2 ? argv[1] + std::string(" ") + argv[2] : "");
        const auto parsed = cli::command_line::parse(artshow::kProgram, int(argv.size()), argv.data());
        artshow::request::Request r;
        const std::string error = artshow::request::parse(parsed, r);
        if (c.cells < 0) {
            EXPECT_EQ(error, "--speed and --baud do not go together");
            continue;
        }
        ASSERT_EQ(error, "");
        ASSERT_EQ(r.files, std::vector<std::string>{"MANY.ANS"});
        Session s;
        s.host.pause_ms(500);
        s.host.key('p');
        EXPECT_EQ(s.run(r), std::nullopt);
        EXPECT_NEAR(s.cells_of('x'), c.cells, 2);
    }
}

TEST(FileRun, OneOperandThatIsADirectoryIsDirOtherwiseFiles) {
    struct Case {
        std::vector<const char*> operands;
        std::string dir;
        std::vector<std::string> files;
    };
    test_support::WorkDir d;
    d.write("art/A.ANS", "a");
    const Case cases[] = {
        {{"art"}, "art", {}},     {{"art/A.ANS"}, "", {"art/A.ANS"}},
        {{"GONE"}, "", {"GONE"}}, {{"art", "art/A.ANS"}, "", {"art", "art/A.ANS"}},
        {{"-"}, "", {"-"}},       {{}, "", {}},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv{"artshow"};
        argv.insert(argv.end(), c.operands.begin(), c.operands.end());
        const auto parsed = cli::command_line::parse(artshow::kProgram, int(argv.size()), argv.data());
        artshow::request::Request r;
        EXPECT_EQ(artshow::request::parse(parsed, r), "");
        EXPECT_EQ(r.dir, c.dir);
        EXPECT_EQ(r.files, c.files);
    }
}

// --ansi-sys draws each file through the DOS driver (SGR 7 reverses) and keeps the prompt; --sauce takes each
// file's record for its own drawing: iCE colours, letter width, the mode its width asks for.
TEST(FileRun, AnsiSysAndSauceChangeHowEachFileIsDrawn) {
    struct Case {
        const char* what;
        bool ansi_sys, sauce;
        const char* file;
        uint8_t first_attr;  // of the cell at the top left
        int columns;
        bool ice;
        int dots;
    };
    test_support::WorkDir dir;
    dir.write("REV.ANS", "\x1b[2J\x1b[7mREV\x1b[0m");
    dir.write("ICE.ANS", test_support::with_sauce("\x1b[2J\x1b[5;41mICE", 0x03, 132, "wide"));  // iCE, 8 dots
    const Case cases[] = {
        {"the driver reverses", true, false, "REV.ANS", 0x70, 80, false, 0},
        {"the record's hints", true, true, "ICE.ANS", 0xC7, 132, true, 8},
        {"the record unread", true, false, "ICE.ANS", 0xC7, 80, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Session s;
        artshow::request::Request r;
        r.files = {c.file};
        r.drawing.speed = 0;
        r.drawing.ansi_sys = c.ansi_sys;
        r.drawing.sauce = c.sauce;
        EXPECT_EQ(s.run(r), std::nullopt) << "at the prompt";
        EXPECT_TRUE(s.shows("Press Any Key To Continue"));
        EXPECT_EQ(s.m.video[1], c.first_attr);
        EXPECT_EQ(s.m.columns, c.columns);
        EXPECT_EQ(s.m.ice, c.ice);
        EXPECT_EQ(s.m.dots, c.dots);
        EXPECT_EQ(s.report, "");
    }
}

// Through the driver, too, Esc stops the drawing and a key at the prompt
// goes on; standard input from the terminal is no file for it.
TEST(FileRun, AnsiSysKeepsTheDrawingsKeys) {
    test_support::WorkDir dir;
    dir.write("LONG.ANS", "\x1b[H" + std::string(1500, 'x'));
    Session s;
    s.host.pause_ms(20);
    s.host.key(27);
    s.host.pause_ms(1000);
    s.host.key('x');
    artshow::request::Request r;
    r.files = {"LONG.ANS", "-", "LONG.ANS"};
    r.drawing.ansi_sys = true;
    EXPECT_EQ(s.run(r), std::nullopt) << "the third file's prompt waits";
    EXPECT_TRUE(s.shows("Press Any Key To Continue"));
    EXPECT_EQ(s.report, "artshow: -: --ansi-sys reads standard input only from a file or a pipe\n");
}

// Files of the formats art/ reads are shown in the first mode wide enough,
// else the widest, cut, and said once; what cannot be drawn is named.
TEST(FileRun, BinaryFormatsShowWhatFitsTheModeAndSaySo) {
    test_support::WorkDir dir;
    // 160 columns, 30 rows: each row's first cell its number's digit, its
    // 133rd an 'X' that no mode shows.
    std::string wide;
    for (int r = 0; r < 30; ++r)
        for (int c = 0; c < 160; ++c) wide += {c == 0 ? char('0' + r % 10) : c == 132 ? 'X' : '.', '\x1f'};
    dir.write("WIDE.BIN", wide);
    std::string screen(4000, '\0');
    screen.replace(0, 4,
                   "H\x1e"
                   "i\x1e");
    dir.write("SCREEN.BIN", screen);
    dir.write("PACK.ANS", std::string("PK\x03\x04\x14\0", 6));
    dir.write("EIGHT.XB", std::string("XBIN\x1a\x02\0\x01\0\x08\x02", 11) + std::string(8 * 256, '\0') +
                              "H\x07"
                              "i\x07");
    dir.write("WHITE.ADF", "\x01" + std::string(192, '\x3f') + std::string(4096, '\0') +
                               "H\x07"
                               "i\x07");
    struct Case {
        const char* what;
        std::vector<std::string> files;
        std::optional<int> code;
        int columns;        // the mode's, at the end
        const char* shown;  // on the screen at the end
        std::string report;
    };
    const Case cases[] = {
        {"wider than every mode: the widest, cut",
         {"WIDE.BIN"},
         std::nullopt,
         132,
         "9.....",
         "artshow: WIDE.BIN: 160 columns, of which the screen shows 132 (--png draws them all)\n"},
        {"a palette of its own",
         {"WHITE.ADF"},
         std::nullopt,
         80,
         "Hi",
         "artshow: WHITE.ADF: its own palette is not shown on the screen (--png draws it)\n"},
        {"a font of 8 lines",
         {"EIGHT.XB"},
         std::nullopt,
         80,
         "Hi",
         "artshow: EIGHT.XB: its own font is not shown on the screen (--png draws it)\n"},
        {"an 80x25 screen in the 80-column mode", {"SCREEN.BIN"}, std::nullopt, 80, "Hi", ""},
        {"a zip archive is named and passed",
         {"PACK.ANS", "SCREEN.BIN"},
         std::nullopt,
         80,
         "Hi",
         "artshow: PACK.ANS: not drawn: a zip archive (unpack it first)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Session s;
        artshow::request::Request r;
        r.files = c.files;
        r.drawing.speed = 0;
        EXPECT_EQ(s.run(r), c.code);
        EXPECT_EQ(s.m.columns, c.columns);
        EXPECT_TRUE(s.shows(c.shown)) << s.host.text_dump();
        EXPECT_TRUE(s.shows("Press Any Key To Continue"));
        EXPECT_EQ(s.cells_of('X'), 0);
        EXPECT_EQ(s.report, c.report);
    }
    // Before the screen is taken: a file no screen can show counts as one
    // that cannot be read.
    artshow::request::Request none;
    none.files = {"PACK.ANS", "GONE.BIN"};
    size_t drawable = 9;
    EXPECT_EQ(fr::unreadable(none, drawable),
              "artshow: PACK.ANS: not drawn: a zip archive (unpack it first)\n"
              "artshow: GONE.BIN: No such file or directory\n");
    EXPECT_EQ(drawable, 0u);
    none.files = {"PACK.ANS", "SCREEN.BIN"};
    fr::unreadable(none, drawable);
    EXPECT_EQ(drawable, 1u);

    Session s;
    artshow::request::Request r;
    r.files = {"WIDE.BIN", "PACK.ANS"};
    r.drawing.speed = 0;
    s.host.pause_ms(1000);
    s.host.key('x');
    EXPECT_EQ(s.run(r), cli::exit_code::kNoInput) << "a file not drawn fails the run";

    // An 8x16 font of the file's own is loaded for the screen; a key at the
    // prompt goes on, and the run ends well.
    std::string font(256 * 16, '\0');
    font[16 * 'F'] = '\x81';
    dir.write("FONT.XB", std::string("XBIN\x1a\x01\0\x01\0\x10\x02", 11) + font + "F\x07");
    r.files = {"FONT.XB"};
    Session at_prompt;
    EXPECT_EQ(at_prompt.run(r), std::nullopt);
    EXPECT_EQ(pc::cell_char(at_prompt.m, 1, 1), 'F') << "from the top left";
    ASSERT_NE(at_prompt.m.font, nullptr);
    EXPECT_EQ(at_prompt.m.font->glyphs[16 * 'F'], 0x81);
    Session on;
    on.host.pause_ms(1000);
    on.host.key('x');
    EXPECT_EQ(on.run(r), 0);

    // --speed paces the cells shown, --ice is taken, and what the reader
    // noted is said.
    dir.write("ODD.BIN", screen + "!");
    r.files = {"ODD.BIN"};
    r.drawing.speed = 1;
    r.drawing.ice = true;
    Session paced;
    EXPECT_EQ(paced.run(r), std::nullopt);
    EXPECT_TRUE(paced.m.ice);
    EXPECT_EQ(paced.report,
              "artshow: ODD.BIN: its last byte is half a cell, left out\n"
              "artshow: ODD.BIN: 160 columns, of which the screen shows 132 (--png draws them all)\n");
    // A second in, at 132 ms a row, row 5 is there and row 9 not yet.
    Session second;
    second.host.exhaust_after_us = 1'000'000;
    r.files = {"WIDE.BIN"};
    EXPECT_EQ(second.run(r), std::nullopt);
    EXPECT_GT(second.cells_of('5'), 0);
    EXPECT_EQ(second.cells_of('9'), 0);
}
}  // namespace
