// Both programs on a terminal a row short of their 80x25 screen (80x24, the
// size of a VT100 and of xterm by default), and under the notice of one
// smaller still, where no key may act.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/e2e/tmux.h"

namespace {

std::string cells(const e2e::Screen& s, int col, int row, int n) {
    std::string out;
    for (int c = col; c < col + n; ++c) out += s.at(c, row).ch;
    return out;
}

bool wait_cells(e2e::Tmux& t, int col, int row, const std::string& want, int timeout_ms = 5000) {
    return t.wait_for([&](const e2e::Screen& s) { return cells(s, col, row, int(want.size())) == want; },
                      timeout_ms);
}

constexpr const char* kNotice = "Terminal too small: 80x23 needed, have 80x20.";

TEST(SmallTerminalE2E, ArtshowIsUsableAt80x24AndKeysDoNothingUnderTheNotice) {
    if (!e2e::Tmux::available()) GTEST_SKIP() << "tmux not installed";
    e2e::TempDir dir;
    for (const char* name : {"A.VOR", "B.VOR", "C.VOR"}) dir.write(name, "\x1b[1;33;44mHELLO\x1b[0m\r\n");
    e2e::Tmux t(80, 24);
    ASSERT_TRUE(t.start(e2e::shell_quote(e2e::binary("artshow")), dir.path()));
    // Rows 1-24 of the main screen: settings, list and the current file all in view.
    ASSERT_TRUE(wait_cells(t, 39, 17, "FaSt    ")) << t.capture().text();
    t.send_key("Down");
    ASSERT_TRUE(wait_cells(t, 38, 22, "B.VOR")) << t.capture().text();

    t.send_key("Enter");  // the prompt on row 25 comes into view
    ASSERT_TRUE(wait_cells(t, 28, 24, "Press Any Key To Continue")) << t.capture().text();
    EXPECT_EQ(cells(t.capture(), 1, 1, 5), "     ") << "row 1 went out of view";
    t.send_text("x");
    ASSERT_TRUE(wait_cells(t, 39, 17, "FaSt    ")) << t.capture().text();
    EXPECT_EQ(cells(t.capture(), 38, 22, 5), "B.VOR");

    t.resize(80, 20);
    ASSERT_TRUE(t.wait_for(kNotice)) << t.capture().text();
    EXPECT_TRUE(t.capture().contains("or press Ctrl-C to")) << t.capture().text();
    for (const char* key : {"Down", "Down", "Tab", "Right", "Enter"}) t.send_key(key);
    t.send_text("x");
    t.resize(80, 24);
    ASSERT_TRUE(wait_cells(t, 39, 17, "FaSt    ")) << "a key acted under the notice\n" << t.capture().text();
    const e2e::Screen s = t.capture();
    EXPECT_EQ(cells(s, 38, 22, 5), "B.VOR") << s.text();
    EXPECT_EQ(cells(s, 37, 15, 10), "CGA(80x25)") << s.text();

    t.resize(80, 20);
    ASSERT_TRUE(t.wait_for(kNotice)) << t.capture().text();
    t.send_key("C-c");
    EXPECT_EQ(t.wait_exit(), 128 + SIGINT);
    EXPECT_TRUE(t.capture().contains(kNotice)) << "the notice stays, the prompt below it";
}

// Ctrl-C under the notice ends the run with 130 whether or not the caller
// ignores SIGINT (a script's `cmd &`, `trap "" INT`), and a run of FILEs
// still names the files it could not read.
TEST(SmallTerminalE2E, CtrlCUnderTheNoticeEndsTheRunWhateverSigintsDisposition) {
    if (!e2e::Tmux::available()) GTEST_SKIP() << "tmux not installed";
    for (const char* sigint : {"", "trap '' INT; "}) {
        SCOPED_TRACE(*sigint ? "SIGINT ignored" : "SIGINT as found");
        e2e::TempDir dir;
        dir.write("A.VOR", "\x1b[1;33;44mHELLO\x1b[0m\r\n");
        e2e::Tmux t(80, 25);
        ASSERT_TRUE(t.start(
            std::string(sigint) + "exec " + e2e::shell_quote(e2e::binary("artshow")) + " GONE.VOR A.VOR",
            dir.path()));
        ASSERT_TRUE(t.wait_for("HELLO")) << t.capture().text();
        t.resize(80, 20);
        ASSERT_TRUE(t.wait_for("Terminal too small")) << t.capture().text();
        t.send_key("C-c");
        EXPECT_EQ(t.wait_exit(), 130) << t.capture().text();
        ASSERT_TRUE(t.wait_for("artshow: GONE.VOR: ")) << t.capture().text();
        EXPECT_TRUE(t.capture().contains("Terminal too small")) << "the notice stays, the report below it";
    }
}

TEST(SmallTerminalE2E, FormrunIsUsableAt80x24AndKeysDoNothingUnderTheNotice) {
    if (!e2e::Tmux::available()) GTEST_SKIP() << "tmux not installed";
    e2e::TempDir dir;
    dir.write("A.VRN", "Alpha\r\nOUTFILE:A.OUT\r\nINPUT:10 Name: ;|15Name: |01|23\r\nDISPLAY:@MThanks.\r\n");
    e2e::Tmux t(80, 24);
    ASSERT_TRUE(t.start(e2e::shell_quote(e2e::binary("formrun")), dir.path()));
    ASSERT_TRUE(t.wait_for("Highlight an Application, ESC=Quit", 15000)) << t.capture().text();

    t.resize(80, 20);
    ASSERT_TRUE(t.wait_for(kNotice)) << t.capture().text();
    for (int i = 0; i < 3; ++i) t.send_key("Enter");
    t.resize(80, 24);
    ASSERT_TRUE(t.wait_for("Highlight an Application, ESC=Quit")) << "a key acted under the notice\n"
                                                                  << t.capture().text();
    EXPECT_FALSE(std::ifstream(dir.path("A.OUT")).good()) << "the script ran unseen";

    t.send_key("Enter");
    ASSERT_TRUE(t.wait_for("Name:")) << t.capture().text();
    t.send_text("Joe");
    t.send_key("Enter");
    ASSERT_TRUE(t.wait_for("Thanks.")) << t.capture().text();
    EXPECT_EQ(t.wait_exit(), 0);
    std::ifstream f(dir.path("A.OUT"), std::ios::binary);
    std::stringstream out;
    out << f.rdbuf();
    EXPECT_NE(out.str().find("Joe"), std::string::npos) << out.str();
}

}  // namespace
