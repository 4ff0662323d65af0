/*
 * Runs a program inside a tmux server and turns what its pane shows into a grid of cells. Commands
 * for the session go through tmux_out, which adds the socket path and hands them to run, a
 * fork/exec that collects standard output. capture passes the pane text to parse_capture, which
 * carries a Pen across the SGR sequences and stamps it on each glyph, and the wait_for overloads
 * repeat this until the screen fits. start must come first, since the other commands address its
 * session "t". The exit status travels apart from the screen, in a file written by the wrapped
 * command.
 */
#include "tests/e2e/tmux.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "pc/colour.h"

namespace e2e {
namespace {

// Picks the palette entry with the smallest squared RGB distance. The strict comparison leaves a
// tie with the lower colour number.
int nearest_pc(int r, int g, int b) {
    int best = 0, best_d = INT_MAX;
    for (int i = 0; i < 16; ++i) {
        const uint32_t rgb = pc::kVgaPalette[i];
        int dr = r - int(rgb >> 16), dg = g - int(rgb >> 8 & 0xFF), db = b - int(rgb & 0xFF);
        int d = dr * dr + dg * dg + db * db;
        if (d < best_d) best_d = d, best = i;
    }
    return best;
}

// Entries 0-15 only need the SGR order turned into PC order. The 6x6x6 cube and the grey ramp have
// no PC number, so they go through RGB: 196 becomes 180 in the cube, which splits into levels 5,
// 0, 0 and so into 255, 0, 0.
int from_256(int n) {
    if (n < 8) return pc::sgr_to_pc(n);
    if (n < 16) return 8 + pc::sgr_to_pc(n - 8);
    if (n < 232) {
        static constexpr int kLevel[6] = {0, 95, 135, 175, 215, 255};
        n -= 16;
        return nearest_pc(kLevel[n / 36], kLevel[n / 6 % 6], kLevel[n % 6]);
    }
    // The ramp runs from 8 at entry 232 to 238 at entry 255, in steps of 10.
    int v = 8 + 10 * (n - 232);
    return nearest_pc(v, v, v);
}

struct Pen {
    int fg = kDefault, bg = kDefault;
    bool bold = false, blink = false;
};

// Splits the parameters into numbers first, then applies them from left to right, so later codes
// override earlier ones. "1;31" sets bold and then PC colour 4.
void apply_sgr(Pen& pen, std::string_view params) {
    std::vector<int> p;
    int v = 0;
    bool any = false;
    for (char c : params) {
        if (c >= '0' && c <= '9') v = v * 10 + (c - '0'), any = true;
        else if (c == ';' || c == ':') p.push_back(any ? v : 0), v = 0, any = false;
    }
    // No separator follows the last number. An empty list also gets its single 0 here, which makes
    // a bare ESC[m a full reset.
    p.push_back(any ? v : 0);
    for (size_t i = 0; i < p.size(); ++i) {
        int n = p[i];
        if (n == 0) pen = Pen{};
        else if (n == 1) pen.bold = true;
        else if (n == 22) pen.bold = false;
        else if (n == 5 || n == 6) pen.blink = true;
        else if (n == 25) pen.blink = false;
        else if (n >= 30 && n <= 37) pen.fg = pc::sgr_to_pc(n - 30);
        else if (n >= 90 && n <= 97) pen.fg = 8 + pc::sgr_to_pc(n - 90);
        else if (n >= 40 && n <= 47) pen.bg = pc::sgr_to_pc(n - 40);
        else if (n >= 100 && n <= 107) pen.bg = 8 + pc::sgr_to_pc(n - 100);
        else if (n == 39) pen.fg = kDefault;
        else if (n == 49) pen.bg = kDefault;
        else if (n == 38 || n == 48) {
            int* target = n == 38 ? &pen.fg : &pen.bg;
            if (i + 2 < p.size() && p[i + 1] == 5) {
                *target = from_256(p[i + 2]);
                // Steps over the arguments, or 38;5;1 would go on to switch on blink for the 5 and
                // bold for the 1.
                i += 2;
            } else if (i + 4 < p.size() && p[i + 1] == 2) {
                *target = nearest_pc(p[i + 2], p[i + 3], p[i + 4]);
                i += 4;
            }
        }
    }
}

struct Run {
    // Stays -1 when no child could be started, and is also -1 for a child ended by a signal.
    int status = -1;
    std::string out;
};

// fork/exec without a shell, so no argument is ever reparsed.
Run run(const std::vector<std::string>& argv) {
    Run r;
    int fds[2];
    if (pipe(fds) != 0) return r;
    pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return r;
    }
    if (pid == 0) {
        dup2(fds[1], 1);
        int devnull = open("/dev/null", O_RDWR);
        // Standard error is kept out of the pipe, so the collected text is only what the command
        // prints on standard output.
        if (devnull >= 0) {
            dup2(devnull, 0);
            dup2(devnull, 2);
        }
        close(fds[0]);
        close(fds[1]);
        // An inherited TMUX would tie the command to a session the tests themselves may be running
        // in.
        unsetenv("TMUX");
        unsetenv("COLORTERM");
        setenv("TERM", "xterm-256color", 1);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        // execvp finds the end of the list by this null. The pointers lead into argv, which
        // outlives the call.
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // Reached only if exec failed. _exit skips the exit handlers and stdio buffers copied from
        // the parent, and 127 makes available() false where tmux is missing.
        _exit(127);
    }
    // While the parent holds a write end, the read below would never see end of file.
    close(fds[1]);
    char buf[4096];
    ssize_t n;
    // Drains the pipe before waiting for the child: one that fills the pipe blocks until somebody
    // reads, so waiting first could hang both.
    while ((n = read(fds[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0) r.out.append(buf, size_t(n));
    close(fds[0]);
    int st = 0;
    while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
    }
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

void pause_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

// Bright backgrounds lose their top bit, because bit 7 of the attribute means blink. Foreground 14
// on background 1 without blink gives 0x1E; bold has no part in it.
uint8_t Cell::attr() const {
    int f = fg == kDefault ? 7 : fg;
    int b = bg == kDefault ? 0 : bg;
    return static_cast<uint8_t>((blink ? pc::kBlinkBit : 0) | (b & 7) << 4 | (f & 15));
}

const Cell& Screen::at(int col, int row) const {
    // Static, because the caller gets a reference that must outlive this call.
    static const Cell blank;
    if (col < 1 || col > cols || row < 1 || row > rows) return blank;
    return cells[size_t((row - 1) * cols + (col - 1))];
}

// Glyphs outside ASCII take several bytes, so an offset in the result is not a column number.
std::string Screen::row_text(int row) const {
    std::string s;
    for (int c = 1; c <= cols; ++c) s += at(c, row).ch;
    return s;
}

std::string Screen::text() const {
    std::string s;
    for (int r = 1; r <= rows; ++r) s += row_text(r) + "\n";
    return s;
}

// Rows are searched one by one, so text that wraps onto the next row is not found.
bool Screen::contains(std::string_view s) const {
    for (int r = 1; r <= rows; ++r)
        if (row_text(r).find(s) != std::string::npos) return true;
    return false;
}

Screen parse_capture(std::string_view in, int cols, int rows) {
    Screen s;
    s.cols = cols;
    s.rows = rows;
    // Cells the capture never reaches, such as the rest of a short line, stay default blanks.
    s.cells.assign(size_t(cols * rows), Cell{});
    Pen pen;
    int row = 0, col = 0;
    size_t i = 0;
    while (i < in.size() && row < rows) {
        unsigned char b = static_cast<unsigned char>(in[i]);
        if (b == '\n') {
            // The pen is left alone: colours set on one line hold on the next until a sequence
            // changes them.
            ++row, col = 0, ++i;
            continue;
        }
        if (b == 0x1B) {
            if (i + 1 < in.size() && in[i + 1] == '[') {
                size_t j = i + 2;
                // Passes over parameter and intermediate bytes to the final byte, which names the
                // sequence. Only "m" changes the pen; the others are dropped whole.
                while (j < in.size() && static_cast<unsigned char>(in[j]) >= 0x20 &&
                       static_cast<unsigned char>(in[j]) <= 0x3F)
                    ++j;
                if (j < in.size() && in[j] == 'm') apply_sgr(pen, in.substr(i + 2, j - i - 2));
                // In a sequence cut off by the end of input, j is already the input size, so this
                // ends the outer loop.
                i = j + 1;
            } else {
                i += 2;  // other escapes (charset selection) carry no cell
            }
            continue;
        }
        // The lead byte gives the length of the UTF-8 sequence: 0xE2 starts one of three bytes,
        // which together fill one cell.
        size_t len = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        if (b < 0x20) {  // stray control byte: no cell
            ++i;
            continue;
        }
        // Without this check, a glyph beyond the right edge would land in the first cells of the
        // next row.
        if (col < cols) {
            Cell& c = s.cells[size_t(row * cols + col)];
            c.ch = std::string(in.substr(i, len));
            c.fg = pen.fg, c.bg = pen.bg, c.bold = pen.bold, c.blink = pen.blink;
        }
        ++col;
        i += len;
    }
    return s;
}

// Nothing can be escaped inside single quotes, so each quote closes the string, adds an escaped
// quote and opens it again: it's becomes 'it'\''s'.
std::string shell_quote(std::string_view s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'') q += "'\\''";
        else q += c;
    }
    return q + "'";
}

std::string binary(std::string_view name) {
#ifdef VORN_BINARY_DIR
    return std::string(VORN_BINARY_DIR) + "/" + std::string(name);
#else
    return std::string(name);
#endif
}

bool Tmux::available() { return run({"tmux", "-V"}).status == 0; }

// The server's socket lives in the test's own directory, so no other run can
// meet it and none is left behind in /tmp/tmux-UID.
Tmux::Tmux(int cols, int rows) : socket_(work_.path("tmux.sock")), cols_(cols), rows_(rows) {}

// Members are destroyed after this body, so the socket's directory still exists when the server is
// told to stop.
Tmux::~Tmux() {
    if (started_) run({"tmux", "-S", socket_, "kill-server"});
}

std::string Tmux::tmux_out(std::vector<std::string> args, int* status) {
    // The socket option belongs to tmux itself and has to stand before the subcommand.
    args.insert(args.begin(), {"tmux", "-S", socket_});
    Run r = run(args);
    if (status) *status = r.status;
    return r.out;
}

bool Tmux::start(const std::string& command, const std::string& dir) {
    // Settings before the first session, so the program starts at its size.
    work_.write("tmux.conf",
                "set -g status off\n"
                "set -g default-shell /bin/sh\n"
                "set -g default-terminal xterm-256color\n"
                "set -g history-limit 0\n"
                "set -g exit-empty off\n");
    const std::string exit_file = work_.path("exit");
    // The pane lives on after the command, so its last screen can be read.
    // The command gets a shell of its own, so an "exit" in it ends only that.
    const std::string wrapped = "unset COLORTERM; export TERM=xterm-256color; sh -c " + shell_quote(command) +
                                "; echo EXIT:$? > " + shell_quote(exit_file) + "; exec sleep 100000";
    int st = -1;
    tmux_out({"-f", work_.path("tmux.conf"), "new-session", "-d", "-s", "t", "-x", std::to_string(cols_),
              "-y", std::to_string(rows_), "-c", dir, wrapped},
             &st);
    // Set even when new-session failed, since a server may have come up and, with exit-empty off,
    // would stay without a session.
    started_ = true;
    return st == 0;
}

// With -l tmux looks up no key names, so "Enter" is typed as five letters.
void Tmux::send_text(std::string_view literal) {
    tmux_out({"send-keys", "-t", "t", "-l", std::string(literal)});
}

void Tmux::send_key(std::string_view name) {
    tmux_out({"send-keys", "-t", "t", std::string(name)});
    // A lone Esc is only a key after a quiet time; without it the next key
    // sent would arrive as Alt+key.
    if (name == "Escape") pause_ms(60);
}

void Tmux::resize(int cols, int rows) {
    // capture cuts the pane text to these sizes, so they must follow the window.
    cols_ = cols;
    rows_ = rows;
    tmux_out({"resize-window", "-t", "t", "-x", std::to_string(cols), "-y", std::to_string(rows)});
}

Screen Tmux::capture() {
    // -e keeps the colour sequences and -N the trailing spaces, which may carry a background
    // colour.
    return parse_capture(tmux_out({"capture-pane", "-p", "-e", "-N", "-t", "t"}), cols_, rows_);
}

bool Tmux::wait_for(std::string_view text, int timeout_ms) {
    return wait_for([&](const Screen& s) { return s.contains(text); }, timeout_ms);
}

bool Tmux::wait_for(const std::function<bool(const Screen&)>& pred, int timeout_ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    // The screen is tested before the clock, so even a timeout of 0 gets one look.
    for (;;) {
        if (pred(capture())) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        pause_ms(20);
    }
}

std::optional<int> Tmux::exit_code() const {
    std::string s = work_.read("exit");
    // The shell creates the file before echo fills it. Only the line end shows that the number is
    // complete: "EXIT:3\n" gives 3.
    if (s.rfind("EXIT:", 0) != 0 || s.find('\n') == std::string::npos) return std::nullopt;
    return std::atoi(s.c_str() + 5);
}

std::optional<int> Tmux::wait_exit(int timeout_ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        if (auto c = exit_code()) return c;
        if (std::chrono::steady_clock::now() >= end) return std::nullopt;
        pause_ms(20);
    }
}

std::string Tmux::display(std::string_view format) {
    std::string out = tmux_out({"display", "-p", "-t", "t", std::string(format)});
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

int Tmux::pane_pid() { return std::atoi(display("#{pane_pid}").c_str()); }

// Returns 0 when the pane shell has no child, which is also the case once the command has ended
// and the shell has become sleep.
int Tmux::program_pid() {
    // pane shell -> "sh -c" (which usually execs the program) -> ...: the
    // program is at the end of the chain of first children.
    int pid = pane_pid(), leaf = 0;
    for (int depth = 0; pid > 0 && depth < 8; ++depth) {
        std::ifstream f("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
        int child = 0;
        // An empty or missing list ends the walk, leaving the last child found: 100 -> 101 -> 102
        // gives 102.
        if (!(f >> child)) break;
        leaf = pid = child;
    }
    return leaf;
}

}  // namespace e2e
