#include <gtest/gtest.h>

#include <gif_lib.h>
#include <vterm.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "artshow/file_run.h"
#include "artshow/png_picture.h"
#include "artshow/recording.h"
#include "artshow/usage.h"
#include "artshow/video.h"
#include "host/window/gif.h"
#include "pc/bios_video.h"
#include "pc/colour.h"
#include "pc/cp437.h"
#include "tests/artshow/command_line_args.h"
#include "tests/artshow/played_gif.h"
#include "tests/support/support.h"

namespace {

namespace recording = artshow::recording;

// What main does with the command line, up to the exit code.
int run(const std::vector<std::string>& args, std::string& error) {
    artshow::request::Request r;
    if (error = test_support::parse_artshow(args, r); !error.empty()) return cli::exit_code::kUsage;
    if (r.run == artshow::request::kPng) return artshow::picture::run(r, r.files[0], r.out, error);
    return recording::run(r, error);
}

// Twelve coloured lines of 40 characters from the top left: 480 cells drawn.
// `word`: 8 characters in the middle of each line.
std::string lines_fixture(std::string_view word = "recorded") {
    std::string s = "\x1b[2J";
    for (int i = 1; i <= 12; ++i) {
        char line[80];
        std::snprintf(line, sizeof line, "\x1b[1;3%dmLine %02d of the %.8s drawing.........\r\n", i % 7 + 1,
                      i, word.data());
        s += line;
    }
    return s;
}
// A blinking cell far below the lines, drawn first.
const std::string kBlinkBelow = "\x1b[2J\x1b[22;70H\x1b[5;31mB\x1b[0m\x1b[H";
constexpr int kFixtureCells = 12 * 40;

// The first frame's canvas.
test_support::Pixels pixels(const Played& p) { return {p.width, p.height, p.canvases.at(0)}; }

TEST(Recording, GifPlaysTheDrawingInPacedTimeAndEndsOnThePicture) {
    struct Case {
        std::vector<std::string> options;
        uint64_t paced_us;
        int width;
        const char* file = "LINES.ANS";
    };
    test_support::WorkDir dir;
    const std::string art = lines_fixture();
    dir.write("LINES.ANS", art);
    dir.write("BLINK.ANS", kBlinkBelow + art);
    const uint64_t line_us = art.size() * 10'000'000 / 1200;
    for (const Case& c : std::vector<Case>{
             {{}, kFixtureCells * 1'000, 720},
             {{"--speed", "4"}, kFixtureCells * 4'000, 720},
             {{"--speed", "3", "--mode", "5"}, kFixtureCells * 3'000, 1056},
             {{"--baud", "1200"}, line_us, 720},
             {{}, (kFixtureCells + 1) * 1'000, 720, "BLINK.ANS"},
         }) {
        std::vector<std::string> args{"--record", "out.gif", c.file, "--hold", "1"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        std::string error;
        ASSERT_EQ(run(args, error), 0) << error;
        const Played p = play("out.gif");
        const std::string what = c.file + ::testing::PrintToString(c.options);
        ASSERT_EQ(p.width, c.width) << what;
        ASSERT_EQ(p.height, 400) << what;
        EXPECT_TRUE(p.loops) << what;
        const double paced_cs = double(c.paced_us) / 10'000;
        EXPECT_NEAR(p.total_cs() - 100, paced_cs, std::max(1.0, paced_cs / 100)) << what;
        EXPECT_GE(p.delays.size(), 10u) << what << ": the drawing plays, it does not jump to its end";
        for (size_t i = 0; i < p.delays.size(); ++i)
            EXPECT_GE(p.delays[i], host::gif::kMinDelayCs) << what << " frame " << i;
        EXPECT_GE(p.delays.back(), 100) << what << ": the hold";
        // Frames hold what changed: a tall one only first and, with a blinking
        // cell below, where its phase turns while the lines are drawn.
        const size_t turns = c.file == std::string("BLINK.ANS") ? size_t(p.total_cs() * 70 / 1600) : 0;
        size_t tall = 0;
        for (const GifImageDesc& r : p.rects) tall += r.Height > p.height / 4;
        EXPECT_LE(tall, 1 + turns) << what << ": frames hold what changed";

        std::vector<std::string> png{"--png", "out.png", c.file, "--screen"};
        if (c.width != 720) png.insert(png.end(), {"--mode", "5"});
        ASSERT_EQ(run(png, error), 0) << error;
        const test_support::Pixels picture = test_support::read_png("out.png");
        ASSERT_EQ(picture.width, p.width);
        ASSERT_EQ(picture.height, p.height);
        EXPECT_TRUE(picture.pixels == p.canvases.back())
            << what << ": the last frame is the --png --screen picture";
    }
}

// However the hold falls on the blink clock, the text turns where the VGA's
// does: at every 16th frame.
TEST(Recording, BlinkingTextTurnsEverySixteenFramesWhileHeld) {
    test_support::WorkDir dir;
    pc::Machine m;
    pc::bios::set_mode(m, 0x03);
    for (int col = 1; col <= 5; ++col) pc::put_cell(m, col, 1, uint8_t("BLINK"[col - 1]), 0x8F);
    pc::put_cell(m, 1, 2, 'x', 0x07);
    const auto frame_us = [](uint64_t k) { return (k * 1'000'000 + 69) / 70; };
    for (const uint64_t from_frame : {0, 5, 16, 21, 40}) {
        SCOPED_TRACE(testing::Message() << "held from frame " << from_frame);
        const uint64_t start = frame_us(from_frame);
        const int fd = ::open("blink.gif", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        host::gif::Animation a;
        ASSERT_EQ(host::gif::open(a, fd), "");
        const uint64_t end = recording::gif_hold(a, m, start, 1'000'000);
        ASSERT_EQ(host::gif::finish(a, end), "");
        EXPECT_GE(end, start + 1'000'000u);
        EXPECT_LT(end, start + 1'500'000u);

        const Played p = play("blink.gif");
        ASSERT_GE(p.canvases.size(), 5u);
        // The B's stem at (1, 5) of its cell, white when shown.
        auto b_shown = [&](size_t frame) { return p.canvases[frame][size_t(5) * p.width + 1] == 0xFFFFFF; };
        uint64_t at_cs = (start + 5'000) / 10'000;
        for (size_t i = 0; i < p.canvases.size(); ++i) {
            const uint64_t k = (at_cs * 70 + 50) / 100;  // the VGA frame the GIF's frame starts at
            if (i > 0) {
                EXPECT_EQ(k % 16, 0u) << "frame " << i << " starts at " << at_cs << " cs";
            }
            EXPECT_EQ(b_shown(i), (k & 16) == 0) << "frame " << i << " at VGA frame " << k;
            EXPECT_LE(p.rects[i].Top + p.rects[i].Height, i == 0 ? 400 : 16)
                << "only the blinking row changes";
            at_cs += uint64_t(p.delays[i]);
        }
        EXPECT_TRUE(b_shown(p.canvases.size() - 1)) << "the last frame shows the text, as the picture does";
    }
}

// Frames 2 cs apart play as they are; a shorter one gives way to the next.
TEST(Recording, GifFramesShorterThanTwoCentisecondsGiveWayToTheNext) {
    struct Case {
        std::vector<uint64_t> changes_us;  // a new screen at each, the last one held to 100 ms
        std::vector<int> delays;
    };
    test_support::WorkDir dir;
    for (const Case& c : std::vector<Case>{
             {{0, 20'000, 40'000}, {2, 2, 6}},
             {{0, 10'000, 20'000}, {2, 8}},
             {{0, 14'286, 28'571}, {3, 7}},
             {{0, 30'000}, {3, 7}},
         }) {
        SCOPED_TRACE(testing::PrintToString(c.changes_us));
        pc::Machine m;
        pc::bios::set_mode(m, 0x03);
        const int fd = ::open("steps.gif", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        host::gif::Animation a;
        ASSERT_EQ(host::gif::open(a, fd), "");
        pc::put_cell(m, 80, 25, 'Z', 0x0E);  // the first frame reaches the last cell
        host::raster::View v = host::raster::view_of(m, {});
        v.cursor = false;  // as recordings have it
        for (size_t i = 0; i < c.changes_us.size(); ++i) {
            pc::put_cell(m, int(c.changes_us.size() - i), 1, 'A', 0x07);  // the last change: the first cell
            host::gif::frame(a, v, c.changes_us[i]);
        }
        ASSERT_EQ(host::gif::finish(a, 100'000), "");
        const Played p = play("steps.gif");
        EXPECT_EQ(p.delays, c.delays);
        // The last frame shows the screen as it ends, pixel for pixel.
        std::vector<uint8_t> indexed(size_t(host::raster::width_of(v)) * host::raster::height_of(v));
        host::raster::draw_rows_indexed(v, 0, v.rows, indexed.data(), size_t(host::raster::width_of(v)));
        std::vector<uint32_t> screen;
        for (const uint8_t i : indexed) screen.push_back(pc::kVgaPalette[i]);
        ASSERT_FALSE(p.canvases.empty());
        EXPECT_TRUE(p.canvases.back() == screen);
    }
}

// The "o" events of a cast: time and data, the JSON string decoded.
struct Event {
    double t;
    std::string data;
};

// False unless every line is a JSON array whose string is valid JSON: a raw
// quote, backslash or control byte in it is not.
bool read_cast(const std::string& text, std::string& header, std::vector<Event>& events) {
    std::istringstream in(text);
    if (!std::getline(in, header)) return false;
    for (std::string line; std::getline(in, line);) {
        Event e{std::strtod(line.c_str() + 1, nullptr), ""};
        const size_t open = line.find(", \"o\", \"");
        if (line.front() != '[' || open == std::string::npos || line.substr(line.size() - 2) != "\"]")
            return false;
        for (size_t i = open + 8; i + 2 < line.size(); ++i) {
            const char c = line[i];
            if (c == '"' || uint8_t(c) < 0x20) return false;
            if (c != '\\') {
                e.data += c;
                continue;
            }
            if (i + 3 >= line.size()) return false;
            const char x = line[++i];
            if (x == 'u') {
                if (i + 6 >= line.size()) return false;
                const std::string hex = line.substr(i + 1, 4);
                if (hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
                pc::append_utf8(e.data,
                                char32_t(std::stoi(hex, nullptr, 16)));  // a code point, as JSON has it
                i += 4;
            } else if (const char* plain = std::strchr("\"\\/", x); plain && x) {
                e.data += x;
            } else if (const char* named = std::strchr("bfnrt", x); named && x) {
                e.data += "\b\f\n\r\t"[named - "bfnrt"];
            } else {
                return false;
            }
        }
        events.push_back(e);
    }
    return true;
}

std::string vterm_row(VTerm* vt, int row, int width) {
    std::string s;
    VTermScreen* screen = vterm_obtain_screen(vt);
    for (int col = 0; col < width; ++col) {
        VTermScreenCell c{};
        vterm_screen_get_cell(screen, VTermPos{row, col}, &c);
        pc::append_utf8(s, c.chars[0] ? char32_t(c.chars[0]) : U' ');
    }
    return s;
}

TEST(Recording, CastIsTheTerminalHostsOutputAtPacedTimes) {
    struct Case {
        std::vector<std::string> options;
        int width, height;
        double last_s;
        std::string word = "recorded";  // in the middle of each line
    };
    test_support::WorkDir dir;
    for (const Case& c : std::vector<Case>{
             {{"--hold", "0"}, 80, 25, kFixtureCells / 1000.0},
             {{"--mode", "5", "--speed", "2", "--hold", "2.5"}, 132, 25, kFixtureCells * 2 / 1000.0 + 2.5},
             // JSON's own escapes, and a glyph that the terminal gets in UTF-8
             {{"--hold", "0"}, 80, 25, kFixtureCells / 1000.0, "\"\xb0\\b\"\\\\/"},
         }) {
        SCOPED_TRACE(c.word);
        dir.write("LINES.ANS", lines_fixture(c.word));
        std::vector<std::string> args{"--record", "out.cast", "LINES.ANS"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        std::string error;
        ASSERT_EQ(run(args, error), 0) << error;
        std::string header;
        std::vector<Event> events;
        ASSERT_TRUE(read_cast(dir.read("out.cast"), header, events)) << dir.read("out.cast");
        EXPECT_EQ(header, "{\"version\": 2, \"width\": " + std::to_string(c.width) +
                              ", \"height\": " + std::to_string(c.height) + "}");
        ASSERT_GE(events.size(), 10u);
        for (size_t i = 1; i < events.size(); ++i) EXPECT_GE(events[i].t, events[i - 1].t) << i;
        EXPECT_NEAR(events.back().t, c.last_s, 0.02);

        VTerm* vt = vterm_new(c.height, c.width);
        vterm_set_utf8(vt, 1);
        vterm_screen_reset(vterm_obtain_screen(vt), 1);
        for (const Event& e : events) vterm_input_write(vt, e.data.data(), e.data.size());
        const std::string word = pc::cp437_to_utf8(c.word);
        EXPECT_EQ(vterm_row(vt, 0, 40), "Line 01 of the " + word + " drawing.........");
        EXPECT_EQ(vterm_row(vt, 11, 40), "Line 12 of the " + word + " drawing.........");
        EXPECT_EQ(vterm_row(vt, 12, 40), std::string(40, ' '));
        // The player's terminal is given back: what is written next wraps, in
        // the terminal's own colours.
        const std::string after = "\x1b[20;1H" + std::string(size_t(c.width) + 1, 'w');
        vterm_input_write(vt, after.data(), after.size());
        EXPECT_EQ(vterm_row(vt, 20, 1), "w") << "autowrap is on again";
        VTermScreenCell cell{};
        vterm_screen_get_cell(vterm_obtain_screen(vt), VTermPos{19, 0}, &cell);
        EXPECT_FALSE(cell.attrs.bold);
        EXPECT_TRUE(VTERM_COLOR_IS_DEFAULT_FG(&cell.fg));
        vterm_free(vt);
    }
}

// --ansi-sys records the driver's drawing at its pace; --ice and a SAUCE
// record's iCE flag show bit 7 as a bright background in GIF and cast, and
// the record's letter spacing sets the GIF's cell width.
TEST(Recording, AnsiSysIceAndSauceReachTheFrames) {
    struct Case {
        std::vector<std::string> options;
        const char* file;
        // Under --ansi-sys the pace counts bytes, not cells: 60 bytes at 2 ms are 0.120 s, where
        // the 42 shown characters would take 0.084 s. At 2400 baud they are 600 bits, 0.250 s.
        double seconds;     // the drawing, held 0 s
        int width;          // of the GIF
        // Blue plus bit 7: 0x5555FF when the bit counts as brightness, 0x0000AA when it blinks.
        // The last case has the record but no --sauce, so neither its flag nor its 8 dots apply.
        uint32_t first_bg;  // behind the top left cell at the end
    };
    test_support::WorkDir dir;
    const std::string art = "\x1b[2J\x1b[5;44;33mAB\x1b[0m" + std::string(40, 'x');  // 60 bytes
    dir.write("BLINK.ANS", art);
    dir.write("ICE.ANS", test_support::with_sauce(art, 0x03, 80, "ice"));  // iCE, 8 dots
    const Case cases[] = {
        {{"--ansi-sys", "--speed", "2"}, "BLINK.ANS", 0.120, 720, 0x0000AA},
        {{"--ansi-sys", "--baud", "2400"}, "BLINK.ANS", 0.250, 720, 0x0000AA},
        {{"--ansi-sys", "--speed", "2", "--ice"}, "BLINK.ANS", 0.120, 720, 0x5555FF},
        {{"--ansi-sys", "--speed", "2", "--sauce"}, "ICE.ANS", 0.120, 640, 0x5555FF},
        {{"--ansi-sys", "--speed", "2"}, "ICE.ANS", 0.120, 720, 0x0000AA},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"--hold", "0", c.file};
        args.insert(args.end(), c.options.begin(), c.options.end());
        SCOPED_TRACE(testing::Message() << c.file << " " << c.options.back());
        for (const char* out : {"out.gif", "out.cast"}) {
            // The output pair is put in front and taken out again after the run, so both formats
            // get the same remaining arguments.
            args.insert(args.begin(), {"--record", out});
            std::string error;
            ASSERT_EQ(run(args, error), 0) << error;
            args.erase(args.begin(), args.begin() + 2);
        }
        const Played p = play(dir.path() / "out.gif");
        ASSERT_FALSE(p.canvases.empty());
        EXPECT_EQ(p.width, c.width);
        EXPECT_NEAR(p.total_cs(), c.seconds * 100, 2);
        // The top left pixel is outside the A's shape, so it shows the background in either blink
        // phase.
        EXPECT_EQ(p.canvases.back()[0], c.first_bg);

        std::string header;
        std::vector<Event> events;
        ASSERT_TRUE(read_cast(dir.read("out.cast"), header, events));
        ASSERT_FALSE(events.empty());
        EXPECT_NEAR(events.back().t, c.seconds, 0.02);
        VTerm* vt = vterm_new(25, 80);
        vterm_set_utf8(vt, 1);
        VTermScreen* screen = vterm_obtain_screen(vt);
        vterm_screen_reset(screen, 1);
        for (const Event& e : events) vterm_input_write(vt, e.data.data(), e.data.size());
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen, VTermPos{0, 0}, &cell);
        EXPECT_EQ(cell.chars[0], U'A');
        // The parts are read as RGB without conversion, so the cast has to set its colours as RGB,
        // not as palette numbers.
        EXPECT_EQ(uint32_t(cell.bg.rgb.red) << 16 | cell.bg.rgb.green << 8 | cell.bg.rgb.blue, c.first_bg);
        EXPECT_EQ(bool(cell.attrs.blink), c.first_bg == 0x0000AA) << "blinks without iCE only";
        vterm_free(vt);
    }
}

// --aspect: every frame of the GIF is the frame without it, 720x400 shown
// as 720x540 by repeating lines, the changed rows' rectangles included.
TEST(Recording, AspectStretchesEveryFrame) {
    test_support::WorkDir dir;
    dir.write("LINES.ANS", lines_fixture());
    std::string error;
    ASSERT_EQ(run({"--record", "plain.gif", "--hold", "0", "LINES.ANS"}, error), 0) << error;
    ASSERT_EQ(run({"--record", "tall.gif", "--hold", "0", "--aspect", "LINES.ANS"}, error), 0) << error;
    const Played plain = play(dir.path() / "plain.gif"), tall = play(dir.path() / "tall.gif");
    ASSERT_EQ(plain.height, 400);
    ASSERT_EQ(tall.width, 720);
    ASSERT_EQ(tall.height, 540);
    ASSERT_GT(plain.canvases.size(), 10u) << "frames that change a few rows";
    ASSERT_EQ(tall.canvases.size(), plain.canvases.size());
    EXPECT_EQ(tall.delays, plain.delays);
    for (size_t f = 0; f < tall.canvases.size(); ++f)
        for (int y = 0; y < tall.height; ++y)
            ASSERT_TRUE(std::equal(tall.canvases[f].begin() + y * 720,
                                   tall.canvases[f].begin() + (y + 1) * 720,
                                   plain.canvases[f].begin() + (y * 20 / 27) * 720))
                << "frame " << f << ", line " << y;
}

TEST(Recording, BadRequestsFailAndLeaveTheOutputAsItWas) {
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string says;
    };
    test_support::WorkDir dir;
    dir.write("A.ANS", "a");
    dir.write("ART.gif", "art");  // art whose name ends in .gif
    std::filesystem::create_symlink("out.gif", dir.path("LINK.ANS"));
    std::filesystem::create_directory(dir.path("dir.gif"));
    for (const Case& c : std::vector<Case>{
             {{"--record", "out.png", "A.ANS"}, cli::exit_code::kUsage, "OUT.gif or OUT.cast"},
             {{"--record", ".gif", "A.ANS"}, cli::exit_code::kUsage, "OUT.gif or OUT.cast"},
             {{"--record", "out.gif", "A.ANS", "--speed", "5"}, cli::exit_code::kUsage, "0 to 4"},
             {{"--record", "out.gif", "A.ANS", "--baud", "0"}, cli::exit_code::kUsage, "1 to 1000000"},
             {{"--record", "out.gif", "A.ANS", "--baud", "96OO"}, cli::exit_code::kUsage, "1 to 1000000"},
             {{"--record", "out.gif", "A.ANS", "--hold", "-1"}, cli::exit_code::kUsage, "0 to 600"},
             {{"--record", "out.gif", "A.ANS", "--hold", "1s"}, cli::exit_code::kUsage, "0 to 600"},
             {{"--record", "out.gif", "A.ANS", "--speed", "2", "--baud", "300"},
              cli::exit_code::kUsage,
              "do not go together"},
             {{"--record", "out.gif", "--png", "o.png", "A.ANS"}, cli::exit_code::kUsage, "does not go with"},
             {{"--speed", "2"}, cli::exit_code::kUsage, "--speed goes with --record or FILEs"},
             {{"--hold", "1", "A.ANS"}, cli::exit_code::kUsage, "--hold goes with --record"},
             {{"--record", "out.gif", "GONE.ANS"}, cli::exit_code::kNoPicture, "GONE.ANS: No such file"},
             {{"--record", "dir.gif", "A.ANS"}, cli::exit_code::kNoPicture, "dir.gif: Is a directory"},
             {{"--record", "nodir/out.cast", "A.ANS"},
              cli::exit_code::kNoPicture,
              "nodir/out.cast: No such file"},
             {{"--record", "ART.gif", "ART.gif"},
              cli::exit_code::kUsage,
              "--record ART.gif is the FILE ART.gif itself"},
             {{"--record", "out.gif", "LINK.ANS"},
              cli::exit_code::kUsage,
              "--record out.gif is the FILE LINK.ANS"},
         }) {
        dir.write("out.gif", "precious");
        std::string error;
        EXPECT_EQ(run(c.args, error), c.code) << c.says;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_EQ(dir.read("out.gif"), "precious") << c.says;
        EXPECT_EQ(dir.read("ART.gif"), "art") << c.says;
    }
    size_t entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) entries += !e.is_directory();
    EXPECT_EQ(entries, 4u) << "no temporary file is left behind";
}

// Standard output pointed at `fd` while `args` run.
int run_to_stdout(int fd, const std::vector<std::string>& args, std::string& error) {
    // Text still buffered for the real standard output could otherwise be written to fd during the
    // run.
    std::fflush(stdout);
    const int saved = ::dup(1);
    ::dup2(fd, 1);
    const int code = run(args, error);
    ::dup2(saved, 1);
    ::close(saved);
    return code;
}

TEST(Recording, OutIsWrittenAsThePictureIs) {
    struct Case {
        const char* out;
        std::string_view starts;           // what the recording begins with
        std::function<std::string()> got;  // the recording, after the run
    };
    test_support::WorkDir dir;
    dir.write("LINES.ANS", lines_fixture());
    dir.write("sub/target.cast", "precious");
    std::filesystem::create_symlink("sub/target.cast", dir.path("link.cast"));
    ASSERT_EQ(::mkfifo("pipe.gif", 0600), 0);
    // Open now, so the writer does not wait; the small GIF fits the pipe.
    const int pipe_end = ::open("pipe.gif", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(pipe_end, 0);
    const int stdout_file = ::open("stdout.gif", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(stdout_file, 0);
    const Case cases[] = {
        {"-", "GIF89a", [&] { return dir.read("stdout.gif"); }},
        {"pipe.gif", "GIF89a",
         [&] {
             std::string bytes;
             char buf[1 << 16];
             for (ssize_t n; (n = ::read(pipe_end, buf, sizeof buf)) > 0;) bytes.append(buf, size_t(n));
             return bytes;
         }},
        {"link.cast", "{\"version\": 2", [&] { return dir.read("sub/target.cast"); }},
        {"UPPER.GIF", "GIF89a", [&] { return dir.read("UPPER.GIF"); }},
        {"Upper.Cast", "{\"version\": 2", [&] { return dir.read("Upper.Cast"); }},
    };
    for (const Case& c : cases) {
        std::string error;
        ASSERT_EQ(run_to_stdout(stdout_file, {"--record", c.out, "LINES.ANS", "--hold", "0"}, error), 0)
            << c.out << ": " << error;
        const std::string got = c.got();
        EXPECT_TRUE(got.starts_with(c.starts)) << c.out;
        if (c.starts == "GIF89a") {
            dir.write("got.gif", got);
            const Played p = play("got.gif");
            EXPECT_EQ(p.width, 720) << c.out;
            EXPECT_GE(p.delays.size(), 10u) << c.out;
        }
    }
    ::close(stdout_file);
    ::close(pipe_end);
    EXPECT_EQ(std::filesystem::symlink_status("link.cast").type(), std::filesystem::file_type::symlink);
    EXPECT_EQ(std::filesystem::status("pipe.gif").type(), std::filesystem::file_type::fifo);
    EXPECT_FALSE(dir.exists("-"));

    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    std::string error;
    EXPECT_EQ(run_to_stdout(slave, {"--record", "-", "LINES.ANS"}, error), cli::exit_code::kNoPicture);
    EXPECT_NE(error.find("standard output: is a terminal"), std::string::npos) << error;
    ::close(slave);
    ::close(master);
}

// The cast goes out as the drawing goes: while a reader holds it back, the
// drawing waits before the end of its file, so a change made to the file's
// end then still shows in the recording.
TEST(Recording, CastIsWrittenAsTheDrawingGoes) {
    test_support::WorkDir dir;
    std::string art;
    while (art.size() < 400'000) art += std::string(78, 'A') + "\r\n";
    dir.write("LONG.ANS", art);
    ASSERT_EQ(::mkfifo("pipe.cast", 0600), 0);
    const int pipe_end = ::open("pipe.cast", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(pipe_end, 0);
    std::string error;
    int code = -1;
    std::thread recorder([&] { code = run({"--record", "pipe.cast", "LONG.ANS", "--hold", "0"}, error); });
    int held = 0;
    for (int i = 0; i < 10'000 && held < 65'536; ++i, usleep(1000)) ioctl(pipe_end, FIONREAD, &held);
    EXPECT_GE(held, 65'536) << "nothing came while the drawing ran";
    {
        const int f = ::open("LONG.ANS", O_WRONLY);
        const std::string end(100'000, 'Z');
        EXPECT_EQ(::pwrite(f, end.data(), end.size(), off_t(art.size() - end.size())), ssize_t(end.size()));
        ::close(f);
    }
    std::string cast;
    char buf[1 << 16];
    for (;;) {
        const ssize_t n = ::read(pipe_end, buf, sizeof buf);
        if (n > 0) cast.append(buf, size_t(n));
        else if (n == 0) break;
        else if (errno == EAGAIN) {
            pollfd p{pipe_end, POLLIN, 0};
            ::poll(&p, 1, 100);
        } else break;
    }
    recorder.join();
    ::close(pipe_end);
    EXPECT_EQ(code, 0) << error;
    EXPECT_TRUE(cast.starts_with("{\"version\": 2, \"width\": 80, \"height\": 25}\n"));
    EXPECT_NE(cast.find("ZZZZZZZZ"), std::string::npos) << "the drawing had read its file to the end";
}

// A recording has no row limit of a picture: a drawing taller than one is
// recorded to its end.
TEST(Recording, ADrawingTallerThanAPictureIsRecordedToItsEnd) {
    test_support::WorkDir dir;
    std::string art;
    for (size_t i = 0; i < artshow::video::kScrolledOffStore + 10'000; ++i) art += "x\r\n";
    dir.write("TALL.ANS", art + "THE END");
    for (const bool ansi_sys : {false, true}) {
        std::vector<std::string> args{"--record", "out.cast", "TALL.ANS", "--speed", "0", "--hold", "0"};
        if (ansi_sys) args.push_back("--ansi-sys");
        std::string error;
        ASSERT_EQ(run(args, error), 0) << error;
        EXPECT_NE(dir.read("out.cast").find("THE END"), std::string::npos) << (ansi_sys ? "--ansi-sys" : "");
    }
}

// A recording that would grow past its bound is refused as soon as it does,
// with the bound in the message, and nothing of it is left; a file that
// would take for ever to draw (a hole of 64 GiB) ends there too.
TEST(Recording, ARecordingLargerThanTheBoundIsRefused) {
    test_support::WorkDir dir;
    std::string art;
    for (int i = 0; i < 40; ++i) art += lines_fixture();
    dir.write("LONG.ANS", art);
    dir.write("out.gif", "precious");
    {
        const int f = ::open("HOLE.ANS", O_WRONLY | O_CREAT, 0644);
        ASSERT_EQ(::ftruncate(f, off_t{64} << 30), 0);
        ::close(f);
    }
    struct Case {
        const char* out;
        const char* file;
        bool below;  // also drawn with a bound above its size
        uint64_t bound = 64 << 10;
        const char* shown = "64 KiB";
    };
    // (A hole draws blanks that a terminal's frames leave out: the cast would not grow.)
    // "-": standard input without end.
    const auto old_pipe = std::signal(SIGPIPE, SIG_IGN);
    for (const Case& c : {Case{"out.gif", "LONG.ANS", true}, Case{"out.cast", "LONG.ANS", true},
                          Case{"out.gif", "HOLE.ANS", false}, Case{"out.gif", "-", false, 1 << 20, "1 MiB"},
                          Case{"out.cast", "-", false, 3 << 20, "3 MiB"}}) {
        SCOPED_TRACE(std::string(c.out) + " of " + c.file);
        const char* out = c.out;
        std::vector<const char*> argv{"artshow", "--record", out, c.file};
        const auto parsed = cli::command_line::parse(artshow::kProgram, int(argv.size()), argv.data());
        artshow::request::Request r;
        ASSERT_EQ(artshow::request::parse(parsed, r), "");
        std::string error;
        int p[2] = {-1, -1}, saved = -1;
        std::thread writer;
        if (c.file == std::string("-")) {
            ASSERT_EQ(::pipe(p), 0);
            writer = std::thread([fd = p[1], &art] {
                while (::write(fd, art.data(), art.size()) > 0) {
                }
                ::close(fd);
            });
            saved = ::dup(0);
            ::dup2(p[0], 0);
            ::close(p[0]);
        }
        const int code = recording::run(r, error, nullptr, c.bound);
        if (writer.joinable()) {
            ::dup2(saved, 0);  // the pipe's last reader gone: the writer stops
            ::close(saved);
            writer.join();
        }
        EXPECT_EQ(code, cli::exit_code::kNoPicture) << out;
        EXPECT_EQ(error, std::string(out) + ": the recording would be larger than " + c.shown +
                             ", the most --record writes");
        EXPECT_EQ(dir.read("out.gif"), "precious");
        EXPECT_EQ(test_support::entries(dir.path()),
                  (std::set<std::string>{"HOLE.ANS", "LONG.ANS", "out.gif"}))
            << "nothing left behind";
        if (!c.below) continue;
        EXPECT_EQ(recording::run(r, error, nullptr, 64 << 20), 0)
            << out << ": " << error << " (below the bound)";
        dir.write("out.gif", "precious");
        std::filesystem::remove("out.cast");
    }
    std::signal(SIGPIPE, old_pipe);
}

TEST(Recording, StandardInputIsTheFileDash) {
    test_support::WorkDir dir;
    dir.write("LINES.ANS", lines_fixture());
    std::string error;
    int code;
    {
        test_support::FdFrom in(0, "LINES.ANS", O_RDONLY);
        ASSERT_TRUE(in.opened());
        code = run({"--record", "out.cast", "-", "--hold", "0", "--speed", "0"}, error);
    }
    EXPECT_EQ(code, 0) << error;
    const std::string cast = dir.read("out.cast");
    EXPECT_TRUE(cast.starts_with("{\"version\": 2")) << cast.substr(0, 40);
    EXPECT_NE(cast.find("Line 12 of the recorded drawing"), std::string::npos);
}

// A BinaryText file has no drawing order: the GIF shows the whole picture
// from its first frame, at its own width, and holds it; the cast shows the
// terminal's screen of it.
TEST(Recording, BinaryFormatsAreRecordedAsTheirPicture) {
    test_support::WorkDir dir;
    dir.write("WIDE.BIN", std::string("A\x1f"
                                      "\xdb\x0e",
                                      4));
    dir.write("PACK.ANS", std::string("PK\x03\x04\x14\0", 6));
    std::string error;
    ASSERT_EQ(run({"--record", "wide.gif", "--hold", "2", "WIDE.BIN"}, error), 0) << error;
    const Played p = play("wide.gif");
    EXPECT_EQ(p.width, 160 * 8);
    EXPECT_EQ(p.height, 16);
    ASSERT_EQ(p.canvases.size(), 1u);
    EXPECT_EQ(p.total_cs(), 200);
    EXPECT_EQ(p.canvases[0][16 * 8 * 160 / 2 + 8 + 3], 0xFFFF55u) << "the full block in yellow, mid-height";

    dir.write("BLINK.BIN", std::string(" \x9f", 2));
    for (const bool ice : {false, true}) {
        std::vector<std::string> args{"--record", "blink.gif", "BLINK.BIN"};
        if (ice) args.push_back("--ice");
        ASSERT_EQ(run(args, error), 0) << error;
        EXPECT_EQ(play("blink.gif").canvases.at(0)[0], ice ? 0x5555FFu : 0x0000AAu)
            << "bit 7 with --ice " << ice;
    }

    ASSERT_EQ(run({"--record", "wide.cast", "WIDE.BIN"}, error), 0) << error;
    const std::string cast = test_support::read_file("wide.cast");
    EXPECT_NE(cast.find("\"width\": 132"), std::string::npos) << "the widest mode for 160 columns";
    EXPECT_NE(cast.find("\u2588"), std::string::npos) << "the full block reached the terminal";

    // --aspect, or the record's legacy aspect ratio under --sauce: the
    // picture stretched as --png stretches it (8-dot letters: 1.2), each
    // line one of the plain picture's, in order.
    dir.write("TWO.BIN",
              std::string("\xdc\x1e\xdf\x2d", 4) + std::string(320 - 4, '\x07') + std::string(320, '\x1f'));
    dir.write("OLD.BIN", test_support::read_file(dir.path("TWO.BIN")) + "\x1a" +
                             test_support::sauce_record(test_support::sauce_fields(
                                 [](auto& f) { f.data_type = 5, f.file_type = 80, f.flags = 0x08; })));
    ASSERT_EQ(run({"--record", "plain.gif", "TWO.BIN"}, error), 0) << error;
    const Played plain = play("plain.gif");
    ASSERT_EQ(plain.height, 32);
    for (const auto& [args, height] : std::vector<std::pair<std::vector<std::string>, int>>{
             {{"--aspect", "TWO.BIN"}, 39},
             {{"--sauce", "OLD.BIN"}, 39},
             {{"OLD.BIN"}, 32},
         }) {
        std::vector<std::string> all{"--record", "tall.gif"};
        all.insert(all.end(), args.begin(), args.end());
        ASSERT_EQ(run(all, error), 0) << error;
        const Played tall = play("tall.gif");
        EXPECT_EQ(tall.width, 160 * 8);
        ASSERT_EQ(tall.height, height) << testing::PrintToString(args);
        ASSERT_EQ(tall.canvases.size(), 1u);
        EXPECT_EQ(test_support::lines_repeated(pixels(plain), pixels(tall)), "")
            << testing::PrintToString(args);
    }
    // A GIF's sizes are 16 bits: a picture of more than 65535 lines, or
    // stretched past them, is refused, not written with its height cut.
    const auto two_columns = [&](const std::string& name, int rows, uint8_t flags = 0) {
        dir.write(name, std::string(4 * size_t(rows), '\x1f') + "\x1a" +
                            test_support::sauce_record(test_support::sauce_fields(
                                [&](auto& f) { f.data_type = 5, f.file_type = 1, f.flags = flags; })));
    };
    two_columns("TALL.BIN", 4095);        // 65520 lines
    two_columns("TALLER.BIN", 4096);      // 65536
    two_columns("NINE.BIN", 3034, 0x04);  // 9-dot letters: 48544 lines, 65535 at 1.35
    for (const auto& [args, height] : std::vector<std::pair<std::vector<std::string>, int>>{
             {{"TALL.BIN"}, 4095 * 16},
             {{"--sauce", "--aspect", "NINE.BIN"}, 65535},
             {{"TALLER.BIN"}, 0},
             {{"--aspect", "TALL.BIN"}, 0},
         }) {
        std::vector<std::string> all{"--record", "tall.gif"};
        all.insert(all.end(), args.begin(), args.end());
        std::filesystem::remove("tall.gif");
        if (height > 0) {
            ASSERT_EQ(run(all, error), 0) << error;
            EXPECT_EQ(play("tall.gif").height, height);
            continue;
        }
        EXPECT_EQ(run(all, error), cli::exit_code::kNoPicture) << testing::PrintToString(args);
        EXPECT_NE(error.find("more than a GIF holds"), std::string::npos) << error;
        EXPECT_FALSE(std::filesystem::exists("tall.gif"));
    }

    EXPECT_EQ(run({"--record", "pack.gif", "PACK.ANS"}, error), cli::exit_code::kNoInput);
    EXPECT_NE(error.find("PACK.ANS: not drawn: a zip archive"), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists("pack.gif"));
}

}  // namespace

namespace {

// A picture with 24-bit colours keeps them in a GIF: all of them where it
// has 256 or fewer, else the most used and the nearest of those.
TEST(Recording, GifKeepsTrueColours) {
    test_support::WorkDir dir;
    dir.write("RGB.ANS", "\x1b[1;255;128;0t\xdb\x1b[0;0;0;64t \x1b[0m\x1b[44m ");
    // 300 background colours, black the most used, each of the others once: 255 reds and 44 of
    // red 128 with a little blue. The 256 kept: black and the lowest of the others.
    std::string many;
    for (int i = 0; i < 300; ++i)
        many += i < 256 ? "\x1b[0;" + std::to_string(i) + ";0;0t "
                        : "\x1b[0;128;0;" + std::to_string(i - 255) + "t ";
    dir.write("MANY.ANS", "\x1b[0;0;0;0t" + std::string(80, ' ') + many);
    std::string error;
    ASSERT_EQ(run({"--record", "rgb.gif", "--canvas", "RGB.ANS"}, error), 0) << error;
    const Played p = play("rgb.gif");
    ASSERT_EQ(p.canvases.size(), 1u);
    const std::vector<uint32_t>& c = p.canvases[0];
    EXPECT_EQ(c[0], 0xFF8000u);
    EXPECT_EQ(c[3], 0xFF8000u);
    EXPECT_EQ(c[9 + 3], 0x000040u);
    EXPECT_EQ(c[18 + 3], 0x0000AAu);
    EXPECT_EQ(c[27 + 3], 0x000000u);
    ASSERT_EQ(run({"--record", "many.gif", "--canvas", "MANY.ANS"}, error), 0) << error;
    const Played m = play("many.gif");
    ASSERT_EQ(m.canvases.size(), 1u);
    // Colour i is cell i of the rows after the first, 80 a row, 9 dots a cell.
    const auto cell = [&](int i) {
        return m.canvases[0][size_t((1 + i / 80) * 16) * m.width + 9 * (i % 80) + 3];
    };
    EXPECT_EQ(cell(0), 0x000000u);
    EXPECT_EQ(cell(200), 0xC80000u) << "one of the 256";
    EXPECT_EQ(cell(290), 0x800023u) << "one of the 256";
    EXPECT_EQ(cell(250), 0xD30000u) << "0xFA0000, drawn as the nearest of them";
}

}  // namespace
