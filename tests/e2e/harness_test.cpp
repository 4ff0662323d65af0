#include <gtest/gtest.h>

#include "tests/e2e/tmux.h"

namespace {

TEST(Harness, ParsesSgrFormsIntoPcColours) {
    // red on blue, then bright yellow (carried onto the next line), 256- and
    // 24-bit forms, and a reset back to the terminal's default colours.
    const std::string cap =
        "\x1b[31m\x1b[44mR\x1b[93mY\n"
        "y\x1b[38;5;9mL\x1b[38;2;170;85;0;48;5;2mB\x1b[0mD\x1b[5;107mK\n";
    e2e::Screen s = e2e::parse_capture(cap, 4, 3);
    struct Want { int col, row; const char* ch; int fg, bg; };
    const Want want[] = {
        {1, 1, "R", 4, 1}, {2, 1, "Y", 14, 1}, {1, 2, "y", 14, 1}, {2, 2, "L", 12, 1},
        {3, 2, "B", 6, 2}, {4, 2, "D", e2e::kDefault, e2e::kDefault}, {1, 3, " ", e2e::kDefault, e2e::kDefault},
    };
    for (const Want& w : want) {
        const e2e::Cell& c = s.at(w.col, w.row);
        EXPECT_EQ(c.ch, w.ch) << w.col << "," << w.row;
        EXPECT_EQ(c.fg, w.fg) << w.col << "," << w.row;
        EXPECT_EQ(c.bg, w.bg) << w.col << "," << w.row;
    }
    EXPECT_EQ(s.at(4, 2).attr(), 0x07);
    EXPECT_EQ(s.row_text(2), "yLBD");
    // a fifth cell on a 4-column row is dropped rather than wrapped
    EXPECT_EQ(e2e::parse_capture("abcde\n", 4, 1).row_text(1), "abcd");
    EXPECT_EQ(e2e::parse_capture("\x1b[5;107m\xe2\x94\x80", 1, 1).at(1, 1).attr(), 0xF7);
    EXPECT_EQ(e2e::parse_capture("\x1b[5;107m\xe2\x94\x80", 1, 1).at(1, 1).ch, "\xe2\x94\x80");
}

TEST(Harness, ShowsColouredOutputTypesKeysAndGivesExitCode) {
    if (!e2e::Tmux::available()) GTEST_SKIP() << "tmux not installed";
    e2e::TempDir dir;
    dir.write("name.txt", "fixture");
    e2e::Tmux t;
    ASSERT_TRUE(t.start("printf '\\033[31;44mRED\\033[0m \\033[92m%s\\033[0m\\n' \"$(cat name.txt)\";"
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

}  // namespace
