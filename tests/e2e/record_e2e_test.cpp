#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/e2e/tmux.h"

namespace {

// A recorded cast played by asciinema on an 80x25 terminal shows the drawing,
// in its colours, where the drawing put it.
TEST(RecordE2E, AsciinemaPlaysTheRecordedCast) {
    if (!e2e::Tmux::available()) GTEST_SKIP() << "tmux not installed";
    if (std::system("command -v asciinema >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "asciinema not installed (tools/install-deps --test installs it)";
    e2e::TempDir dir;
    dir.write("ART.ANS", "\x1b[2J\x1b[1;33;44mHELLO\x1b[0m\r\n\x1b[5;10H\x1b[32mplayed\x1b[5;40Hback");
    e2e::Tmux t;
    const std::string command = e2e::shell_quote(e2e::binary("artshow")) +
                                " --record art.cast ART.ANS --speed 4 --hold 0.2 && asciinema cat art.cast";
    ASSERT_TRUE(t.start(command, dir.path()));
    ASSERT_EQ(t.wait_exit(10'000), 0) << t.capture().text();
    const e2e::Screen s = t.capture();
    EXPECT_EQ(s.row_text(1).substr(0, 5), "HELLO") << s.text();
    EXPECT_EQ(s.at(1, 1).attr(), 0x1E) << "yellow on blue";
    EXPECT_EQ(s.row_text(5).substr(9, 6), "played") << s.text();
    EXPECT_EQ(s.row_text(5).substr(39, 4), "back") << s.text();
}

}  // namespace
