// Each host's key-test gate against the plainest telling of it: the gate held
// open, so that every key test asks the host. A drawing (the renderer, whose
// runs read the gate) and a program's key loop must leave the same screen,
// make the same key tests and reach the same virtual time either way.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "artshow/ansi_renderer.h"
#include "host/headless_host.h"
#include "host/pacing.h"
#include "host/terminal/terminal_host.h"

#include <vterm.h>

namespace {

using namespace artshow;

struct Outcome {
    std::array<uint8_t, pc::Machine::kVideoBytes> video{};
    uint64_t polls = 0, clock_us = 0;
    std::vector<uint16_t> keys_read;
    bool ended = false;  // the script ran out while the program still waited
};

struct Case {
    std::string bytes;
    uint8_t mode = 0, speed = 0;
    uint64_t poll_cost_us = 10;
    std::vector<std::pair<uint32_t, uint16_t>> keys;  // after that many key tests, this key word
    uint32_t pause_ms = 1;                            // before the prompt's key
};

struct Program {
    pc::Machine m;
    host::HeadlessHost host{m};
    runtime::TextConsole con;
    video::Video v;
    Program(const Case& c, bool held_open) {
        m.key_gate.held_open = held_open;
        host.poll_cost_us = c.poll_cost_us;
        for (auto [polls, key] : c.keys) {
            host.after_polls(polls);
            host.key(uint8_t(key & 0xFF), uint8_t(key >> 8));
        }
        host.pause_ms(c.pause_ms);
        host.key(' ');
        runtime::init(con, m);
        con.attr = 0;
        video::init(v, m, con);
    }
    Outcome outcome(bool ended) {
        Outcome o;
        o.video = m.video;
        o.polls = host.polls;
        o.clock_us = host.clock_us;
        o.ended = ended;
        return o;
    }
};

int memfd_of(const std::string& bytes) {
    const int fd = memfd_create("art", MFD_CLOEXEC);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) return -1;
    ::lseek(fd, 0, SEEK_SET);
    return fd;
}

Outcome drawing(const Case& c, bool held_open) {
    Program p(c, held_open);
    const int fd = memfd_of(c.bytes);
    EXPECT_GE(fd, 0);
    bool ended = false;
    try {
        ansi::render_fd(p.v, fd, c.mode, c.speed);
    } catch (const pc::InputEnded&) {
        ended = true;
    }
    ::close(fd);
    return p.outcome(ended);
}

// A program that busy-waits for keys while it animates a cell and reads the
// clock now and then, as the viewer's key loops do.
Outcome key_loop(const Case& c, bool held_open) {
    Program p(c, held_open);
    Outcome o;
    bool ended = false;
    try {
        for (uint32_t n = 0; n < c.keys.size() + 1; ++n) {
            uint32_t spins = 0;
            while (!pc::key_waiting(p.m)) {
                pc::put_cell(p.m, 1, 1, uint8_t('0' + spins % 10), 0x07);
                if (++spins % 97 == 0) pc::now_us(p.m);
            }
            o.keys_read.push_back(pc::read_key(p.m));
        }
    } catch (const pc::InputEnded&) {
        ended = true;
    }
    Outcome r = p.outcome(ended);
    r.keys_read = o.keys_read;
    return r;
}

void expect_same(const Outcome& got, const Outcome& want, const std::string& what) {
    size_t first = 0;
    while (first < want.video.size() && want.video[first] == got.video[first]) ++first;
    EXPECT_EQ(first, want.video.size()) << what << ": video memory differs first at byte " << first;
    EXPECT_EQ(got.polls, want.polls) << what << ": key tests";
    EXPECT_EQ(got.clock_us, want.clock_us) << what << ": virtual time";
    EXPECT_EQ(got.keys_read, want.keys_read) << what;
    EXPECT_EQ(got.ended, want.ended) << what;
}

std::string random_art(std::mt19937& rnd, size_t len) {
    auto pick = [&](uint32_t n) { return uint32_t(rnd() % n); };
    static constexpr std::string_view kFinals = "ABCDHfJjKmsu";
    std::string s;
    while (s.size() < len) {
        switch (pick(8)) {
        case 0: s += "\r\n"; break;
        case 1:
        case 2:
            s += "\x1b[" + std::to_string(pick(50)) + ";" + std::to_string(pick(50));
            s += kFinals[pick(kFinals.size())];
            break;
        default:
            for (uint32_t n = 1 + pick(200); n > 0; --n) s += char(0x20 + pick(224));
        }
    }
    return s;
}

constexpr std::array<uint16_t, 5> kKeys = {'P', 27, 0x5000, 'x', 'p'};

TEST(KeyGateReference, HeadlessDrawingsAndKeyLoops) {
    std::mt19937 rnd(20270103);
    auto pick = [&](uint32_t n) { return uint32_t(rnd() % n); };
    for (int round = 0; round < 120; ++round) {
        Case c;
        c.bytes = random_art(rnd, round % 20 == 0 ? 150'000 : pick(6000));
        c.mode = uint8_t(pick(7));
        c.speed = pick(4) == 0 ? uint8_t(1 + pick(3)) : 0;
        c.poll_cost_us = std::array<uint64_t, 3>{0, 3, 10}[pick(3)];
        for (uint32_t n = pick(3); n > 0; --n) c.keys.push_back({pick(5000), kKeys[pick(kKeys.size())]});
        c.pause_ms = 1 + pick(40);
        const std::string what = "round " + std::to_string(round);
        expect_same(drawing(c, false), drawing(c, true), what + " drawing");
        c.poll_cost_us = std::max<uint64_t>(c.poll_cost_us, 1);  // its only way through a pause
        expect_same(key_loop(c, false), key_loop(c, true), what + " key loop");
        if (testing::Test::HasFailure()) return;
    }
}

// --- the terminal host on a pseudo-terminal ---------------------------------

struct Pty {
    int master = -1, slave = -1;
    Pty() {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
        slave = ::open(ptsname(master), O_RDWR | O_NOCTTY);
        winsize ws{};
        ws.ws_col = 80;
        ws.ws_row = 25;
        ioctl(master, TIOCSWINSZ, &ws);
    }
    ~Pty() {
        if (slave >= 0) ::close(slave);
        if (master >= 0) ::close(master);
    }
};

// What a terminal shows after the bytes, one line of text per row. Blanks at
// a row's end are left out: the frames may write them or erase them, as the
// shorter way differs with what the terminal showed before.
std::string shown_text(const std::string& bytes) {
    VTerm* vt = vterm_new(25, 80);
    vterm_set_utf8(vt, 1);
    VTermScreen* screen = vterm_obtain_screen(vt);
    vterm_screen_reset(screen, 1);
    vterm_input_write(vt, bytes.data(), bytes.size());
    std::string text;
    char row[400];
    for (int r = 0; r < 25; ++r) {
        size_t n = vterm_screen_get_text(screen, row, sizeof row, VTermRect{r, r + 1, 0, 80});
        while (n > 0 && row[n - 1] == ' ') --n;
        text.append(row, n).push_back('\n');
    }
    vterm_free(vt);
    return text;
}

// A drawing on the terminal host with a user at the other end of the pty, who
// presses Esc once `esc_after` bytes have shown (0: never) and a key at the prompt.
struct TerminalRun {
    Pty pty;
    pc::Machine m;
    std::unique_ptr<host::TerminalHost> h;
    runtime::TextConsole con;
    video::Video v;
    std::string out;
    std::atomic<bool> done{false};
    std::thread user;

    TerminalRun(bool held_open, size_t esc_after) {
        m.key_gate.held_open = held_open;
        std::string error;
        h = host::TerminalHost::open_on(m, pty.slave, pty.slave, nullptr, error);
        EXPECT_TRUE(h) << error;
        runtime::init(con, m);
        con.attr = 0;
        video::init(v, m, con);
        user = std::thread([this, esc_after] {
            bool esc = esc_after == 0, space = false;
            char buf[8192];
            while (!done.load()) {
                pollfd pfd{pty.master, POLLIN, 0};
                if (::poll(&pfd, 1, 20) <= 0) continue;
                const ssize_t n = ::read(pty.master, buf, sizeof buf);
                if (n <= 0) break;
                out.append(buf, size_t(n));
                if (!esc && out.size() > esc_after) esc = ::write(pty.master, "\x1b", 1) == 1;
                if (esc && !space && out.find("Press Any Key To Continue") != std::string::npos)
                    space = ::write(pty.master, " ", 1) == 1;
            }
        });
    }
    // Draws from fd to the prompt's key; false when input ended first.
    bool draw(int fd, uint8_t speed) {
        if (!h) return false;
        try {
            ansi::render_fd(v, fd, 0, speed);
        } catch (const pc::InputEnded&) {
            return false;
        }
        return true;
    }
    ~TerminalRun() { finish(); }
    void finish() {
        if (h) h->close();
        usleep(100'000);  // the last frame reaches the reader
        done.store(true);
        if (user.joinable()) user.join();
    }
};

TEST(KeyGateReference, TerminalHostOnAPty) {
    std::mt19937 rnd(7);
    for (const uint8_t speed : {0, 1}) {
        const std::string art = random_art(rnd, speed == 0 ? 200'000 : 400);
        std::array<uint8_t, pc::Machine::kVideoBytes> video[2];
        std::string shown[2];
        for (const bool held_open : {false, true}) {
            TerminalRun r(held_open, 0);  // one at a time: a process takes its terminal once
            const int fd = memfd_of(art);
            EXPECT_TRUE(r.draw(fd, speed));
            ::close(fd);
            r.finish();
            video[held_open] = r.m.video;
            shown[held_open] = shown_text(r.out);
        }
        EXPECT_TRUE(video[0] == video[1]) << "speed " << int(speed);
        EXPECT_EQ(shown[0], shown[1]) << "speed " << int(speed);
    }
}

// A stream too long to draw to its end, at full speed: the user presses Esc
// once frames show, and the drawing stops there (then a key at the prompt).
// True when it stopped before the stream ran out.
bool stopped_by_esc(bool held_open) {
    TerminalRun run(held_open, 4000);
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return false;
    constexpr size_t kStream = size_t{512} << 20;
    std::atomic<bool> done{false};
    std::atomic<size_t> sent{0};
    std::thread feeder([&] {
        std::mt19937 rnd(3);
        const std::string chunk = random_art(rnd, 1 << 16);
        while (!done.load() && sent.load() < kStream) {
            const ssize_t n = ::send(sv[1], chunk.data(), chunk.size(), MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += size_t(n);
        }
        ::shutdown(sv[1], SHUT_WR);
    });
    run.draw(sv[0], 0);
    const bool stopped = sent.load() < kStream;
    done.store(true);
    ::close(sv[0]);
    feeder.join();
    ::close(sv[1]);
    return stopped;
}

TEST(KeyGateReference, TerminalHostSeesAKeyMidDrawing) {
    EXPECT_TRUE(stopped_by_esc(true));
    EXPECT_TRUE(stopped_by_esc(false));
}

// --- the window host's gate ---------------------------------------------------
// The window answers a key test from its clock: it has work only from a moment
// on (events due, a frame due). A program making key tests at a steady pace,
// on a virtual clock, against the window's grants (pacing::waivable_tests) and
// against a host asked at every test: the host does its work at the same tests.

struct Work {
    std::vector<uint64_t> at_test;  // the tests at which the host did its work
    uint64_t asked = 0;
};

Work window_core(uint64_t ns_per_test, uint64_t tests, bool held_open) {
    Work w;
    uint64_t due = 1'000'000, granted = 0, gated_at = 0, gate = 0, answer_left = 0;
    for (uint64_t i = 0; i < tests; ++i) {
        const uint64_t now = (i + 1) * ns_per_test;  // the window opened a test's time before
        if (gate != 0) {
            --gate;
            continue;
        }
        ++w.asked;
        if (now >= due) {
            w.at_test.push_back(i);
            // The next look a millisecond or so on; now and then a key came,
            // and its answer is looked for at every test for a while.
            if (answer_left > 0) {
                --answer_left;
                due = answer_left > 0 ? 0 : now + 1'000'000;
            } else if (i % 5 == 0) {
                answer_left = 40;
                due = 0;
            } else {
                due = now + 1'000'000 + (i % 7) * 100'000;
            }
        }
        const uint64_t per_test = (now - gated_at) / (granted + 1);
        granted = held_open ? 0 : host::pacing::waivable_tests(now, due, per_test, uint32_t(granted));
        gate = granted;
        gated_at = now;
    }
    return w;
}

TEST(KeyGateReference, WindowHostCore) {
    for (const uint64_t ns : {1, 7, 40, 333, 5'000, 250'000, 2'000'000}) {
        const Work got = window_core(ns, 200'000, false), want = window_core(ns, 200'000, true);
        EXPECT_EQ(got.at_test, want.at_test) << ns << " ns a test";
        if (ns <= 333) {
            EXPECT_LT(got.asked * 10, want.asked) << ns << " ns a test: the gate waives most";
        }
    }
}

}  // namespace
