#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/e2e/tmux.h"

namespace {

// The glyphs of `n` cells from (col, row) on.
std::string cells(const e2e::Screen& s, int col, int row, int n) {
    std::string out;
    for (int c = col; c < col + n; ++c) out += s.at(c, row).ch;
    return out;
}

// Waits until the cells from (col, row) read `want`.
bool wait_cells(e2e::Tmux& t, int col, int row, const std::string& want) {
    return t.wait_for([&](const e2e::Screen& s) { return cells(s, col, row, int(want.size())) == want; });
}

std::string name(int i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "F%02d.VOR", i);
    return buf;
}

constexpr const char* kArt = "\x1b[2J\x1b[1;33;44mHELLO\x1b[0m\r\n";

struct ArtShowE2E : ::testing::Test {
    e2e::TempDir dir;
    e2e::Tmux t;
    void SetUp() override {
        if (!e2e::Tmux::available()) GTEST_SKIP() << "tmux not installed";
        for (int i = 1; i <= 14; ++i) dir.write(name(i), kArt);
        dir.write("XY-LOGO.VOR", kArt);
        dir.write("OTHER.ANS", kArt);
        ASSERT_TRUE(t.start(e2e::shell_quote(e2e::binary("artshow")), dir.path()));
        ASSERT_TRUE(wait_cells(t, 39, 17, "FaSt    ")) << t.capture().text();
    }
};

TEST_F(ArtShowE2E, BrowsesViewsChangesSettingsAndExits) {
    e2e::Screen s = t.capture();
    EXPECT_EQ(cells(s, 37, 15, 11), "CGA(80x25) ");
    EXPECT_EQ(cells(s, 35, 19, 5), "*.VoR");
    EXPECT_EQ(cells(s, 45, 10, 4), "1.10");
    EXPECT_EQ(cells(s, 5, 12, 7), "F01.VOR");
    EXPECT_EQ(cells(s, 5, 23, 7), "F12.VOR");
    EXPECT_EQ(s.at(5, 12).attr() & 0x70, 0x10) << "highlight on the first row";
    EXPECT_EQ(cells(s, 38, 22, 7), "F01.VOR");
    EXPECT_EQ(cells(s, 32, 24, 7), "UnKnown");

    for (int i = 0; i < 12; ++i) t.send_key("Down");  // the twelfth scrolls
    ASSERT_TRUE(wait_cells(t, 38, 22, "F13.VOR")) << t.capture().text();
    s = t.capture();
    EXPECT_EQ(cells(s, 5, 12, 7), "F02.VOR");
    EXPECT_EQ(cells(s, 5, 23, 7), "F13.VOR");
    EXPECT_EQ(s.at(5, 23).attr() & 0x70, 0x10);

    t.send_key("Down");
    t.send_key("Down");
    ASSERT_TRUE(wait_cells(t, 38, 22, "XY-LOGO.VOR")) << t.capture().text();
    ASSERT_TRUE(wait_cells(t, 32, 24, "Xylo ")) << t.capture().text();

    t.send_key("Enter");
    ASSERT_TRUE(wait_cells(t, 28, 25, "Press Any Key To Continue")) << t.capture().text();
    s = t.capture();
    EXPECT_EQ(cells(s, 1, 1, 5), "HELLO");
    EXPECT_EQ(s.at(1, 1).attr(), 0x1E);

    t.send_text("x");
    ASSERT_TRUE(wait_cells(t, 39, 17, "FaSt    ")) << t.capture().text();
    s = t.capture();
    EXPECT_EQ(cells(s, 5, 23, 11), "XY-LOGO.VOR") << "same entry, same row";
    EXPECT_EQ(s.at(5, 23).attr() & 0x70, 0x10);
    EXPECT_EQ(cells(s, 5, 12, 7), "F04.VOR");

    t.send_key("Right");
    ASSERT_TRUE(wait_cells(t, 39, 17, "No DeLaY")) << t.capture().text();

    t.send_key("Space");
    t.send_text("f0*.vor");
    t.send_key("Enter");
    ASSERT_TRUE(wait_cells(t, 35, 19, "F0*.VOR")) << t.capture().text();
    ASSERT_TRUE(wait_cells(t, 5, 12, "F01.VOR")) << t.capture().text();
    s = t.capture();
    EXPECT_EQ(cells(s, 5, 20, 7), "F09.VOR");
    EXPECT_EQ(cells(s, 5, 21, 7), "       ");

    t.send_key("F1");
    ASSERT_TRUE(t.wait_for([](const e2e::Screen& sc) { return cells(sc, 45, 10, 4) != "1.10"; }))
        << t.capture().text();
    t.send_key("Escape");  // closes the members screen only
    ASSERT_TRUE(wait_cells(t, 45, 10, "1.10")) << t.capture().text();
    EXPECT_FALSE(t.exit_code().has_value());

    t.send_key("Escape");
    EXPECT_EQ(t.wait_exit(), 0);
    EXPECT_TRUE(t.capture().contains("ArtShow v1.10")) << t.capture().text();
}

TEST_F(ArtShowE2E, AListedFileThatIsGoneStopsWithItsDosError) {
    std::filesystem::remove(dir.path("F01.VOR"));
    t.send_key("Enter");
    EXPECT_EQ(t.wait_exit(), 2);
    EXPECT_TRUE(t.capture().contains("Runtime error 002 at")) << t.capture().text();
}

}  // namespace

// `artshow FILE...` on a terminal: with nothing that can be drawn the screen
// is left as it was; Ctrl-C in a drawing ends the run at once, the terminal
// given back.
TEST(ArtShowFilesE2E, NothingToDrawLeavesTheScreenCtrlCEndsADrawing) {
    if (!e2e::Tmux::available()) GTEST_SKIP() << "tmux not installed";
    e2e::TempDir dir;
    dir.write("LONG.ANS", "\x1b[H" + std::string(20'000, 'x'));
    const std::string bin = e2e::shell_quote(e2e::binary("artshow"));
    struct Case {
        const char* args;
        const char* says;
    };
    for (const Case& c :
         {Case{"GONE.ANS", "artshow: GONE.ANS: No such file or directory"},
          Case{"--ansi-sys -", "artshow: -: --ansi-sys reads standard input only from a file"}}) {
        SCOPED_TRACE(c.args);
        e2e::Tmux t;
        ASSERT_TRUE(t.start("echo before; " + bin + " " + c.args, dir.path()));
        EXPECT_EQ(t.wait_exit(), 66);
        const e2e::Screen s = t.capture();
        EXPECT_EQ(s.row_text(1).substr(0, 7), "before ") << s.text();
        EXPECT_TRUE(s.contains(c.says)) << s.text();
        EXPECT_FALSE(s.contains("ArtShow")) << "no exit screen";
    }
    e2e::Tmux t;
    ASSERT_TRUE(t.start(bin + " --speed 4 LONG.ANS LONG.ANS", dir.path()));
    ASSERT_TRUE(t.wait_for("xxxxxxxxxx")) << t.capture().text();
    t.send_key("C-c");
    EXPECT_EQ(t.wait_exit(1000), 130) << t.capture().text();
}
