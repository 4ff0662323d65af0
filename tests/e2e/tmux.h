// End-to-end harness: runs a program in a private tmux server at 80x25, types
// keys at it and reads the screen back as a grid of characters and colours.
//
//   e2e::TempDir dir;                       // fixtures go here
//   dir.write("A.VRN", "...");
//   e2e::Tmux t;
//   if (!e2e::Tmux::available()) GTEST_SKIP() << "tmux not installed";
//   ASSERT_TRUE(t.start(e2e::shell_quote(e2e::binary("formrun")), dir.path()));
//   ASSERT_TRUE(t.wait_for("Choose")) << t.capture().text();
//   t.send_key("Down"); t.send_key("Enter"); t.send_text("Joe");
//   EXPECT_EQ(t.wait_exit(), 0);
//
// Colours: the pane runs with TERM=xterm-256color and COLORTERM unset, so the
// hosts use the 16 SGR colours. Each cell's colours are given back as PC colour
// numbers: fg 0-15 (SGR 30-37 -> 0-7, 90-97 -> 8-15, mapped by hue: SGR red 31
// is PC 4, SGR blue 34 is PC 1, yellow 33 is PC 6 brown, cyan 36 is PC 3), bg
// 0-7 (SGR 40-47; 100-107 give 8-15). 256-colour and 24-bit forms map to the
// nearest PC colour. A cell never given a colour has fg/bg kDefault; attr()
// reads those as 7 on 0.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/support.h"

namespace e2e {

inline constexpr int kDefault = -1;

struct Cell {
    std::string ch = " ";  // UTF-8 of the glyph
    int fg = kDefault;     // PC colour 0-15
    int bg = kDefault;     // PC colour 0-7 (8-15 only from SGR 100-107)
    bool bold = false;
    bool blink = false;
    // The PC attribute byte this cell shows: blink << 7 | bg << 4 | fg.
    uint8_t attr() const;
};

struct Screen {
    int cols = 0, rows = 0;
    std::vector<Cell> cells;  // row-major

    const Cell& at(int col, int row) const;   // 1-based column and row, as the programs count them
    std::string row_text(int row) const;      // 1-based, full width, UTF-8
    std::string text() const;                 // all rows, '\n' after each
    bool contains(std::string_view s) const;  // on any one row
};

// Parses `capture-pane -p -e` output (SGR sequences inline) into a grid.
Screen parse_capture(std::string_view captured, int cols, int rows);

// A directory for fixtures, removed with everything in it at the end.
using TempDir = test_support::TempDir;

std::string shell_quote(std::string_view s);
// Path of an executable built in this build tree (VORN_BINARY_DIR).
std::string binary(std::string_view name);

class Tmux {
public:
    static bool available();

    explicit Tmux(int cols = 80, int rows = 25);
    ~Tmux();  // kills the server and everything running in it
    Tmux(const Tmux&) = delete;
    Tmux& operator=(const Tmux&) = delete;

    // Runs the shell command `command` in `dir`. After it ends the pane stays
    // (showing what it left) and exit_code() has its status.
    bool start(const std::string& command, const std::string& dir);

    void send_text(std::string_view literal);  // typed as is
    // tmux key names: Up, Enter, Escape, F1, BSpace, C-c, M-x ... Escape waits
    // out the hosts' Esc quiet time, so it never merges with the next key.
    void send_key(std::string_view name);
    void resize(int cols, int rows);

    Screen capture();
    // Polls the screen until it shows text (or pred holds); false on timeout.
    bool wait_for(std::string_view text, int timeout_ms = 5000);
    bool wait_for(const std::function<bool(const Screen&)>& pred, int timeout_ms = 5000);

    std::optional<int> exit_code() const;  // once the command has ended
    std::optional<int> wait_exit(int timeout_ms = 5000);

    std::string display(std::string_view format);  // tmux formats, e.g. "#{pane_width}"
    int pane_pid();                                // the shell running the command
    int program_pid();                             // the program the command started (0 if none)

    int cols() const { return cols_; }
    int rows() const { return rows_; }

private:
    std::string tmux_out(std::vector<std::string> args, int* status = nullptr);
    TempDir work_;  // tmux socket and config and the exit-status file, away from the fixtures
    std::string socket_;
    int cols_, rows_;
    bool started_ = false;
};

}  // namespace e2e
