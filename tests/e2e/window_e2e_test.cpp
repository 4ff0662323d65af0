// The window host under Xvfb: keys typed with xdotool reach the viewer, and
// the window shows, pixel for pixel, the rasterizer's picture of the video
// memory the same keys give on the headless host.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include "artshow/viewer.h"
#include "host/headless_host.h"
#include "host/window/rasterizer.h"
#include "host/window/x11_errors.h"
#include "tmux.h"

namespace {

using namespace std::chrono_literals;

using Picture = test_support::Pixels;

bool on_path(const std::string& tool) {
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

std::string run(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buf[65536];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

uint32_t be32(const std::string& s, size_t at) {
    return uint32_t(uint8_t(s[at])) << 24 | uint32_t(uint8_t(s[at + 1])) << 16 |
           uint32_t(uint8_t(s[at + 2])) << 8 | uint8_t(s[at + 3]);
}

// An xwd dump of a 24-bit TrueColor window (ZPixmap, 32 bits a pixel).
std::optional<Picture> parse_xwd(const std::string& s) {
    if (s.size() < 100 || be32(s, 4) != 7 || be32(s, 8) != 2 || be32(s, 44) != 32) return std::nullopt;
    const uint32_t header = be32(s, 0), width = be32(s, 16), height = be32(s, 20), lsb = be32(s, 28) == 0;
    const uint32_t line = be32(s, 48), ncolours = be32(s, 76);
    const size_t data = header + size_t(ncolours) * 12;
    if (s.size() < data + size_t(line) * height) return std::nullopt;
    Picture p{int(width), int(height), {}};
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const size_t at = data + size_t(y) * line + 4 * x;
            uint32_t v = 0;
            for (int i = 0; i < 4; ++i) v |= uint32_t(uint8_t(s[at + i])) << (lsb ? 8 * i : 8 * (3 - i));
            p.pixels.push_back(v & 0xFFFFFF);
        }
    return p;
}

// A private X server for the test's lifetime, on a display it picks itself.
class Xvfb {
public:
    bool start() {
        int fds[2];
        if (::pipe(fds) != 0) return false;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            // -noreset: by default the server resets when its last client
            // leaves, and drops a client connecting meanwhile; the test's
            // short-lived xdotool calls would race the viewer's own connection.
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten",
                     "tcp", "-noreset", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        // The pipe stays open while the server runs: a write to a closed one kills it.
        pipe_ = fds[0];
        std::string number;
        char c;
        while (::read(pipe_, &c, 1) == 1 && c != '\n') number += c;
        if (number.empty()) return false;
        display_ = ":" + number;
        return true;
    }
    ~Xvfb() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        if (pipe_ >= 0) ::close(pipe_);
    }
    const std::string& display() const { return display_; }
    std::string env() const { return "DISPLAY=" + display_ + " "; }

private:
    pid_t pid_ = -1;
    int pipe_ = -1;
    std::string display_;
};

// The viewer in a window, in `dir`; killed at the end if still running.
class Viewer {
public:
    bool start(const Xvfb& x, const std::string& dir) {
        pid_ = ::fork();
        if (pid_ == 0) {
            if (::chdir(dir.c_str()) != 0) ::_exit(126);
            const int log = ::open("viewer.log", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(log, 1), ::dup2(log, 2);
            ::setenv("DISPLAY", x.display().c_str(), 1);
            // No session bus comes with Xvfb. Without an address libdbus (under
            // SDL) tries to start one through the display, and leaks a buffer
            // when it cannot.
            ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
            const std::string bin = e2e::binary("artshow");
            ::execl(bin.c_str(), bin.c_str(), "--window", "--scale", "1", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        return pid_ > 0;
    }
    std::optional<int> wait_exit(std::chrono::milliseconds timeout) {
        for (auto end = std::chrono::steady_clock::now() + timeout; std::chrono::steady_clock::now() < end;) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(20ms);
        }
        return std::nullopt;
    }
    ~Viewer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

private:
    pid_t pid_ = -1;
};

// Starts the server and the viewer in `dir` on it. The viewer's window id,
// once it shows ("" if none within 40 s). A search can fail while SDL makes
// and drops helper windows: it asks again.
std::string open_viewer(Xvfb& x, Viewer& viewer, const std::string& dir) {
    if (!x.start() || !viewer.start(x, dir)) return "";
    std::string window;
    for (auto end = std::chrono::steady_clock::now() + 40s;
         window.empty() && std::chrono::steady_clock::now() < end;) {
        window = run(x.env() + "xdotool search --onlyvisible --name '^artshow' 2>/dev/null | head -1");
        while (!window.empty() && window.back() == '\n') window.pop_back();
        if (window.empty()) std::this_thread::sleep_for(100ms);
    }
    return window;
}

// The main screen after `downs` presses of Down, drawn by the rasterizer in
// each blink phase (the window may be caught in either).
std::vector<Picture> expected_main_screen(const std::string& dir, int downs) {
    const auto old = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    pc::Machine m;
    host::HeadlessHost host{m};
    for (int i = 0; i < downs; ++i) host.key(0, 0x50);
    host.exhaust_after_us = 500'000;
    std::string report;
    try {
        artshow::viewer::run(m, report);
    } catch (const pc::InputEnded&) {
    }
    std::filesystem::current_path(old);
    std::vector<Picture> out;
    for (bool text : {true, false})
        for (bool cursor : {true, false}) {
            host::raster::Image img;
            host::raster::draw(host::raster::view_of(m, {text, cursor}), img);
            out.push_back({img.width, img.height, img.pixels});
        }
    return out;
}

bool matches_one(const Picture& p, const std::vector<Picture>& candidates) {
    for (const Picture& c : candidates)
        if (p == c) return true;
    return false;
}

TEST(WindowE2e, KeysReachTheViewerAndTheWindowShowsTheRasterizersPicture) {
    if (!on_path("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb): the window is not tested";
    ASSERT_TRUE(on_path("xdotool") && on_path("xwd")) << "xdotool and xwd (x11-apps) are needed with Xvfb";
    e2e::TempDir dir;
    for (const char* name : {"DR-ART.VOR", "NB-NIGHT.VOR", "QX-PALET.VOR", "XY-LOGO.VOR", "ZZ-BOX.VOR"}) {
        std::ifstream in(std::string(VORN_SOURCE_DIR) + "/demo/" + name, std::ios::binary);
        dir.write(name, std::string(std::istreambuf_iterator<char>(in), {}));
    }
    const std::vector<Picture> want = expected_main_screen(dir.path(), 2);

    Xvfb x;
    Viewer viewer;
    const std::string window = open_viewer(x, viewer, dir.path());
    ASSERT_FALSE(window.empty()) << "no window appeared: " << dir.read("viewer.log");
    run(x.env() + "xdotool windowfocus --sync " + window + " key Down Down");

    // Poll the window until it shows the expected picture (the keys take a moment).
    std::optional<Picture> shot;
    for (auto end = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < end;) {
        shot = parse_xwd(run(x.env() + "xwd -silent -id " + window));
        if (shot && matches_one(*shot, want)) break;
        std::this_thread::sleep_for(100ms);
    }
    ASSERT_TRUE(shot) << "no screenshot";
    EXPECT_EQ(shot->width, 720);
    EXPECT_EQ(shot->height, 400);
    EXPECT_TRUE(matches_one(*shot, want)) << "the window differs from the rasterizer's picture";

    // A click takes the pointer for the viewer's mouse driver; Ctrl+Alt+G
    // gives it back. The title says which.
    // The title changes when the viewer next looks at its events: wait for it,
    // a loaded machine may take a while.
    auto title_says = [&](const std::string& words) {
        std::string t;
        for (auto end = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < end;) {
            t = run(x.env() + "xdotool getwindowname " + window);
            if (t.find(words) != std::string::npos) return t;
            std::this_thread::sleep_for(50ms);
        }
        return "(after 10 s) " + t;
    };
    std::string t = title_says("click to take the mouse");
    EXPECT_NE(t.find("click to take the mouse"), std::string::npos) << t;
    run(x.env() + "xdotool mousemove --window " + window + " 100 100 click 1");
    t = title_says("Ctrl+Alt+G gives the mouse back");
    EXPECT_NE(t.find("Ctrl+Alt+G gives the mouse back"), std::string::npos) << t;
    run(x.env() + "xdotool key ctrl+alt+g");
    t = title_says("click to take the mouse");
    EXPECT_NE(t.find("click to take the mouse"), std::string::npos) << t;

    // Print Screen saves the same picture, unscaled, under a new name.
    run(x.env() + "xdotool key Print");
    std::optional<Picture> saved;
    for (auto end = std::chrono::steady_clock::now() + 15s;
         !saved && std::chrono::steady_clock::now() < end;) {
        std::this_thread::sleep_for(50ms);
        if (Picture p = test_support::read_png(dir.path("artshow-0001.png")); p.width) saved = p;
    }
    ASSERT_TRUE(saved) << "Print Screen wrote no artshow-0001.png";
    EXPECT_TRUE(matches_one(*saved, want));

    run(x.env() + "xdotool key Escape");
    EXPECT_EQ(viewer.wait_exit(20s), std::optional<int>(0)) << dir.read("viewer.log");
}

std::vector<XErrorEvent> errors_seen;
int record_error(Display*, XErrorEvent* e) {
    errors_seen.push_back(*e);
    return 0;
}

// SDL wakes its event wait with an event sent to its window over a second
// connection; when the server takes it after the window is gone, Xlib's
// default handler ended a viewer that had quit cleanly (status 1).
TEST(WindowE2e, AnEventSentToAWindowThatIsGoneDoesNotEndTheProgram) {
    if (!on_path("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
    Xvfb x;
    ASSERT_TRUE(x.start()) << "Xvfb did not start";
    Display* d = XOpenDisplay(x.display().c_str());
    ASSERT_NE(d, nullptr);
    const XErrorHandler before = XSetErrorHandler(record_error);
    host::x11_errors::install();
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 10, 10, 0, 0, 0);
    XDestroyWindow(d, w);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.format = 32;
    XSendEvent(d, w, False, NoEventMask, &e);
    XSync(d, False);
    EXPECT_TRUE(errors_seen.empty());
    // Any other error still reaches the handler there was.
    XMapWindow(d, w);
    XSync(d, False);
    ASSERT_EQ(errors_seen.size(), 1u);
    EXPECT_EQ(errors_seen[0].error_code, BadWindow);
    EXPECT_EQ(errors_seen[0].request_code, X_MapWindow);
    XSetErrorHandler(before);
    XCloseDisplay(d);
}

// The window lost as a hung-up terminal is: the connection killed by
// another client (xkill, a server going away, a dropped ssh -X) or the
// window destroyed by one ends the run with 129, not in Xlib's exit(1).
TEST(WindowE2e, AWindowLostToAnotherClientEndsTheRunAsAHangup) {
    if (!on_path("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
    ASSERT_TRUE(on_path("xdotool")) << "xdotool is needed with Xvfb";
    struct Case {
        const char* what;
        void (*lose)(Display*, Window);
    };
    const Case cases[] = {
        {"the client killed (XKillClient)", [](Display* d, Window w) { XKillClient(d, w); }},
        {"the window destroyed (XDestroyWindow)", [](Display* d, Window w) { XDestroyWindow(d, w); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        e2e::TempDir dir;
        dir.write("A.VOR", "\x1b[1;33;44mHELLO\x1b[0m\r\n");
        Xvfb x;
        Viewer viewer;
        const std::string window = open_viewer(x, viewer, dir.path());
        ASSERT_FALSE(window.empty()) << "no window appeared: " << dir.read("viewer.log");
        Display* d = XOpenDisplay(x.display().c_str());
        ASSERT_NE(d, nullptr);
        c.lose(d, Window(std::stoul(window)));
        XSync(d, False);
        XCloseDisplay(d);
        EXPECT_EQ(viewer.wait_exit(20s), std::optional<int>(129)) << dir.read("viewer.log");
    }
}

}  // namespace
