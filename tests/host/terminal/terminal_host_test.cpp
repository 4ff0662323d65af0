#include "host/terminal/terminal_host.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <set>
#include <string>

#include "cli/output_file.h"
#include "cli/run_end.h"
#include "pc/bios_video.h"
#include "tests/support/support.h"

namespace {

// A pseudo-terminal: the host gets the slave side, the test plays the user on
// the master side.
struct Pty {
    int master = -1, slave = -1;
    Pty(int cols = 80, int rows = 25) {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
        slave = ::open(ptsname(master), O_RDWR | O_NOCTTY);
        resize(cols, rows);
    }
    ~Pty() {
        if (slave >= 0) ::close(slave);
        if (master >= 0) ::close(master);
    }
    void resize(int cols, int rows) {
        winsize ws{};
        ws.ws_col = static_cast<unsigned short>(cols);
        ws.ws_row = static_cast<unsigned short>(rows);
        ioctl(master, TIOCSWINSZ, &ws);
    }
    void type(const std::string& s) { ASSERT_EQ(::write(master, s.data(), s.size()), ssize_t(s.size())); }
    std::string drain() {  // everything the host has written so far
        std::string out;
        char buf[4096];
        pollfd pfd{master, POLLIN, 0};
        while (::poll(&pfd, 1, 50) > 0) {
            ssize_t n = ::read(master, buf, sizeof buf);
            if (n <= 0) break;
            out.append(buf, size_t(n));
        }
        return out;
    }
};

// Polls as a program's key loop would, until n keys are there or time runs out.
void poll_for_keys(pc::Machine& m, size_t n) {
    for (int i = 0; i < 10'000 && m.keys.size() < n; ++i) {
        m.host->poll();
        usleep(100);
    }
}

std::unique_ptr<host::TerminalHost> open_host(const Pty& pty, pc::Machine& m) {
    std::string error;
    auto host = host::TerminalHost::open_on(m, pty.slave, pty.slave, nullptr, error);
    EXPECT_TRUE(host) << error;
    return host;
}

// A host on a pseudo-terminal of 80x25, for the tests that need no more.
class OnPty : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_GE(pty.slave, 0);
        host = open_host(pty, m);
        ASSERT_TRUE(host);
    }
    Pty pty;
    pc::Machine m;
    std::unique_ptr<host::TerminalHost> host;
};

TEST(TerminalHost, TakesRawModeAndGivesTheTerminalBackAsFound) {
    Pty pty;
    ASSERT_GE(pty.slave, 0);
    termios before{};
    tcgetattr(pty.slave, &before);
    pc::Machine m;
    auto host = open_host(pty, m);
    ASSERT_TRUE(host);
    EXPECT_FALSE(host->redirected());
    EXPECT_EQ(m.host, host.get());

    termios raw{};
    tcgetattr(pty.slave, &raw);
    EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u) << "Ctrl-C must be a key, not a signal";
    EXPECT_EQ(raw.c_iflag & (IXON | ICRNL), 0u);
    EXPECT_EQ(pty.drain().rfind("\x1b[?7l", 0), 0u) << "auto-wrap off first";

    std::string second_error;
    pc::Machine other;
    EXPECT_FALSE(host::TerminalHost::open_on(other, pty.slave, pty.slave, nullptr, second_error));
    EXPECT_FALSE(second_error.empty());

    pc::bios::set_mode(m, 0x03);
    for (int col = 1; col <= 5; ++col) m.video[2 * (2 * 80 + col - 1)] = 'x';  // row 3
    m.cursor_row = 0;
    host->close();
    host->close();  // idempotent
    std::string out = pty.drain();
    EXPECT_NE(out.find("xxxxx"), std::string::npos) << "the last frame is shown before giving back";
    EXPECT_NE(out.find("\x1b[?7h"), std::string::npos);
    EXPECT_NE(out.find("\x1b[?25h"), std::string::npos);
    EXPECT_NE(out.find("\x1b[4;1H"), std::string::npos) << "prompt goes below the last used row";

    termios after{};
    tcgetattr(pty.slave, &after);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
}

TEST_F(OnPty, KeysArriveDecodedAndALoneEscAfterItsQuietTime) {
    pty.type("\x1b[Ax\x03\r");
    poll_for_keys(m, 4);
    EXPECT_EQ(std::vector<uint16_t>(m.keys.begin(), m.keys.end()),
              (std::vector<uint16_t>{0x4800, 0x2D78, 0x2E03, 0x1C0D}));
    m.keys.clear();

    pty.type("\x1b");
    const uint64_t typed = host->now_us();
    EXPECT_EQ(pc::read_key(m), 0x011B);
    EXPECT_GE(host->now_us() - typed, host::kEscQuietUs) << "Esc decided before its quiet time";
    host->close();
}

TEST_F(OnPty, SleepsToItsDeadlineAndShowsTheFrameBeforeALongOne) {
    pc::bios::set_mode(m, 0x03);
    pty.drain();

    m.video[0] = 'Q';
    const uint64_t deadline = host->now_us() + 40'000;
    pc::sleep_until_us(m, deadline);
    EXPECT_GE(host->now_us(), deadline);
    EXPECT_NE(pty.drain().find('Q'), std::string::npos) << "drawn before a long sleep, not after";

    const pc::LocalTime t = pc::local_time(m);
    EXPECT_GE(t.year, 2020);
    EXPECT_LT(t.hundredths, 100);
    host->close();
}

// Keys typed under the notice never act, not even once the screen is back.
// The size is taken again on a resize, and on the return from a stop, since
// a stopped program does not hear of a resize.
TEST(TerminalHost, TooSmallTerminalShowsANoticeUntilItGrowsAndDropsKeysMeanwhile) {
    for (int sig : {SIGWINCH, SIGCONT}) {
        SCOPED_TRACE(sig);
        Pty pty(70, 20);
        ASSERT_GE(pty.slave, 0);
        pc::Machine m;
        auto host = open_host(pty, m);
        ASSERT_TRUE(host);
        pc::bios::set_mode(m, 0x03);
        m.video[0] = 'Q';
        host->present();
        std::string out = pty.drain();
        EXPECT_NE(out.find("Terminal too small: 80x23 needed, have 70x20."), std::string::npos) << out;
        EXPECT_NE(out.find("Ctrl-C to quit"), std::string::npos) << out;
        EXPECT_EQ(out.find('Q'), std::string::npos);
        pty.type("\r\x1b[B\r");
        for (const uint64_t until = host->now_us() + 100'000; host->now_us() < until;) m.host->poll();
        EXPECT_TRUE(m.keys.empty()) << "a key acted unseen";

        pty.resize(80, 24);  // a row short: the screen, through a viewport
        raise(sig);
        host->present();
        EXPECT_NE(pty.drain().find('Q'), std::string::npos) << "the machine is shown again";
        EXPECT_TRUE(m.keys.empty());
        pty.type("x");
        poll_for_keys(m, 1);
        EXPECT_EQ(std::vector<uint16_t>(m.keys.begin(), m.keys.end()), std::vector<uint16_t>{0x2D78});

        pty.resize(80, 22);
        raise(sig);
        host->present();
        out = pty.drain();
        EXPECT_NE(out.find("Terminal too small: 80x23 needed, have 80x22."), std::string::npos) << out;
        host->close();
    }
}

// Ways a run ends at once with the terminal given back: Ctrl-C under the
// notice ends it as SIGINT would, with 130 (whatever SIGINT's disposition:
// here it is ignored); a signal from outside (a SIGSEGV too, which is no
// fault of ours to pass over) ends it of that signal, also while an output
// file is being written, which goes.
TEST(TerminalHost, EndsAtOnceWithTheTerminalGivenBack) {
    struct Case {
        const char* what;
        int cols, rows;     // the terminal's size
        int sent;           // the signal sent; 0: Ctrl-C is typed
        bool writing;       // a named temporary file is being written meanwhile
        int status;         // the exit code, or 128 + the signal it dies of
        bool full = false;  // keys the program never reads fill its buffer before the notice
    };
    const Case cases[] = {
        {"Ctrl-C under the notice", 40, 10, 0, false, 130},
        {"Ctrl-C under the notice behind a full key buffer", 40, 10, 0, false, 130, true},
        {"a sent SIGSEGV", 80, 25, SIGSEGV, false, 128 + SIGSEGV},
        {"SIGTERM while an output file is written", 80, 25, SIGTERM, true, 128 + SIGTERM},
        {"SIGQUIT while an output file is written", 80, 25, SIGQUIT, true, 128 + SIGQUIT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::TempDir dir;
        Pty pty(c.cols, c.rows);
        ASSERT_GE(pty.slave, 0);
        termios before{};
        tcgetattr(pty.slave, &before);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            std::signal(SIGINT, SIG_IGN);
            pc::Machine m;
            if (c.full) pty.resize(80, 25);
            auto host = open_host(pty, m);
            pc::bios::set_mode(m, 0x03);
            host->present();
            if (c.full) {
                pty.type(std::string(100, 'x'));
                poll_for_keys(m, 100);
                pty.resize(c.cols, c.rows);
                raise(SIGWINCH);
                host->present();
            }
            cli::output_file::use_named_temp_files(true);
            cli::output_file::File out;
            if (c.writing && !cli::output_file::open(out, dir.path("out.png").string()).empty()) ::_exit(2);
            if (c.sent == 0) pty.type("\x03");
            else ::kill(::getpid(), c.sent);
            try {
                // A program that does not read its keys yet still sleeps (a drawing's pace).
                for (int i = 0; i < 10'000; ++i, usleep(100)) {
                    if (c.full) pc::sleep_ms(m, 1);
                    pc::key_waiting(m);
                }
            } catch (const pc::InputEnded&) {
                ::_exit(cli::run_end::stopped());
            }
            ::_exit(0);  // lived on
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), c.status);
        termios after{};
        tcgetattr(pty.slave, &after);
        EXPECT_EQ(after.c_lflag, before.c_lflag) << "raw mode left behind";
        EXPECT_NE(pty.drain().find("\x1b[?7h"), std::string::npos) << "auto-wrap left off";
        EXPECT_EQ(test_support::entries(dir.path()), std::set<std::string>{});
    }
}

TEST(TerminalHost, RedirectedRunsOnPipesAndEndsClearlyWhenInputRunsOut) {
    int in[2], out[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(out), 0);
    ASSERT_EQ(::write(in[1], "ab", 2), 2);
    ::close(in[1]);
    pc::Machine m;
    std::string error;
    auto host = host::TerminalHost::open_on(m, in[0], out[1], nullptr, error);
    ASSERT_TRUE(host) << error;
    EXPECT_TRUE(host->redirected());
    EXPECT_EQ(pc::read_key(m), 0x1E61);
    EXPECT_EQ(pc::read_key(m), 0x3062);
    // No key can come any more: an end, not a hang (main says why).
    EXPECT_THROW(pc::read_key(m), pc::InputEnded);
    host->close();
    ::close(in[0]);
    ::close(out[0]);
    ::close(out[1]);
}

}  // namespace

namespace {

// Keys that nobody reads wait in the pipe, not in memory, once the key
// buffer is full; all arrive in order as the program reads them, a sequence
// cut by a read as one key however long it waited.
TEST(TerminalHost, InputWaitsUnreadWhileTheKeyBufferIsFull) {
    int in[2];
    ASSERT_EQ(pipe(in), 0);
    const std::string typed = std::string(4095, 'y') + "\x1b[A" + std::string(20'000, 'z');
    ASSERT_EQ(::write(in[1], typed.data(), typed.size()), ssize_t(typed.size()));
    const int out = ::open("/dev/null", O_WRONLY);
    pc::Machine m;
    std::string error;
    auto host = host::TerminalHost::open_on(m, in[0], out, nullptr, error);
    ASSERT_TRUE(host) << error;
    for (int i = 0; i < 5; ++i, usleep(30'000)) m.host->poll();  // past a lone Esc's quiet time
    EXPECT_EQ(m.keys.size(), pc::KeyBuffer::kKeys);
    int unread = 0;
    ASSERT_EQ(ioctl(in[0], FIONREAD, &unread), 0);
    EXPECT_GE(unread, 20'000) << "read on although no key found room";

    std::vector<uint16_t> got, want(4095, 0x1579);
    want.push_back(0x4800);
    want.insert(want.end(), 20'000, 0x2C7A);
    while (got.size() < want.size()) got.push_back(pc::read_key(m));
    EXPECT_TRUE(got == want) << "keys lost or out of order";
    ::close(in[1]);
    EXPECT_THROW(pc::read_key(m), pc::InputEnded);
    host->close();
    ::close(in[0]);
    ::close(out);
}

TEST_F(OnPty, BellsBetweenFramesRingOnce) {
    pty.drain();
    for (int i = 0; i < 100'000; ++i) pc::bell(m);  // an art file of BEL bytes
    host->present();
    pc::bell(m);
    m.video[0] = 'Q';
    host->present();
    host->present();
    const std::string out = pty.drain();
    EXPECT_EQ(std::count(out.begin(), out.end(), '\a'), 2) << "once per frame, changed or not";
    host->close();
}

}  // namespace
