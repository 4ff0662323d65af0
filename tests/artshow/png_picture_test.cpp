#include <gtest/gtest.h>

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "artshow/ansi_renderer.h"
#include "artshow/png_picture.h"
#include "artshow/usage.h"
#include "artshow/video.h"
#include "host/headless_host.h"
#include "host/window/rasterizer.h"
#include "pc/rom_font.h"
#include "tests/artshow/command_line_args.h"
#include "tests/support/support.h"

namespace {

namespace picture = artshow::picture;

using test_support::read_png;

std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

// The text chunks of a PNG file, "key=text" each, in file order.
std::vector<std::string> png_texts(const std::string& path) {
    const std::string b = slurp(path);
    std::vector<std::string> out;
    // Chunks start after the 8-byte signature. Each has 4 bytes of length, high byte first, 4 of
    // type, the data, and 4 of checksum, so 12 bytes beyond the data; the loop stops where not
    // even an empty chunk would fit.
    for (size_t at = 8; at + 12 <= b.size();) {
        const size_t n = size_t(uint8_t(b[at])) << 24 | size_t(uint8_t(b[at + 1])) << 16 |
                         size_t(uint8_t(b[at + 2])) << 8 | uint8_t(b[at + 3]);
        const std::string type = b.substr(at + 4, 4), data = b.substr(at + 8, n);
        if (type == "iTXt") {
            // keyword 0, compressed flag, method, language 0, translated keyword 0, text
            const size_t key_end = data.find('\0');
            // Flag and method may be 0 themselves, so the search must skip them: the language
            // starts 3 past the keyword's 0. An empty language puts its own 0 right there.
            const size_t lang_end = data.find('\0', key_end + 3);
            const size_t tkey_end = data.find('\0', lang_end + 1);
            out.push_back(data.substr(0, key_end) + "=" + data.substr(tkey_end + 1));
        }
        at += 12 + n;
    }
    return out;
}

// What main does with the command line, up to the picture's exit code.
int run(std::vector<std::string> args, std::string& error) {
    artshow::request::Request r;
    if (error = test_support::parse_artshow(args, r); !error.empty()) return cli::exit_code::kUsage;
    std::FILE* err = std::tmpfile();
    const int code = picture::run_all(r, err);
    std::rewind(err);
    error.clear();
    for (int c; (c = std::fgetc(err)) != EOF;) error += char(c);
    std::fclose(err);
    return code;
}

// 30 numbered lines: more than a screen, so five scroll off the top.
std::string numbered_lines(int n) {
    std::string s;
    for (int i = 1; i <= n; ++i)
        s += "\x1b[1;3" + std::to_string(i % 7 + 1) + "m" + std::to_string(i) + "\r\n";
    return s;
}

TEST(PngPicture, KeepsTheRowsThatScrolledOffAndShowsTheArtsPixels) {
    test_support::WorkDir dir;
    dir.write("LINES.ANS", numbered_lines(30));
    std::string error;
    ASSERT_EQ(run({"--png", "out.png", "LINES.ANS"}, error), 0) << error;
    const test_support::Pixels d = read_png("out.png");
    EXPECT_EQ(d.width, 720);
    EXPECT_EQ(d.height, 30 * 16) << "every line of the drawing, none of the blank screen above";
    // Row 0 holds "1" in bright green on black: compare with the ROM glyph.
    const auto& g = pc::rom_font().glyphs;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 9; ++x) {
            // The leftmost dot is the glyph byte's top bit. The ninth dot has no bit in the ROM
            // font and stays background for this character.
            const bool set = x < 8 && (g[16 * '1' + y] >> (7 - x) & 1);
            ASSERT_EQ(d.at(x, y), set ? 0x55FF55u : 0u) << x << "," << y;
        }
    bool lit = false;
    for (int y = 29 * 16; y < 30 * 16; ++y)
        for (int x = 0; x < 18; ++x) lit |= d.at(x, y) != 0;
    EXPECT_TRUE(lit) << "line 30 is the picture's last row";
}

// Blank rows are those that show nothing but black. The screen above the row
// the drawing starts on is left out where it stayed blank, and so are blank
// rows below the drawing; the drawing's own rows stay.
TEST(PngPicture, BlankRowsAroundTheDrawingAreLeftOut) {
    using namespace std::string_literals;
    const std::string blue_row = "\x1b[44m" + std::string(80, ' ') + "\x1b[0m";
    struct Case {
        const char* what;
        std::string art;
        int mode, rows;
    } cases[] = {
        {"an empty file: one black row", "", 0, 1},
        {"one line", "X", 0, 1},
        {"black rows above and below", "\x1b[2J\r\n\r\nX\r\n\r\n\r\n", 0, 1},
        {"the drawing's own first line is blank", "\r\nX", 0, 2},
        {"the same in 80x60", "\r\nX", 1, 2},
        {"a move onto column 80, then a new line", "X\x1b[78C\r\nY\r\n", 0, 2},
        {"blue rows above and below are kept", "\x1b[2J" + blue_row + "X\r\n" + blue_row, 0, 3},
        {"one blue blank cell keeps its row", "\x1b[2J\x1b[44m \x1b[0m\r\nX", 0, 2},
        {"one glyph in the last column keeps its row", "\x1b[2J\x1b[3;80H.\x1b[5;1HX", 0, 3},
        {"blank glyphs 0 and 255 leave a row blank", "\x1b[2J\xff\x00\r\nX"s, 0, 1},
        {"no blank rows at all", "\x1b[2J" + numbered_lines(24) + "25", 0, 25},
    };
    test_support::WorkDir dir;
    for (const Case& c : cases) {
        dir.write("ART.ANS", c.art);
        std::string error;
        ASSERT_EQ(run({"--png", "out.png", "ART.ANS", "--mode", std::to_string(c.mode)}, error), 0) << error;
        EXPECT_EQ(read_png("out.png").height, c.rows * (c.mode == 1 ? 8 : 16)) << c.what;
    }
}

// Each mode's picture is its card's screen: 8x16 letters on 400 lines, 8x8
// on 480, 8x14 on 560, 9 dots wide in 80 columns. --aspect (or a SAUCE
// record's legacy aspect ratio under --sauce) shows it as the 4:3 monitor
// showed the screen: 720x400 as 720x540, each mode 4:3, a whole drawing
// stretched by its screen's ratio.
TEST(PngPicture, ScreenAndModeGiveTheLastScreenAtTheModesSize) {
    struct Case {
        std::vector<std::string> args;
        int width, height;
    };
    test_support::WorkDir dir;
    dir.write("LINES.ANS", numbered_lines(30));
    dir.write("OLD.ANS", test_support::with_sauce(numbered_lines(30), 0x08, 80, ""));   // legacy aspect
    dir.write("OLD8.ANS", test_support::with_sauce(numbered_lines(30), 0x0A, 80, ""));  // and 8 dots
    for (const Case& c : std::vector<Case>{
             {{"--png", "out.png", "LINES.ANS", "--screen"}, 720, 400},
             {{"--png", "out.png", "LINES.ANS", "--mode", "1", "--screen"}, 720, 480},
             {{"--png", "out.png", "LINES.ANS", "--mode", "2", "--screen"}, 1056, 480},
             {{"--png", "out.png", "LINES.ANS", "--mode", "3", "--screen"}, 800, 560},
             {{"--png", "out.png", "LINES.ANS", "--mode", "4", "--screen"}, 1056, 560},
             {{"--mode", "5", "--png", "out.png", "LINES.ANS", "--screen"}, 1056, 400},
             {{"--png", "out.png", "LINES.ANS", "--mode", "6", "--screen"}, 720, 400},
             {{"--png", "out.png", "--aspect", "--screen", "LINES.ANS"}, 720, 540},
             {{"--png", "out.png", "--aspect", "--screen", "--mode", "1", "LINES.ANS"}, 720, 540},
             {{"--png", "out.png", "--aspect", "--screen", "--mode", "2", "LINES.ANS"}, 1056, 792},
             {{"--png", "out.png", "--aspect", "--screen", "--mode", "3", "LINES.ANS"}, 800, 600},
             {{"--png", "out.png", "--aspect", "--screen", "--mode", "5", "LINES.ANS"}, 1056, 792},
             {{"--png", "out.png", "--aspect", "LINES.ANS"},
              720,
              648},  // 30 rows of 16 lines, each 1.35 high
             {{"--png", "out.png", "--sauce", "OLD.ANS"}, 720, 648},
             {{"--png", "out.png", "--sauce", "OLD8.ANS"}, 640, 576},  // 640x400 filled 4:3 too: 1.2
             {{"--png", "out.png", "OLD.ANS"}, 720, 480},  // without --sauce the record changes nothing
         }) {
        std::string error;
        ASSERT_EQ(run(c.args, error), 0) << error;
        const test_support::Pixels d = read_png("out.png");
        EXPECT_EQ(d.width, c.width) << testing::PrintToString(c.args);
        EXPECT_EQ(d.height, c.height) << testing::PrintToString(c.args);
    }
}

std::vector<uint32_t> line_of(const test_support::Pixels& p, int y) {
    return std::vector<uint32_t>(p.pixels.begin() + ptrdiff_t(y) * p.width,
                                 p.pixels.begin() + ptrdiff_t(y + 1) * p.width);
}

// `tall` repeats whole lines of `plain`, in order: no line is blended, none
// left out, none shrunk, and every `drawn` lines of a picture that repeats in them always
// become the same `shown` lines.
void expect_lines_repeated(const test_support::Pixels& plain, const test_support::Pixels& tall, int drawn,
                           int shown, const std::string& what) {
    ASSERT_EQ(tall.width, plain.width) << what;
    ASSERT_EQ(tall.height, (int64_t(plain.height) * shown + drawn - 1) / drawn) << what;
    EXPECT_EQ(test_support::lines_repeated(plain, tall), "") << what;
    for (int y = 0; y + shown < tall.height; ++y)
        ASSERT_EQ(line_of(tall, y), line_of(tall, y + shown)) << what << ": line " << y;
}

TEST(PngPicture, AspectRepeatsLinesAsTheyAre) {
    test_support::WorkDir dir;
    std::string art;  // 40 rows alike: the picture repeats every 16 lines
    for (int i = 0; i < 40; ++i) art += "\x1b[1;33m\xdc\xdf/\\\xb1\xb2\xcd\x82'\r\n";
    dir.write("ART.ANS", art);
    std::string error;
    ASSERT_EQ(run({"--png", "plain.png", "ART.ANS"}, error), 0) << error;
    ASSERT_EQ(run({"--png", "tall.png", "--aspect", "ART.ANS"}, error), 0) << error;
    // 80 drawn lines (five cell rows alike) always become the same 108.
    expect_lines_repeated(read_png("plain.png"), read_png("tall.png"), 80, 108, "ART.ANS");
}

TEST(PngPicture, SauceGivesModeLetterSpacingAndTextChunks) {
    struct Case {
        std::string file;
        std::vector<std::string> extra;
        int width;
        std::vector<std::string> texts;
        std::string note;
    };
    test_support::WorkDir dir;
    dir.write("WIDE.ANS", test_support::with_sauce("wide", 0x02, 100, "Caf\x82"));  // 8 dots, 100 columns
    dir.write("ODD.ANS", test_support::with_sauce("odd", 0x00, 90, ""));
    dir.write("PLAIN.ANS", "plain");
    for (const Case& c : std::vector<Case>{
             {"WIDE.ANS", {}, 800, {"Title=Café", "Author=nb"}, ""},
             {"WIDE.ANS", {"--mode", "5"}, 1056, {"Title=Café", "Author=nb"}, ""},  // --mode wins over the
                                                                                    // width
             {"ODD.ANS",  // the narrowest mode it fits in, not the nearest where its lines wrap
              {},
              800,
              {"Author=nb"},
              "ODD.ANS: no screen mode has 90 columns; drawing in mode 3 (100 columns)\n"},
             {"PLAIN.ANS", {}, 720, {}, ""},
         }) {
        SCOPED_TRACE(c.file);
        std::vector<std::string> args{"--sauce", "--png", "out.png", c.file, "--screen"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        std::vector<const char*> argv{"artshow"};
        for (const std::string& a : args) argv.push_back(a.c_str());
        const auto parsed = cli::command_line::parse(artshow::kProgram, int(argv.size()), argv.data());
        artshow::request::Request r;
        ASSERT_EQ(artshow::request::parse(parsed, r), "");
        std::string error, notes;
        ASSERT_EQ(picture::run(r, r.files[0], r.out, error, &notes), 0) << error;
        EXPECT_EQ(read_png("out.png").width, c.width);
        EXPECT_EQ(png_texts("out.png"), c.texts);
        EXPECT_EQ(notes, c.note);
    }
    std::string error;
    ASSERT_EQ(run({"--png", "out.png", "WIDE.ANS", "--screen"}, error), 0) << error;
    EXPECT_EQ(read_png("out.png").width, 720) << "without --sauce the record changes nothing";
    EXPECT_TRUE(png_texts("out.png").empty());
}

TEST(PngPicture, BadRequestsFailAndLeaveTheOutputAsItWas) {
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string says;
    };
    test_support::WorkDir dir;
    dir.write("A.ANS", "a");
    dir.write("B.ANS", "b");
    dir.write("sub/C.ANS", "c");
    dir.write("ART.png", "art");  // art whose name ends in .png
    std::filesystem::create_symlink("out.png", dir.path("LINK.ANS"));
    std::string tall;
    for (int i = 0; i < 100'001; ++i) tall += "x\r\n";
    dir.write("TALL.ANS", tall);
    for (const Case& c : std::vector<Case>{
             {{"--png", "out.png", "A.ANS", "B.ANS"}, cli::exit_code::kUsage, "--png OUT takes one FILE"},
             {{"--png", "out.png"}, cli::exit_code::kUsage, "--png needs FILE"},
             {{"--png", "out.png", "GONE.ANS"}, cli::exit_code::kNoPicture, "GONE.ANS: No such file"},
             {{"--png", "out.png", "sub"}, cli::exit_code::kNoPicture, "sub: not a regular file"},
             {{"--png", "nodir/out.png", "A.ANS"}, cli::exit_code::kNoPicture, "nodir/out.png: No such file"},
             {{"--png", "out.png", "A.ANS", "--mode", "7"}, cli::exit_code::kUsage, "0 to 6"},
             {{"--png"}, cli::exit_code::kUsage, "option '--png' needs OUT"},
             {{"--png", "-", "A.ANS", "B.ANS"}, cli::exit_code::kUsage, "--png OUT takes one FILE"},
             {{"--sauce", "--png", "out.png", "-"},
              cli::exit_code::kUsage,
              "--sauce does not go with standard input"},
             {{"--png", "out.png", "TALL.ANS"}, cli::exit_code::kNoPicture, "taller than 100000 rows"},
             // A forgotten OUT (`--png *.ANS`) or a new name: no art file is replaced.
             {{"--png", "A.ANS", "B.ANS"}, cli::exit_code::kUsage, "--png A.ANS: OUT ends in .png"},
             {{"--png", "new", "B.ANS"}, cli::exit_code::kUsage, "--png new: OUT ends in .png"},
             {{"--png", ".png", "B.ANS"}, cli::exit_code::kUsage, "--png .png: OUT ends in .png"},
             {{"--png", "A.ANS", "A.ANS"}, cli::exit_code::kUsage, "--png A.ANS is the FILE A.ANS itself"},
             {{"--png", "ART.png", "ART.png"},
              cli::exit_code::kUsage,
              "--png ART.png is the FILE ART.png itself"},
             {{"--png", "out.png", "LINK.ANS"},
              cli::exit_code::kUsage,
              "--png out.png is the FILE LINK.ANS itself"},
             {{"--png", ".", "A.ANS", "ART.png"},
              cli::exit_code::kUsage,
              "--png ./ART.png is the FILE ART.png"},
         }) {
        dir.write("out.png", "precious");
        std::string error;
        EXPECT_EQ(run(c.args, error), c.code) << c.says;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_EQ(slurp("out.png"), "precious") << c.says;
        EXPECT_EQ(slurp("A.ANS") + slurp("B.ANS") + slurp("ART.png"), "abart") << c.says;
    }
    EXPECT_EQ(test_support::entries(dir.path()),
              (std::set<std::string>{"A.ANS", "ART.png", "B.ANS", "LINK.ANS", "TALL.ANS", "out.png", "sub",
                                     "sub/C.ANS"}))
        << "nothing is made, no temporary file is left behind";
}

// OUT takes a picture where it holds none yet, or holds a picture, or is
// no plain file.
TEST(PngPicture, OutIsANewPictureAPictureOrANode) {
    test_support::WorkDir dir;
    dir.write("A.ANS", numbered_lines(2));
    std::string error;
    ASSERT_EQ(run({"--png", "first.png", "A.ANS"}, error), 0) << error;
    dir.write("picture", slurp("first.png"));
    ASSERT_EQ(::mkfifo("pipe", 0600), 0);
    const int pipe_end = ::open("pipe", O_RDONLY | O_NONBLOCK);  // the small picture fits the pipe
    ASSERT_GE(pipe_end, 0);
    for (const char* out : {"NEW.PNG", "picture", "pipe"}) {
        EXPECT_EQ(run({"--png", out, "A.ANS"}, error), 0) << out << ": " << error;
    }
    EXPECT_EQ(read_png("NEW.PNG").height, 2 * 16);
    EXPECT_EQ(read_png("picture").height, 2 * 16);
    char head[8] = {};
    EXPECT_EQ(::read(pipe_end, head, sizeof head), 8);
    EXPECT_EQ(std::string(head + 1, 3), "PNG");
    ::close(pipe_end);
}

TEST(PngPicture, IntoADirectoryEveryFileGetsItsPicturePastOneThatFails) {
    test_support::WorkDir dir;
    dir.write("NB-NIGHT.VOR", numbered_lines(3));
    dir.write("sub/XY-LOGO.ANS", numbered_lines(2));
    dir.write("sub/NB-NIGHT.ANS", "x");
    std::filesystem::create_directory(dir.path("pics"));
    std::string error;
    EXPECT_EQ(run({"--png", "pics", "NB-NIGHT.VOR", "GONE.ANS", "sub/XY-LOGO.ANS"}, error),
              cli::exit_code::kNoPicture);
    EXPECT_EQ(error, "artshow: GONE.ANS: No such file or directory\n");
    EXPECT_EQ(read_png("pics/NB-NIGHT.png").height, 3 * 16);
    EXPECT_EQ(read_png("pics/XY-LOGO.png").height, 2 * 16);
    EXPECT_FALSE(dir.exists("pics/GONE.png"));

    // One FILE goes into the directory too; options stand anywhere.
    EXPECT_EQ(run({"sub/NB-NIGHT.ANS", "--screen", "--png", "pics"}, error), 0) << error;
    EXPECT_EQ(read_png("pics/NB-NIGHT.png").height, 25 * 16);

    // Two FILEs of one NAME would write one picture over the other: nothing is written.
    std::filesystem::remove(dir.path("pics/XY-LOGO.png"));
    EXPECT_EQ(run({"--png", "pics", "sub/XY-LOGO.ANS", "NB-NIGHT.VOR", "sub/NB-NIGHT.ANS"}, error),
              cli::exit_code::kUsage);
    EXPECT_EQ(error, "NB-NIGHT.VOR and sub/NB-NIGHT.ANS would both be written to pics/NB-NIGHT.png");
    EXPECT_FALSE(dir.exists("pics/XY-LOGO.png"));
    EXPECT_EQ(run({"--png", "pics", "-"}, error), cli::exit_code::kUsage);
    EXPECT_NE(error.find("has no name"), std::string::npos) << error;
}

TEST(PngPicture, StandardInputIsTheFileDash) {
    test_support::WorkDir dir;
    dir.write("LINES.ANS", numbered_lines(4));
    std::string error;
    {
        test_support::FdFrom in(0, "LINES.ANS", O_RDONLY);
        ASSERT_TRUE(in.opened());
        const int code = run({"--png", "out.png", "-"}, error);
        EXPECT_EQ(code, 0) << error;
        EXPECT_EQ(read_png("out.png").height, 4 * 16);
    }

    // Standard input or output that is the other file: nothing is replaced or added to.
    const std::string picture = slurp("out.png");
    {
        test_support::FdFrom in(0, "out.png", O_RDONLY);
        EXPECT_EQ(run({"--png", "out.png", "-"}, error), cli::exit_code::kUsage);
        EXPECT_EQ(error, "--png out.png is the FILE standard input itself");
    }
    {
        test_support::FdFrom out(1, "LINES.ANS", O_WRONLY | O_APPEND);
        EXPECT_EQ(run({"--png", "-", "LINES.ANS"}, error), cli::exit_code::kUsage);
    }
    EXPECT_EQ(error, "--png standard output is the FILE LINES.ANS itself");
    EXPECT_EQ(slurp("LINES.ANS"), numbered_lines(4));
    EXPECT_TRUE(slurp("out.png") == picture);
}

// Input without end is refused once the drawing is taller than a picture
// may be, not read for ever; with --screen it would be.
TEST(PngPicture, EndlessInputEndsAtTheTallestPicture) {
    test_support::WorkDir dir;
    const auto old_pipe = std::signal(SIGPIPE, SIG_IGN);
    for (const bool ansi_sys : {false, true}) {
        SCOPED_TRACE(ansi_sys ? "--ansi-sys" : "the renderer");
        int p[2];
        ASSERT_EQ(::pipe(p), 0);
        std::thread writer([fd = p[1]] {
            const std::string lines = [] {
                std::string s;
                for (int i = 0; i < 1000; ++i) s += "endless\r\n";
                return s;
            }();
            while (::write(fd, lines.data(), lines.size()) > 0) {
            }
            ::close(fd);
        });
        const int saved = ::dup(0);
        ::dup2(p[0], 0);
        ::close(p[0]);
        std::string error;
        std::vector<std::string> args{"--png", "out.png", "-"};
        if (ansi_sys) args.push_back("--ansi-sys");
        const int code = run(args, error);
        ::dup2(saved, 0);  // the pipe's last reader gone: the writer stops
        ::close(saved);
        writer.join();
        EXPECT_EQ(code, cli::exit_code::kNoPicture);
        EXPECT_NE(error.find("taller than 100000 rows"), std::string::npos) << error;
        EXPECT_FALSE(dir.exists("out.png"));
    }
    std::signal(SIGPIPE, old_pipe);
}

// The screen at the closing prompt, taken at the prompt's first wait.
struct PromptHost : host::HeadlessHost {
    explicit PromptHost(pc::Machine& m) : HeadlessHost(m), m(m) {}
    pc::Machine& m;
    // Empty means that no wait has come yet, so it also serves as the flag for copying once.
    std::vector<uint8_t> screen;
    void sleep_until_us(uint64_t t) override {
        // A cell is 2 bytes, character and attribute: 80 by 25 cells copy 4000 bytes. Later waits
        // leave the copy alone but still go to the base, which does the waiting.
        if (screen.empty()) screen.assign(m.video.begin(), m.video.begin() + 2 * m.columns * m.rows);
        HeadlessHost::sleep_until_us(t);
    }
};

TEST(PngPicture, ScreenIsWhatTheViewerShowsAtThePrompt) {
    struct Case {
        const char* what;
        std::string art;
        uint8_t mode;
    } cases[] = {
        {"lines ending with a line break", numbered_lines(30), 0},
        {"a last line without one", numbered_lines(29) + "\x1b[1;36mlast", 0},
        {"a drawing that ends above the last row", "\x1b[2J\x1b[25;1HBOTTOM\x1b[2;5Htop", 0},
        {"EGA(80x60)", numbered_lines(70), 1},
    };
    for (const Case& c : cases) {
        test_support::WorkDir dir;
        dir.write("ART.VOR", c.art);
        // What the viewer shows, drawn with the prompt up to its first wait.
        pc::Machine m;
        PromptHost host{m};
        host.poll_cost_us = 0;
        host.pause_ms(1);
        host.key(' ');
        artshow::runtime::TextConsole con;
        artshow::runtime::init(con, m);
        con.attr = 0x00;
        artshow::video::Video v;
        artshow::video::init(v, m, con);
        artshow::ansi::render(v, "ART.VOR", c.mode, 0);
        ASSERT_FALSE(host.screen.empty()) << c.what;
        host::raster::View shown = host::raster::view_of(m);
        shown.cells = host.screen.data();
        shown.cursor = false;
        host::raster::Image want;
        host::raster::draw(shown, want);

        std::string error;
        ASSERT_EQ(run({"--png", "out.png", "ART.VOR", "--screen", "--mode", std::to_string(c.mode)}, error),
                  0)
            << error;
        const test_support::Pixels got = read_png("out.png");
        ASSERT_EQ(got.width, want.width) << c.what;
        ASSERT_EQ(got.height, want.height) << c.what;
        // Every pixel but the prompt's own text (columns 28 to 52 of the
        // prompt row), which the picture leaves as the drawing left it.
        const int lines = shown.cell_height, prompt_top = (v.row_limit - 2) * lines;
        int wrong = 0, first_wrong_y = -1;
        for (int y = 0; y < got.height; ++y)
            for (int x = 0; x < got.width; ++x) {
                if (y >= prompt_top && y < prompt_top + lines && x >= 27 * 9 && x < 52 * 9) continue;
                if (got.at(x, y) != want.pixels[size_t(y) * want.width + x] && wrong++ == 0)
                    first_wrong_y = y;
            }
        EXPECT_EQ(wrong, 0) << c.what << ": first on cell row " << first_wrong_y / lines + 1;
        for (int y = prompt_top; y < prompt_top + lines; ++y)
            for (int x = 27 * 9; x < 52 * 9; ++x)
                ASSERT_EQ(got.at(x, y), 0u) << c.what << ": the prompt is not drawn";
    }
}

// Height of a PNG, read line by line under limits as high as PNG allows.
int png_height(const std::string& path, bool& last_row_lit) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return 0;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    int height = 0;
    // libpng reports an error by jumping back here with a nonzero value. height is set only after
    // the last row is read, so a broken picture gives 0, and both ways go through the clean-up
    // below.
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, f);
        // libpng refuses more than 1,000,000 lines by default, and 100000 rows of 16 lines are
        // 1,600,000.
        png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
        png_read_info(png, info);
        const int h = int(png_get_image_height(png, info));
        std::vector<uint8_t> line(png_get_rowbytes(png, info));
        last_row_lit = false;
        for (int y = 0; y < h; ++y) {
            png_read_row(png, line.data(), nullptr);
            // The last 16 lines are the last text row. Any nonzero byte there counts as lit.
            if (y >= h - 16)
                for (uint8_t px : line) last_row_lit |= px != 0;
        }
        height = h;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return height;
}

// Through the DOS ANSI console driver: SGR 5 sets the blink bit (a bright
// background under --ice; shown in its "on" phase without), 7 reverses, the
// drawing starts at the top and DOS scrolls all 25 rows, erase takes the colour.
TEST(PngPicture, AnsiSysDrawsAsTheConsoleDriver) {
    struct Cell {
        int col, row;                // from 0
        uint32_t background, glyph;  // glyph 0: only the background in the cell
    };
    struct Case {
        const char* what;
        std::string art;
        std::vector<std::string> more;
        int rows;
        std::vector<Cell> cells;
    } cases[] = {
        {"blink bit, --ice", "\x1b[5;31;44mX", {"--ice"}, 1, {{0, 0, 0x5555FF, 0xAA0000}}},
        {"blink bit, on phase", "\x1b[5;31;44mX", {}, 1, {{0, 0, 0x0000AA, 0xAA0000}}},
        // It starts in light red, and its colours keep the bright bit.
        {"the viewer's renderer sets no blink bit",
         "\x1b[5;31;44mX",
         {"--ice", "--renderer"},
         1,
         {{0, 0, 0x0000AA, 0xFF5555}}},
        {"reverse: black on light grey, bright kept",
         "\x1b[1;31;47m\x1b[7mR",
         {},
         1,
         {{0, 0, 0x555555, 0xAAAAAA}}},
        {"thirty lines kept whole",
         numbered_lines(30),
         {},
         30,
         {{0, 0, 0, 0x55FF55}, {0, 29, 0, 0xFFFF55}, {1, 29, 0, 0xFFFF55}}},  // "1" green, "30" yellow
        {"moves and erase",
         "\x1b[44m\x1b[2J\x1b[3;10Hz\x1b[0m\x1b[5;1H\x1b[K\x1b[1;80H\x1b[2Dq",
         {},
         25,
         {{9, 2, 0x0000AA, 0xAAAAAA},
          {0, 4, 0, 0},
          {79, 4, 0, 0},
          {0, 24, 0x0000AA, 0},
          {77, 0, 0, 0xAAAAAA}}},
        {"the file ends at its Ctrl-Z",
         test_support::with_sauce("\x1b[32mG", 0, 80, "title"),
         {},
         1,
         {{0, 0, 0, 0x00AA00}, {1, 0, 0, 0}}},
    };
    test_support::WorkDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir.write("ART.ANS", c.art);
        std::vector<std::string> args{"--png", "out.png", "ART.ANS"};
        bool renderer = false;
        for (const std::string& a : c.more) {
            if (a == "--renderer") renderer = true;
            else args.push_back(a);
        }
        if (!renderer) args.push_back("--ansi-sys");
        std::string error;
        ASSERT_EQ(run(args, error), 0) << error;
        const test_support::Pixels d = read_png("out.png");
        ASSERT_EQ(d.width, 720);
        ASSERT_EQ(d.height, c.rows * 16);
        for (const Cell& e : c.cells) {
            bool glyph = false;
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 9; ++x) {
                    const uint32_t px = d.at(9 * e.col + x, 16 * e.row + y);
                    if (px == e.glyph && e.glyph != e.background) glyph = true;
                    else ASSERT_EQ(px, e.background) << e.col << "," << e.row << " pixel " << x << "," << y;
                }
            EXPECT_EQ(glyph, e.glyph != 0) << e.col << "," << e.row;
        }
    }
}

TEST(PngPicture, TheTallestDrawingIsWrittenWhole) {
    test_support::WorkDir dir;
    std::string tall;
    for (size_t i = 0; i < artshow::video::kMaxScrolledOffRows; ++i) tall += "x\r\n";
    dir.write("TALL.ANS", tall);
    std::string error;
    ASSERT_EQ(run({"--png", "out.png", "TALL.ANS"}, error), 0) << error;
    bool lit = false;
    EXPECT_EQ(png_height("out.png", lit), int(artshow::video::kMaxScrolledOffRows) * 16);
    EXPECT_TRUE(lit) << "the last line is the picture's last row";
}

}  // namespace

namespace art_files {

std::string le16(unsigned v) { return {char(v & 0xFF), char(v >> 8)}; }

// An XBIN of two cells, "ab" in colours 1 and 2 on 0, with a palette (entry
// 1 pure red, 2 pure green) and an 8-line font whose glyph 'a' is a bar on
// its first line and 'b' on its last.
std::string small_xbin(uint8_t flags = 0x03) {
    std::string palette(48, '\0');
    palette[3] = '\x3f', palette[7] = '\x3f';
    std::string font(256 * 8, '\0');
    font[8 * 'a'] = '\xff';
    font[8 * 'b' + 7] = '\xff';
    return "XBIN\x1a" + le16(2) + le16(1) + "\x08" + char(flags) + palette + font +
           "a\x01"
           "b\x02";
}

}  // namespace art_files

TEST(PngPicture, BinaryFormatsAreDrawnWholeInTheirFontAndPalette) {
    test_support::WorkDir dir;
    // BinaryText without SAUCE: 160 columns of 8-dot cells; bit 7 of the
    // third cell blinks (its background the dark blue) unless --ice.
    dir.write("WIDE.BIN", std::string("A\x1f"
                                      "\xdb\x0e"
                                      " \x9f",
                                      6));
    dir.write("SMALL.XB", art_files::small_xbin());
    std::string error;
    ASSERT_EQ(run({"--png", "wide.png", "WIDE.BIN"}, error), 0) << error;
    test_support::Pixels d = read_png("wide.png");
    EXPECT_EQ(d.width, 160 * 8);
    EXPECT_EQ(d.height, 16);
    EXPECT_EQ(d.at(8 + 3, 8), 0xFFFF55u) << "the full block in yellow";
    EXPECT_EQ(d.at(16 + 3, 8), 0x0000AAu) << "bit 7 blinks: the background stays dark";
    EXPECT_EQ(d.at(40 * 8, 8), 0u) << "past the file's cells: black";
    ASSERT_EQ(run({"--png", "wide.png", "--ice", "WIDE.BIN"}, error), 0) << error;
    d = read_png("wide.png");
    EXPECT_EQ(d.at(16 + 3, 8), 0x5555FFu) << "--ice: bit 7 a bright background";

    // --sauce: the record's width is the picture's, with no word of a mode.
    dir.write("SAUCED.BIN", std::string(320 * 2, '\x1f') + "\x1a" +
                                test_support::sauce_record(test_support::sauce_fields(
                                    [](auto& f) { f.data_type = 5, f.file_type = 80, f.title = "Wide"; })));
    ASSERT_EQ(run({"--png", "sauced.png", "--sauce", "SAUCED.BIN"}, error), 0) << error;
    EXPECT_EQ(error, "");
    EXPECT_EQ(read_png("sauced.png").height, 2 * 16);
    EXPECT_EQ(png_texts("sauced.png")[0], "Title=Wide");

    EXPECT_EQ(run({"--png", "gone/wide.png", "WIDE.BIN"}, error), cli::exit_code::kNoPicture);
    EXPECT_NE(error.find("artshow: gone/wide.png: "), std::string::npos) << error;

    ASSERT_EQ(run({"--png", "small.png", "SMALL.XB"}, error), 0) << error;
    d = read_png("small.png");
    EXPECT_EQ(d.width, 16) << "the font's 8 dots a letter";
    EXPECT_EQ(d.height, 8) << "the font's 8 lines a row";
    EXPECT_EQ(d.at(0, 0), 0xFF0000u) << "'a' in the file's own glyph and palette";
    EXPECT_EQ(d.at(7, 1), 0u);
    EXPECT_EQ(d.at(8, 0), 0u);
    EXPECT_EQ(d.at(15, 7), 0x00FF00u);
}

namespace art_files {

// BinaryText of `rows` rows alike, `columns` wide: half blocks, slashes and
// shades in changing colours, so that every line of a row differs from the
// next. With `sauce_flags`, a SAUCE record giving the width and those flags.
std::string bin(int columns, int rows, int sauce_flags = -1) {
    constexpr char kGlyphs[] = {'\xdc', '\xdf', '/', '\\', '\xb1', '\xb2', '\xcd', '\x82', '\'', '\xc4'};
    std::string row;
    for (int c = 0; c < columns; ++c) row += {kGlyphs[c % 10], char(0x10 + c % 0x6F)};
    std::string art;
    for (int r = 0; r < rows; ++r) art += row;
    if (sauce_flags < 0) return art;
    return art + "\x1a" + test_support::sauce_record(test_support::sauce_fields([&](auto& f) {
               f.data_type = 5, f.file_type = uint8_t(columns / 2), f.flags = uint8_t(sauce_flags);
           }));
}

}  // namespace art_files

// --aspect (or SAUCE's legacy aspect ratio under --sauce) stretches an art
// picture as the 80-column screen it was drawn for, whatever its width:
// 400 lines as 3/4 of 720 dots with 9-dot letters (1.35), of 640 with 8-dot
// ones (1.2); lines repeated as they are, in the screens' own pattern.
TEST(PngPicture, ArtPicturesStretchAsTheScreenTheyWereDrawnFor) {
    struct Case {
        std::vector<std::string> args;
        int width, height;
    };
    test_support::WorkDir dir;
    dir.write("B80.BIN", art_files::bin(80, 25));          // 4000 bytes: 80 columns, 9 dots
    dir.write("B160.BIN", art_files::bin(160, 10));        // 160 columns, 8 dots
    dir.write("OLD.BIN", art_files::bin(160, 10, 0x08));   // legacy aspect ratio
    dir.write("OLD9.BIN", art_files::bin(160, 10, 0x0C));  // and 9-dot letters
    dir.write("NEW.BIN", art_files::bin(160, 10, 0x10));   // the modern (square) ratio
    dir.write("SMALL.XB", art_files::small_xbin());        // an 8x8 font of its own
    for (const Case& c : std::vector<Case>{
             {{"B80.BIN"}, 720, 400},
             {{"--aspect", "B80.BIN"}, 720, 540},
             {{"B160.BIN"}, 1280, 160},
             {{"--aspect", "B160.BIN"}, 1280, 192},
             {{"--sauce", "OLD.BIN"}, 1280, 192},
             {{"OLD.BIN"}, 1280, 160},  // the record's ratio only under --sauce
             {{"--sauce", "OLD9.BIN"}, 1440, 216},
             {{"OLD9.BIN"}, 1440, 160},
             {{"--sauce", "NEW.BIN"}, 1280, 160},
             {{"--aspect", "--sauce", "NEW.BIN"}, 1280, 192},
             {{"--aspect", "SMALL.XB"}, 16, 10},  // 8 lines as 9.6: never shrunk, the last line whole
         }) {
        std::vector<std::string> args{"--png", "out.png"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::string error;
        ASSERT_EQ(run(args, error), 0) << error;
        const test_support::Pixels d = read_png("out.png");
        EXPECT_EQ(d.width, c.width) << testing::PrintToString(c.args);
        EXPECT_EQ(d.height, c.height) << testing::PrintToString(c.args);
    }
    std::string error;
    for (const auto& [file, drawn, shown] : std::vector<std::tuple<std::string, int, int>>{
             {"B80.BIN", 80, 108}, {"B160.BIN", 80, 96}, {"OLD9.BIN", 80, 108}}) {
        ASSERT_EQ(run({"--png", "plain.png", file}, error), 0) << error;
        ASSERT_EQ(run({"--png", "tall.png", "--aspect", file}, error), 0) << error;
        expect_lines_repeated(read_png("plain.png"), read_png("tall.png"), drawn, shown, file);
    }
}

TEST(PngPicture, WhatCannotBeDrawnIsRefusedWithItsReason) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"PACK.ANS", std::string("PK\x03\x04\x14\0\0\0", 8), "PACK.ANS: not drawn: a zip archive"},
        {"LOGO.ANS", "GIF89a\x10\0\x10\0", "LOGO.ANS: not drawn: a GIF picture"},
        {"MENU.RIP", "!|1K|#|#|#", "MENU.RIP: not drawn: a RIPscrip drawing"},
        {"RUNS.XB",
         art_files::small_xbin(0x04).substr(0, 11) + "\xc2"
                                                     "a\x01",
         "RUNS.XB: not drawn: a compressed run"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::WorkDir dir;
        dir.write(c.name, c.bytes);
        std::string error;
        EXPECT_EQ(run({"--png", "out.png", c.name}, error), cli::exit_code::kNoInput);
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_FALSE(std::filesystem::exists("out.png")) << "nothing drawn";
    }
}

// PCBoard and Avatar files go through the renderer as the ANSI they stand for.
TEST(PngPicture, PcboardAndAvatarCodesAreDrawn) {
    test_support::WorkDir dir;
    dir.write("BOARD.PCB", "@X1F\xdb\xdb@X4E\xdb @USER@");
    dir.write("BOARD.AVT", "\x0c\x16\x01\x1f\x19\xdb\x02\x16\x01\x4e\xdb");
    for (const char* name : {"BOARD.PCB", "BOARD.AVT"}) {
        SCOPED_TRACE(name);
        std::string error;
        ASSERT_EQ(run({"--png", "out.png", name}, error), 0) << error;
        const test_support::Pixels d = read_png("out.png");
        EXPECT_EQ(d.at(4, 8), 0xFFFFFFu) << "the first block bright white";
        EXPECT_EQ(d.at(9 + 4, 8), 0xFFFFFFu);
        EXPECT_EQ(d.at(18 + 4, 8), 0xFFFF55u) << "the third yellow";
    }
}

namespace {

// --canvas: the art's own width with --sauce, and PabloDraw's 24-bit colours
// exactly (an RGB picture); the palette's colours where none is given.
TEST(PngPicture, CanvasKeepsTheWidthAndTheTrueColours) {
    test_support::WorkDir dir;
    dir.write("WIDE.ANS",
              test_support::with_sauce(
                  "\x1b[1;255;128;0t\xdb\x1b[0;0;0;64t \x1b[0m\x1b[44m \n\x1b[0m\x1b[160CX", 0, 160, "w"));
    std::string error;
    ASSERT_EQ(run({"--png", "wide.png", "--canvas", "--sauce", "WIDE.ANS"}, error), 0) << error;
    const test_support::Pixels p = read_png("wide.png");
    ASSERT_EQ(p.width, 160 * 8);
    ASSERT_EQ(p.height, 3 * 16);  // cursor forward stops at the edge: X on the next row
    for (const int y : {0, 7, 15}) {
        EXPECT_EQ(p.at(3, y), 0xFF8000u) << y;       // the block in its own colour
        EXPECT_EQ(p.at(8 + 3, y), 0x000040u) << y;   // the blank on its own background
        EXPECT_EQ(p.at(16 + 3, y), 0x0000AAu) << y;  // blue from the palette
        EXPECT_EQ(p.at(24 + 3, y), 0x000000u) << y;  // not drawn: black
    }
    ASSERT_EQ(run({"--png", "narrow.png", "--canvas", "WIDE.ANS"}, error), 0) << error;
    EXPECT_EQ(read_png("narrow.png").width, 80 * 9) << "80 columns without --sauce";
    // Stretched, the colours stay exact: every line one of the plain picture's.
    ASSERT_EQ(run({"--png", "tall.png", "--canvas", "--sauce", "--aspect", "WIDE.ANS"}, error), 0) << error;
    const test_support::Pixels tall = read_png("tall.png");
    EXPECT_EQ(tall.height, 58);  // 8-dot letters: 48 lines at 1.2, the last whole
    EXPECT_EQ(test_support::lines_repeated(p, tall), "");
}

}  // namespace
