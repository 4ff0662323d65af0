/*
 * Tests the terminal host that the end-to-end tests drive programs with: first its parsing of
 * captured text into cells and colours, then real runs of a shell command and of idle_probe in
 * tmux. The probe runs cover glyphs and colours, key words, exit, end signals, stop and resume,
 * and resizing. Whether the terminal is raw or given back is judged from outside, by running stty
 * on the pane's device and searching its output for settings.
 */
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>
#include <memory>

#include "tests/e2e/tmux.h"

namespace {

// The terminal's line settings as `stty -a` prints them, read from outside.
std::string stty_of(e2e::Tmux& t) {
    std::string cmd = "stty -a -F " + t.display("#{pane_tty}") + " 2>&1";
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[512];
        while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
        pclose(p);
    }
    // Line breaks become blanks and the text gets one at either end, so a setting can be searched
    // for as a whole word wherever stty puts it.
    for (char& c : out)
        if (c == '\n') c = ' ';
    return " " + out + " ";
}
// Cooked means line editing, echo and signal keys are all on. stty prints a setting that is off
// with a minus, and the blank before icanon keeps -icanon from matching.
bool cooked(const std::string& stty) {
    return stty.find(" icanon ") != std::string::npos && stty.find(" echo ") != std::string::npos &&
           stty.find(" isig ") != std::string::npos;
}

// The probe program on the terminal host, started and showing its screen.
class Probe : public testing::Test {
protected:
    void start(const std::string& args = "") {
        if (!e2e::Tmux::available()) GTEST_SKIP() << "tmux not installed";
        t = std::make_unique<e2e::Tmux>();
        ASSERT_TRUE(t->start(e2e::shell_quote(e2e::binary("idle_probe")) + " " + args, dir.path()));
        ASSERT_TRUE(t->wait_for("PROBE READY")) << t->capture().text();
    }
    e2e::TempDir dir;
    std::unique_ptr<e2e::Tmux> t;
};

TEST(Harness, ParsesSgrFormsIntoPcColours) {
    // red on blue, then bright yellow (carried onto the next line), 256- and
    // 24-bit forms, and a reset back to the terminal's default colours.
    const std::string cap =
        "\x1b[31m\x1b[44mR\x1b[93mY\n"
        "y\x1b[38;5;9mL\x1b[38;2;170;85;0;48;5;2mB\x1b[0mD\x1b[5;107mK\n";
    e2e::Screen s = e2e::parse_capture(cap, 4, 3);
    struct Want {
        int col, row;
        const char* ch;
        int fg, bg;
    };
    // SGR colours become PC numbers: 31 is 4, 93 is 14, and palette entry 9 is 12. The RGB value
    // 170,85,0 is PC colour 6. The K is a fifth cell on row 2 and is dropped, and row 3 has no
    // text, so it reads as blanks in the default colours.
    const Want want[] = {
        {1, 1, "R", 4, 1},
        {2, 1, "Y", 14, 1},
        {1, 2, "y", 14, 1},
        {2, 2, "L", 12, 1},
        {3, 2, "B", 6, 2},
        {4, 2, "D", e2e::kDefault, e2e::kDefault},
        {1, 3, " ", e2e::kDefault, e2e::kDefault},
    };
    for (const Want& w : want) {
        const e2e::Cell& c = s.at(w.col, w.row);
        EXPECT_EQ(c.ch, w.ch) << w.col << "," << w.row;
        EXPECT_EQ(c.fg, w.fg) << w.col << "," << w.row;
        EXPECT_EQ(c.bg, w.bg) << w.col << "," << w.row;
    }
    // Default colours count as 7 on 0 in an attribute byte.
    EXPECT_EQ(s.at(4, 2).attr(), 0x07);
    EXPECT_EQ(s.row_text(2), "yLBD");
    // a fifth cell on a 4-column row is dropped rather than wrapped
    EXPECT_EQ(e2e::parse_capture("abcde\n", 4, 1).row_text(1), "abcd");
    // Background 15 fills the upper four bits and the default foreground 7 the lower; the three
    // bytes after the sequence are one character in one cell.
    EXPECT_EQ(e2e::parse_capture("\x1b[5;107m\xe2\x94\x80", 1, 1).at(1, 1).attr(), 0xF7);
    EXPECT_EQ(e2e::parse_capture("\x1b[5;107m\xe2\x94\x80", 1, 1).at(1, 1).ch, "\xe2\x94\x80");
}

TEST(Harness, ShowsColouredOutputTypesKeysAndGivesExitCode) {
    if (!e2e::Tmux::available()) GTEST_SKIP() << "tmux not installed";
    e2e::TempDir dir;
    dir.write("name.txt", "fixture");
    e2e::Tmux t;
    // read keeps the command alive until Enter is sent, so the first screen can be checked; cat
    // finds name.txt only when the command runs in dir.
    ASSERT_TRUE(
        t.start("printf '\\033[31;44mRED\\033[0m \\033[92m%s\\033[0m\\n' \"$(cat name.txt)\";"
                " read x; echo \"got:$x\"; exit 3",
                dir.path()));
    ASSERT_TRUE(t.wait_for("RED fixture")) << t.capture().text();
    e2e::Screen s = t.capture();
    EXPECT_EQ(t.display("#{pane_width}x#{pane_height}"), "80x25");
    EXPECT_EQ(s.at(1, 1).fg, 4);
    EXPECT_EQ(s.at(1, 1).bg, 1);
    EXPECT_EQ(s.at(5, 1).fg, 10);
    t.send_text("hi there");
    t.send_key("Enter");
    ASSERT_TRUE(t.wait_for("got:hi there")) << t.capture().text();
    EXPECT_EQ(t.wait_exit(), 3);
    EXPECT_TRUE(t.capture().contains("got:hi there")) << "the pane keeps the last screen";
}

TEST_F(Probe, ShowsPcColoursAndGlyphsAndTheLastCellWithoutScrolling) {
    start();
    e2e::Screen s = t->capture();
    // Writing column 80 of row 25 can make a terminal scroll, which would push this line off row
    // 1.
    EXPECT_EQ(s.row_text(1).substr(0, 11), "PROBE READY") << "scrolled? " << s.text();
    EXPECT_EQ(s.at(1, 1).fg, 14);
    EXPECT_EQ(s.at(1, 1).bg, 1);
    EXPECT_TRUE(s.at(1, 2).blink);
    EXPECT_EQ(s.at(1, 2).fg, 12);
    EXPECT_EQ(s.at(80, 25).ch, "X");
    EXPECT_EQ(s.at(80, 25).attr(), 0x70);
    // Esc [ 2 J BEL CR LF from video memory show as their glyphs
    EXPECT_NE(s.row_text(2).find("\u2190[2J\u2022\u266a\u25d9\u2190]0;"), std::string::npos) << s.row_text(2);
}

TEST_F(Probe, KeysArriveAsBiosKeyWords) {
    start();
    struct Key {
        const char* name;
        bool literal;
        const char* shown;
    };
    // The upper byte is the BIOS scan code and the lower the character: a is 1E and 61. The
    // accented e has no scan code, only 82, its place in code page 437. Ctrl-C must come as a key,
    // not end the program.
    const Key keys[] = {
        {"Up", false, "4800"},     {"F1", false, "3B00"},    {"F12", false, "8600"},
        {"C-c", false, "2E03"},    {"M-x", false, "2D00"},   {"Escape", false, "011B"},
        {"BSpace", false, "0E08"}, {"Enter", false, "1C0D"}, {"a", true, "1E61"},
        {"\u00e9", true, "0082"},
    };
    // The expected line grows with each key, so a lost, doubled or reordered key fails a later
    // wait.
    std::string want = "keys:";
    for (const Key& k : keys) {
        if (k.literal) t->send_text(k.name);
        else t->send_key(k.name);
        want += std::string(" ") + k.shown;
        ASSERT_TRUE(t->wait_for(want, 3000)) << k.name << "\n" << t->capture().text();
    }
    t->send_text("e");
    EXPECT_EQ(t->wait_exit(), 3);
}

TEST_F(Probe, QuitLeavesTheScreenAndACookedTerminal) {
    start("read");
    t->send_text("z");
    ASSERT_TRUE(t->wait_for("keys: 2C7A"));
    t->send_text("q");
    ASSERT_EQ(t->wait_exit(), 0);
    e2e::Screen s = t->capture();
    // Row 25 was used, so the prompt line comes from one scroll: all else stays.
    EXPECT_EQ(s.row_text(2).substr(0, 10), "keys: 2C7A") << s.text();
    // tmux counts the cursor from 0, so 24 is row 25.
    EXPECT_EQ(t->display("#{cursor_y}"), "24");
    EXPECT_EQ(t->display("#{cursor_x}"), "0");
    EXPECT_TRUE(cooked(stty_of(*t)));
}

TEST_F(Probe, EndSignalsGiveTheTerminalBackWithTheUsualStatus) {
    start();
    EXPECT_FALSE(cooked(stty_of(*t))) << "raw while running";
    // kill treats 0 and negative numbers as groups of processes, so a missing pid must stop the
    // test before the call.
    ASSERT_GT(t->program_pid(), 0);
    kill(t->program_pid(), SIGTERM);
    EXPECT_EQ(t->wait_exit(), 128 + SIGTERM);
    EXPECT_TRUE(cooked(stty_of(*t)));
    EXPECT_EQ(t->display("#{cursor_flag}"), "1") << "cursor shown again";
}

TEST(ProbeJobControl, StopGivesTheTerminalBackAndForegroundRepaints) {
    if (!e2e::Tmux::available()) GTEST_SKIP() << "tmux not installed";
    // An interactive shell, so the probe is a job that can stop and come back with fg.
    e2e::TempDir dir;
    e2e::Tmux t;
    ASSERT_TRUE(t.start("PS1='$ ' exec sh -i", dir.path()));
    ASSERT_TRUE(t.wait_for("$"));
    t.send_text(e2e::shell_quote(e2e::binary("idle_probe")));
    t.send_key("Enter");
    ASSERT_TRUE(t.wait_for("PROBE READY")) << t.capture().text();
    int pid = t.program_pid();
    ASSERT_GT(pid, 0);
    // SIGTSTP can be caught, unlike SIGSTOP, so the program can restore the terminal before it
    // stops.
    kill(pid, SIGTSTP);
    // The screen itself is ignored; wait_for is used to ask stty again and again until the time is
    // up.
    ASSERT_TRUE(t.wait_for([&](const e2e::Screen&) { return cooked(stty_of(t)); }, 3000))
        << "terminal still raw while the program is stopped";
    // Without this the old text could satisfy the wait after fg even if nothing were repainted.
    t.send_text("clear");  // the shell wipes the screen meanwhile
    t.send_key("Enter");
    ASSERT_TRUE(t.wait_for([](const e2e::Screen& s) { return !s.contains("PROBE READY"); }));
    t.send_text("fg");
    t.send_key("Enter");
    ASSERT_TRUE(t.wait_for("PROBE READY")) << "not repainted\n" << t.capture().text();
    EXPECT_FALSE(cooked(stty_of(t)));
    t.send_key("Up");
    EXPECT_TRUE(t.wait_for("keys: 4800")) << t.capture().text();
    t.send_text("q");
}

TEST_F(Probe, SmallTerminalShowsANoticeThenTheScreenAgain) {
    start();
    t->resize(70, 20);
    ASSERT_TRUE(t->wait_for("Terminal too small: 80x23 needed, have 70x20.")) << t->capture().text();
    t->resize(80, 25);
    ASSERT_TRUE(t->wait_for("PROBE READY")) << t->capture().text();
    EXPECT_EQ(t->capture().at(80, 25).ch, "X");
}

}  // namespace
