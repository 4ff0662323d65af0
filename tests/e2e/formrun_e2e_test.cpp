// The built formrun in tmux: what a user at an 80x25 terminal sees and gets.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <thread>

#include "tmux.h"

namespace {

constexpr int kBannerMs = 15000;  // the banner alone takes 2.3 s

// A script's first line is its title in the menu, and lines end in CR LF.
std::string script(const std::string& title, const std::string& body) { return title + "\r\n" + body; }

// Gives a test an empty directory and a terminal. Starting the program is left to the test,
// because the scripts must be written before formrun looks for them.
class FormrunE2E : public ::testing::Test {
protected:
    void SetUp() override {
        if (!e2e::Tmux::available()) GTEST_SKIP() << "tmux not installed";
    }
    bool start() { return tmux.start(e2e::shell_quote(e2e::binary("formrun")), dir.path()); }
    bool menu_up() { return tmux.wait_for("Highlight an Application, ESC=Quit", kBannerMs); }
    // n cells of a row from a column, as text.
    static std::string cells(const e2e::Screen& s, int col, int row, int n) {
        std::string out;
        for (int c = col; c < col + n; ++c) out += s.at(c, row).ch;
        return out;
    }
    // The colour of the title text on menu row k (1..10).
    int title_fg(const e2e::Screen& s, int k) { return s.at(21, 5 + k).fg; }

    // Members are destroyed in reverse order, so tmux goes first and the directory it works in
    // after it.
    e2e::TempDir dir;
    e2e::Tmux tmux;
};

TEST_F(FormrunE2E, MenuShowsTitlesAndWrapsAndEscClears) {
    dir.write("A.VRN", script("Alpha", "OUTFILE:A.OUT\r\n"));
    dir.write("B.VRN", script("Beta", "OUTFILE:B.OUT\r\n"));
    dir.write("C.VRN", script("Gamma", "OUTFILE:C.OUT\r\n"));
    ASSERT_TRUE(start());
    ASSERT_TRUE(menu_up()) << tmux.capture().text();

    e2e::Screen s = tmux.capture();
    const char* titles[] = {"Alpha", "Beta", "Gamma"};
    for (int k = 1; k <= 3; ++k) {
        // Pads each title with blanks and cuts it to six cells, so Beta is compared with two
        // blanks behind it and left-over text there would show.
        EXPECT_EQ(cells(s, 21, 5 + k, 6), std::string(titles[k - 1]).append(6, ' ').substr(0, 6)) << k;
    }
    EXPECT_EQ(cells(s, 21, 9, 40), std::string(40, ' '));
    // The highlighted title has foreground 9, bright blue, the others 1, blue.
    EXPECT_EQ(title_fg(s, 1), 9);
    EXPECT_EQ(title_fg(s, 2), 1);
    EXPECT_EQ(title_fg(s, 3), 1);

    // Up from the first entry wraps to the last, Down from the last to the first.
    const std::pair<const char*, int> moves[] = {{"Up", 3}, {"Down", 1}, {"Down", 2}};
    for (const auto& move : moves) {
        const char* key = move.first;
        const int want = move.second;
        tmux.send_key(key);
        // Waiting for the new highlight first keeps the check of the other rows from reading a
        // screen drawn before the key arrived.
        ASSERT_TRUE(tmux.wait_for([&](const e2e::Screen& sc) { return title_fg(sc, want) == 9; }))
            << key << "\n"
            << tmux.capture().text();
        s = tmux.capture();
        for (int k = 1; k <= 3; ++k) EXPECT_EQ(title_fg(s, k), k == want ? 9 : 1) << key << k;
    }

    tmux.send_key("Escape");
    ASSERT_EQ(tmux.wait_exit(), 0);
    s = tmux.capture();
    for (int row = 1; row <= 24; ++row) {
        EXPECT_EQ(s.row_text(row).find_first_not_of(' '), std::string::npos)
            << row << ": " << s.row_text(row);
    }
    EXPECT_EQ(s.at(40, 12).attr(), 0x07);
    EXPECT_FALSE(dir.exists("A.OUT") || dir.exists("B.OUT") || dir.exists("C.OUT"));
}

TEST_F(FormrunE2E, AnswerLandsInTheOutputFile) {
    // The part of INPUT before the semicolon labels the answer in the file, the part after it is
    // the prompt on screen: Name:Joe against Name? Joe.
    dir.write("ASK.VRN", script("Ask", "OUTFILE:ANSWERS.TXT\r\nDISPLAY:@C\r\nINPUT:10 Name:;Name? \r\n"));
    ASSERT_TRUE(start());
    ASSERT_TRUE(menu_up()) << tmux.capture().text();
    tmux.send_key("Enter");
    ASSERT_TRUE(tmux.wait_for("Name?")) << tmux.capture().text();
    tmux.send_text("Joe");
    ASSERT_TRUE(tmux.wait_for("Name? Joe")) << tmux.capture().text();
    tmux.send_key("Enter");
    ASSERT_EQ(tmux.wait_exit(), 0);
    const std::string out = dir.read("ANSWERS.TXT");
    // Date and time are matched by digits only, since they vary. The literal is split after \xDD
    // because the C of Coded would otherwise be read as another hex digit. regex_match must cover
    // the whole file, so extra output fails too.
    const std::regex want(
        "Application:Ask\r\nFill out on:[0-9]{2}-[0-9]{2}-[0-9]{4} at:[0-9]{2}:[0-9]{2}:[0-9]{2}\r\n"
        "\xC4{51}\xDD"
        "Coded By:Vantholmere\\[VoRN\\]\xDE\xC4\r\nName:Joe\r\n");
    EXPECT_TRUE(std::regex_match(out, want)) << out;
}

TEST_F(FormrunE2E, ScriptStartingWithCtrlZEndsWithTheReport) {
    // Ctrl-Z marks the end of a DOS text file, so the script reads as empty.
    dir.write("BAD.VRN", "\x1A");
    ASSERT_TRUE(start());
    ASSERT_TRUE(tmux.wait_for("Hit any key to return to system")) << tmux.capture().text();
    EXPECT_TRUE(tmux.capture().contains("Input past end of file in module FORMRUN  at address"));
    // Keys typed during the report's short pause are discarded.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    tmux.send_key("Space");
    EXPECT_EQ(tmux.wait_exit(), 255);
}

TEST_F(FormrunE2E, AnsiFileIsDrawnWhereItsSequencesSay) {
    dir.write("ART.VRN", script("Art", "OUTFILE:ART.OUT\r\nANSI:ART.ANS\r\nINPUT:01 ;\r\n"));
    // The sequence gives row before column, 10;30, while cells takes column 30 first.
    dir.write("ART.ANS", "\x1B[2J\x1B[10;30H\x1B[1;31;44mHELLO\x1B[0m\x1B[20;1H");
    ASSERT_TRUE(start());
    ASSERT_TRUE(menu_up()) << tmux.capture().text();
    tmux.send_key("Enter");
    ASSERT_TRUE(tmux.wait_for("HELLO")) << tmux.capture().text();
    const e2e::Screen s = tmux.capture();
    EXPECT_EQ(cells(s, 30, 10, 5), "HELLO");
    // SGR 31 is PC colour 4 and bold adds 8; SGR 44 is PC colour 1.
    EXPECT_EQ(s.at(30, 10).fg, 12);  // bright red
    EXPECT_EQ(s.at(30, 10).bg, 1);   // on blue
    // Answers the empty INPUT, which has held the drawing on screen until now.
    tmux.send_key("Enter");
    EXPECT_EQ(tmux.wait_exit(), 0);
}

}  // namespace
