#include "host/terminal/terminal_mode.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "cli/run_end.h"
#include "host/terminal/frame_renderer.h"
#include "pc/colour.h"

namespace host::terminal_mode {
namespace {

// What the signal handlers need, kept where they can reach it without locks.
struct SignalState {
    int in_fd = -1, out_fd = -1;
    termios saved{}, raw{};
    volatile sig_atomic_t have_termios = 0;
    volatile sig_atomic_t taken = 0;    // the terminal is in our mode
    volatile sig_atomic_t repaint = 0;  // set on SIGCONT: its content is unknown
    volatile sig_atomic_t resized = 0;
    char restore[96]{};
    volatile sig_atomic_t restore_len = 0;
    pc::KeyGate* gate = nullptr;       // the machine's: a signal needs its key test
    volatile sig_atomic_t active = 0;  // between take() and give_back()
};
SignalState g;

// The signals that stop and resume a job, or resize its terminal: an end of
// the run is cli/run_end's.
constexpr std::array<int, 3> kJobSignals = {SIGTSTP, SIGCONT, SIGWINCH};
struct sigaction g_old_job[kJobSignals.size()];
int g_cleanup = -1;  // the terminal given back, registered with run_end

}  // namespace

// Async-signal-safe: write(2) and poll(2) only.
void write_all(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w > 0) {
            p += w;
            n -= size_t(w);
        } else if (w < 0 && errno == EINTR) {
            continue;
        } else if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd pfd{fd, POLLOUT, 0};
            ::poll(&pfd, 1, 100);
        } else {
            return;  // the terminal is gone; nothing more to show
        }
    }
}

namespace {

void give_back_now() {
    if (!g.taken) return;
    g.taken = 0;
    write_all(g.out_fd, g.restore, size_t(g.restore_len));
    if (g.have_termios) tcsetattr(g.in_fd, TCSANOW, &g.saved);
}

void take_again() {
    if (g.have_termios) tcsetattr(g.in_fd, TCSANOW, &g.raw);
    static const char kMode[] = "\x1b[?7l";
    write_all(g.out_fd, kMode, sizeof kMode - 1);
    g.taken = 1;
    g.repaint = 1;
}

void give_back_at_end(void*) { give_back_now(); }

void open_gate() {
    if (g.gate) pc::open_key_gate(*g.gate);
}

void on_job_signal(int sig) {
    int saved_errno = errno;
    if (sig == SIGWINCH) {
        g.resized = 1;
        open_gate();
    } else if (sig == SIGCONT) {
        if (g.active && !g.taken) take_again();
        // A terminal resized while the program was stopped sent its SIGWINCH
        // to nobody: its size is taken again.
        g.resized = 1;
        g.repaint = 1;
        open_gate();
    } else if (sig == SIGTSTP) {
        give_back_now();
        struct sigaction dfl {
        }, mine{};
        dfl.sa_handler = SIG_DFL;
        sigemptyset(&dfl.sa_mask);
        sigaction(SIGTSTP, &dfl, &mine);
        raise(SIGTSTP);
        sigset_t s, old;
        sigemptyset(&s);
        sigaddset(&s, SIGTSTP);
        sigprocmask(SIG_UNBLOCK, &s, &old);  // stops here until SIGCONT
        sigprocmask(SIG_SETMASK, &old, nullptr);
        sigaction(SIGTSTP, &mine, nullptr);
        if (!g.taken) take_again();
    }
    errno = saved_errno;
}

void install_handlers() {
    g_cleanup = cli::run_end::add(give_back_at_end, nullptr);
    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = on_job_signal;
    sa.sa_flags = SA_RESTART;
    // A signal the caller ignores stays ignored.
    for (size_t i = 0; i < kJobSignals.size(); ++i) {
        sigaction(kJobSignals[i], nullptr, &g_old_job[i]);
        if (g_old_job[i].sa_handler != SIG_IGN) sigaction(kJobSignals[i], &sa, nullptr);
    }
}

void remove_handlers() {
    cli::run_end::remove(g_cleanup);
    g_cleanup = -1;
    for (size_t i = 0; i < kJobSignals.size(); ++i) sigaction(kJobSignals[i], &g_old_job[i], nullptr);
}

// 1-based row of the last row holding anything but black blanks.
int last_used_row(const pc::Machine& m) {
    for (int row = visible_rows(m); row >= 1; --row)
        for (int col = 1; col <= m.columns; ++col) {
            uint8_t ch = pc::cell_char(m, col, row), a = pc::cell_attr(m, col, row);
            if ((ch != ' ' && ch != 0 && ch != 0xFF) || (a & pc::kBackgroundBits) != 0) return row;
        }
    return 0;
}

}  // namespace

bool take(int in_fd, int out_fd, pc::KeyGate* gate, std::string& error) {
    // An end signal waits until the terminal is ours and its way back registered.
    cli::run_end::Hold hold;
    if (isatty(in_fd) == 1) {
        termios saved{};
        if (tcgetattr(in_fd, &saved) != 0) {
            error = std::string("cannot read the terminal settings: ") + std::strerror(errno);
            return false;
        }
        termios raw = saved;
        raw.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
        raw.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
        raw.c_oflag &= ~tcflag_t(OPOST);  // frames say CR LF themselves; no byte added
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        if (tcsetattr(in_fd, TCSANOW, &raw) != 0) {
            error = std::string("cannot put the terminal in raw mode: ") + std::strerror(errno);
            return false;
        }
        g.saved = saved;
        g.raw = raw;
        g.have_termios = 1;
    } else {
        g.have_termios = 0;
    }
    g.in_fd = in_fd;
    g.out_fd = out_fd;
    g.repaint = 0;
    g.resized = 0;
    g.gate = gate;
    g.active = 1;
    g.taken = 1;
    install_handlers();
    static const char kMode[] = "\x1b[?7l\x1b[0m\x1b[H\x1b[2J";
    write_all(out_fd, kMode, sizeof kMode - 1);
    return true;
}

void give_back(std::string_view restore) {
    if (!g.active) return;
    // An end signal waits until the terminal is back.
    cli::run_end::Hold hold;
    remove_handlers();
    write_all(g.out_fd, restore.data(), restore.size());
    if (g.have_termios) tcsetattr(g.in_fd, TCSANOW, &g.saved);
    g.taken = 0;
    g.have_termios = 0;
    g.restore_len = 0;
    g.gate = nullptr;
    g.active = 0;
}

bool active() { return g.active != 0; }

bool take_resized() {
    if (!g.resized) return false;
    g.resized = 0;
    return true;
}

bool take_repaint() {
    if (!g.repaint) return false;
    g.repaint = 0;
    return true;
}

bool signalled() { return g.resized || g.repaint; }

void publish_restore(std::string_view r) {
    if (r.size() >= sizeof g.restore) return;
    if (size_t(g.restore_len) == r.size() && std::memcmp(g.restore, r.data(), r.size()) == 0) return;
    g.restore_len = 0;  // a signal meanwhile writes nothing rather than half
    std::memcpy(g.restore, r.data(), r.size());
    g.restore_len = sig_atomic_t(r.size());
}

std::string restore_sequence(const pc::Machine& m, int notice_lines, int term_rows, int top) {
    // The cursor goes where the shell's prompt will not cover what the program
    // left: after the last used row, or to the program's cursor if lower.
    int target;
    if (notice_lines > 0) {
        target = notice_lines + 1;
    } else {
        target = last_used_row(m) + 1;
        if (m.cursor_row + 1 > target && m.cursor_row < visible_rows(m)) target = m.cursor_row + 1;
        target = std::max(1, target - top);
    }
    std::string s = "\x1b[0m\x1b[?25h\x1b[?7h";
    char buf[32];
    if (term_rows > 0 && target > term_rows) {
        std::snprintf(buf, sizeof buf, "\x1b[%d;1H\r\n", term_rows);
    } else {
        std::snprintf(buf, sizeof buf, "\x1b[%d;1H", target);
    }
    return s + buf;
}

}  // namespace host::terminal_mode
