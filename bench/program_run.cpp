/*
 * Runs a program in a pseudo-terminal and measures how long a drawing takes and how many bytes it
 * writes. Whatever the program writes goes through feed(), which counts it and passes it to a
 * 25x80 libvterm screen; the other steps judge progress by that count or by the text on that
 * screen. The order is start(), set_speed(), then any number of views, as each view presses Enter
 * and must end back on the main screen.
 */
#include "bench/program_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "bench/pty_spawn.h"

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

}  // namespace

ScratchArt::ScratchArt(const std::string& bytes) {
    char tmpl[] = "/tmp/artshow_run.XXXXXX";
    if (mkdtemp(tmpl)) path_ = tmpl;
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // program opens it.
    if (!path_.empty()) std::ofstream(path_ + "/ART.VOR", std::ios::binary) << bytes;
}

ScratchArt::~ScratchArt() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

Viewing view_file(const std::string& program, const std::string& bytes, const std::string& label, int runs) {
    ScratchArt art(bytes);
    ArtshowRun run;
    Viewing best;
    if (!run.start(program, art.dir()) || !run.set_speed(label)) {
        std::fprintf(stderr, "%s did not come up\n", program.c_str());
        return best;
    }
    for (int i = 0; i < runs; ++i) {
        Viewing v = run.view();
        if (!v.ok) return v;
        // The fastest run wins, and its byte count comes with it; a single failed run fails the
        // whole viewing.
        if (!best.ok || v.seconds < best.seconds) best = v;
    }
    return best;
}

bool ArtshowRun::start(const std::string& program, const std::string& dir) {
    if (!spawn_in_pty(program, dir, master_, pid_)) return false;
    vt_ = vterm_new(25, 80);
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_reset(screen_, 1);
    return settle(0.3, 10) && screen_has("1.10");
}

ArtshowRun::~ArtshowRun() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status;
        // Keeps reading while it waits, since a program blocked on a full terminal buffer could
        // not get to its exit.
        for (int i = 0; i < 100 && waitpid(pid_, &status, WNOHANG) == 0; ++i) feed(0.01);
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
    }
    if (vt_) vterm_free(vt_);
    if (master_ >= 0) ::close(master_);
}

void ArtshowRun::feed(double wait_s) {
    pollfd pfd{master_, POLLIN, 0};
    if (::poll(&pfd, 1, int(wait_s * 1000)) <= 0) return;
    char buf[65536];
    ssize_t n = ::read(master_, buf, sizeof buf);
    if (n <= 0) return;
    // A running total that is never reset: callers compare or subtract two readings.
    bytes_ += size_t(n);
    vterm_input_write(vt_, buf, size_t(n));
}

bool ArtshowRun::settle(double quiet_s, double timeout_s) {
    const auto t0 = Clock::now();
    auto last = Clock::now();
    size_t seen = bytes_;
    while (since(t0) < timeout_s) {
        feed(0.01);
        if (bytes_ != seen) {
            seen = bytes_;
            // New output restarts the quiet time, so only an unbroken pause of quiet_s counts as
            // settled.
            last = Clock::now();
        } else if (since(last) >= quiet_s) {
            return true;
        }
    }
    return false;
}

bool ArtshowRun::screen_has(const std::string& text, int row) const {
    // Rows count from 1 and 0 searches them all: row 17 looks at index 16 only.
    for (int r = row ? row - 1 : 0; r < (row ? row : 25); ++r) {
        std::string line;
        for (int c = 0; c < 80; ++c) {
            VTermScreenCell cell{};
            vterm_screen_get_cell(screen_, VTermPos{r, c}, &cell);
            const uint32_t ch = cell.chars[0];
            line += ch >= 0x20 && ch < 0x7F ? char(ch) : ' ';
        }
        if (line.find(text) != std::string::npos) return true;
    }
    return false;
}

void ArtshowRun::type(const std::string& keys) {
    if (::write(master_, keys.data(), keys.size()) != ssize_t(keys.size())) {
    }
}

bool ArtshowRun::set_speed(const std::string& label) {
    for (int i = 0; i < 5; ++i) {
        if (screen_has(label, 17)) return true;
        type(label == "No DeLaY" ? "\x1b[C" : "\x1b[D");
        settle(0.1, 2);
    }
    return screen_has(label, 17);
}

Viewing ArtshowRun::view(double timeout_s) { return view_interrupted("", 0, timeout_s); }

Viewing ArtshowRun::view_interrupted(const std::string& key, double after_s, double timeout_s) {
    Viewing v;
    const size_t before = bytes_;
    type("\r");
    auto t0 = Clock::now();
    if (!key.empty()) {
        while (since(t0) < after_s) feed(0.001);
        type(key);
        // With a key, both the time reported and the timeout run from the key, not from Enter.
        t0 = Clock::now();
    }
    while (since(t0) < timeout_s) {
        feed(0.1);
        if (screen_has("Press Any Key To Continue")) {
            v.seconds = since(t0);
            v.bytes_out = bytes_ - before;
            v.ok = true;
            break;
        }
    }
    type(" ");
    // settle() comes first so that it runs even after a timeout.
    v.ok = settle(0.2, 10) && v.ok && screen_has("1.10");
    return v;
}

}  // namespace bench
