#include "host/window/window_host.h"

#include <SDL.h>
#include <dlfcn.h>
#include <poll.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli/run_end.h"
#include "host/window/window_host_keys.h"
#include "host/window/window_sdl.h"
#include "host/window/x11_errors.h"
#include "pc/colour.h"
#include "pc/mouse.h"

namespace host {

namespace window_sdl {

SdlApi sdl;

bool load_sdl(std::string& error) {
    if (sdl.SDL_Init) return true;
    void* lib = ::dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        error = std::string("cannot open a window: SDL2 is not installed (") + ::dlerror() + ")";
        return false;
    }
    SdlApi api;
    bool ok = true;
#define VORN_SDL_LOAD(f) ok = ok && (api.f = reinterpret_cast<decltype(&::f)>(::dlsym(lib, #f))) != nullptr;
    VORN_SDL_FUNCTIONS(VORN_SDL_LOAD)
#undef VORN_SDL_LOAD
    if (!ok) {
        error = "cannot open a window: this SDL2 lacks a function the window needs";
        return false;
    }
    sdl = api;
    return true;
}

}  // namespace window_sdl

using window_sdl::sdl;

namespace {

constexpr uint64_t kEventsEveryUs = 1'000;  // how often key tests look at the events
// A sleep looks at the events at least this often: some come in with a reply
// the display sent, not on the connection itself.
constexpr uint64_t kSleepLookUs = 100'000;

// The X display's connection, which a sleep can wait on, and the window's X
// id, whose loss ends the run (x11_errors); -1 and 0 on other window systems.
// At the end of this file, after the X headers.
int display_fd(SDL_Window* window, unsigned long& x_window);

}  // namespace

std::string window_options(const cli::command_line::Result& args, WindowOptions& o) {
    o.window = cli::command_line::find(args, "--window") != nullptr;
    if (const auto* g = cli::command_line::find(args, "--scale")) {
        const auto v = cli::command_line::decimal(g->args[0], 16);
        if (!v || *v < 1) return "--scale takes a whole number from 1 to 16";
        o.scale = int(*v);
    }
    if (o.scale != 0 && !o.window) return "--scale goes with --window";
    return "";
}

Placement place_window(const Rect& usable, const Borders& frame, int x, int y, int width, int height,
                       int scale, bool scale_given) {
    const int across = frame.left + frame.right, down = frame.top + frame.bottom;
    int s = std::max(1, scale);
    if (!scale_given)
        while (s > 1 && (width * s + across > usable.w || height * s + down > usable.h)) --s;
    // The frame's far edge onto the display first, then its near edge: a
    // window larger than the display shows its title bar and left side.
    const auto fit = [](int at, int size, int lo, int room) {
        return std::max(lo, std::min(at, lo + room - size));
    };
    return {fit(x - frame.left, width * s + across, usable.x, usable.w) + frame.left,
            fit(y - frame.top, height * s + down, usable.y, usable.h) + frame.top, s};
}

WindowHost::WindowHost(pc::Machine& m, const WindowOptions& o, const std::string& name)
    : m_(m), opt_(o), name_(name) {}

std::unique_ptr<WindowHost> WindowHost::open(pc::Machine& m, const WindowOptions& o, const std::string& name,
                                             std::string& error) {
    std::unique_ptr<WindowHost> h(new WindowHost(m, o, name));
    if (!h->create(error)) return nullptr;
    h->clock_.start();
    m.host = h.get();
    // Only a program that reads the mouse finds a driver behind INT 33h.
    if (o.mouse) pc::mouse::install(m);
    // The lock keys start as the real keyboard has them.
    const SDL_Keymod mod = sdl.SDL_GetModState();
    uint8_t& flags = pc::keyboard_flags(m);
    flags = uint8_t(flags & ~(pc::kCapsLockBit | pc::kNumLockBit | pc::kScrollLockBit));
    if (mod & KMOD_CAPS) flags |= pc::kCapsLockBit;
    if (mod & KMOD_NUM) flags |= pc::kNumLockBit;
    if (mod & KMOD_SCROLL) flags |= pc::kScrollLockBit;
    h->present();
    return h;
}

bool WindowHost::create(std::string& error) {
    // Without a display SDL would fall back to drawing nowhere; only asked
    // for by name (SDL_VIDEODRIVER) is that a window.
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    const bool named = asked && *asked;
    if (!named && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        error = "no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set)";
        return false;
    }
    if (!window_sdl::load_sdl(error)) return false;
    // Rows go straight to the window system (XShm on X11) rather than through
    // a GL texture that would redraw the whole window for every changed row.
    sdl.SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    if (std::getenv("DISPLAY")) x11_errors::install();
    if (sdl.SDL_Init(SDL_INIT_VIDEO) != 0) {
        error = std::string("cannot open a window: ") + sdl.SDL_GetError();
        return false;
    }
    const std::string driver = sdl.SDL_GetCurrentVideoDriver() ? sdl.SDL_GetCurrentVideoDriver() : "";
    if (!named && (driver == "offscreen" || driver == "dummy" || driver == "evdev")) {
        sdl.SDL_Quit();
        // Name the display that did not answer: a server gone or refusing is
        // not the same trouble as none being set.
        error = "no display to open a window on";
        const char* names[] = {"DISPLAY", "WAYLAND_DISPLAY"};
        std::string tried;
        for (const char* n : names)
            if (const char* v = std::getenv(n); v && *v)
                tried += std::string(tried.empty() ? "" : ", ") + n + "=" + v;
        if (!tried.empty()) error += " (none answered at " + tried + ")";
        return false;
    }
    const raster::View v = raster::view_of(m_);
    const int w = raster::width_of(v), h = raster::height_of(v);
    scale_ = opt_.scale;
    SDL_Rect usable{};
    const bool bounds = sdl.SDL_GetDisplayUsableBounds(0, &usable) == 0;
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    if (scale_ == 0) {
        scale_ = 1;
        if (bounds && w > 0 && h > 0) scale_ = std::max(1, std::min(usable.w / w, usable.h / h));
    }
    if (bounds && (w * scale_ > usable.w || h * scale_ > usable.h)) {
        // Centred, a window larger than the display would lose its top and left.
        const Placement p = place_window({usable.x, usable.y, usable.w, usable.h}, {}, usable.x, usable.y, w,
                                         h, scale_, true);
        x = p.x, y = p.y;
    }
    SDL_DisplayMode dm{};
    if (sdl.SDL_GetCurrentDisplayMode(0, &dm) == 0 && dm.refresh_rate > 0)
        clock_.pace.frame_us = 1'000'000u / unsigned(dm.refresh_rate);
    window_ = sdl.SDL_CreateWindow(name_.c_str(), x, y, w * scale_, h * scale_, SDL_WINDOW_RESIZABLE);
    if (!window_ || !sdl.SDL_GetWindowSurface(window_)) {
        error = std::string("cannot open a window: ") + sdl.SDL_GetError();
        if (window_) close();
        else sdl.SDL_Quit();
        return false;
    }
    update_title();
    unsigned long x_window = 0;
    display_fd_ = display_fd(window_, x_window);
    x11_errors::watch_window(x_window);
    return true;
}

WindowHost::~WindowHost() {
    close();
    if (m_.host == this) m_.host = nullptr;
}

void WindowHost::close() {
    if (!window_) return;
    if (grabbed_) sdl.SDL_SetRelativeMouseMode(SDL_FALSE);
    x11_errors::watch_window(0);  // gone now of the program's own accord
    sdl.SDL_DestroyWindow(window_);
    window_ = nullptr;
    sdl.SDL_Quit();
}

void WindowHost::update_title() {
    // Only a program that reads the mouse has a use for the pointer.
    std::string t = name_;
    if (opt_.mouse) t += grabbed_ ? " - Ctrl+Alt+G gives the mouse back" : " - click to take the mouse";
    if (!notice_.empty()) t += " - " + notice_;
    title_ = t;
    sdl.SDL_SetWindowTitle(window_, title_.c_str());
}

void WindowHost::set_grab(bool on) {
    if (on == grabbed_) return;
    grabbed_ = sdl.SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE) == 0 && on;
    update_title();
}

void WindowHost::fit_window(int width, int height) {
    SDL_Rect usable{};
    const int display = sdl.SDL_GetWindowDisplayIndex(window_);
    if (sdl.SDL_GetDisplayUsableBounds(display < 0 ? 0 : display, &usable) != 0) {
        sdl.SDL_SetWindowSize(window_, width * scale_, height * scale_);
        return;
    }
    int x = 0, y = 0;
    sdl.SDL_GetWindowPosition(window_, &x, &y);
    Borders b;
    if (sdl.SDL_GetWindowBordersSize(window_, &b.top, &b.left, &b.bottom, &b.right) != 0) b = {};
    const Placement p = place_window({usable.x, usable.y, usable.w, usable.h}, b, x, y, width, height, scale_,
                                     opt_.scale != 0);
    // Moved before it grows, so that no window manager clips the new size to the display.
    if (p.x != x || p.y != y) sdl.SDL_SetWindowPosition(window_, p.x, p.y);
    sdl.SDL_SetWindowSize(window_, width * p.scale, height * p.scale);
}

// Frames go to the window's surface a cell row at a time, and only the rows
// that changed reach the display: a blinking cursor costs one row, not a
// frame, which keeps a waiting program nearly asleep.
void WindowHost::key_down(const SDL_Event& e) {
    pc::Machine& m = m_;
    const SDL_Scancode sc = e.key.keysym.scancode;
    const uint16_t mod = e.key.keysym.mod;
    const bool ctrl = mod & KMOD_CTRL, alt = mod & KMOD_ALT, shift = mod & KMOD_SHIFT;
    uint8_t& flags = pc::keyboard_flags(m);
    if (sc == SDL_SCANCODE_PRINTSCREEN) {
        if (!e.key.repeat) print_screen();
        return;
    }
    if (grabbed_ && ctrl && alt && sc == SDL_SCANCODE_G) {
        set_grab(false);
        return;
    }
    const uint8_t lock = sc == SDL_SCANCODE_CAPSLOCK       ? pc::kCapsLockBit
                         : sc == SDL_SCANCODE_NUMLOCKCLEAR ? pc::kNumLockBit
                         : sc == SDL_SCANCODE_SCROLLLOCK   ? pc::kScrollLockBit
                                                           : 0;
    if (lock) {
        if (!e.key.repeat) flags ^= lock;
        return;
    }
    const int digit = window_keys::keypad_digit(sc);
    if (alt && digit >= 0) {
        // The BIOS keeps the code in a byte: every digit goes in modulo 256.
        alt_code_ = (std::max(alt_code_, 0) * 10 + digit) % 256;
        return;
    }
    const std::optional<pc::PcKey> key = window_keys::key_of_usage(sc);
    if (!key) return;
    // Caps Lock is left to push_key, which applies it to every key word.
    const uint8_t mods = uint8_t((shift ? pc::kModShift : 0) | (ctrl ? pc::kModCtrl : 0) |
                                 (alt ? pc::kModAlt : 0) | ((flags & pc::kNumLockBit) ? pc::kModNumLock : 0));
    const uint16_t w = pc::key_word(*key, mods);
    if (w == 0) return;
    pc::push_key(m, uint8_t(w & 0xFF), uint8_t(w >> 8));
}

void WindowHost::handle(const SDL_Event& e) {
    pc::Machine& m = m_;
    switch (e.type) {
    case SDL_QUIT:
        close();  // the next key test or wait ends the program, as a hung-up terminal
        closed_ = true;
        cli::run_end::stop(cli::exit_code::kWindowClosed);
        return;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        // Shift, Ctrl and Alt into the flag byte's low bits, as the keyboard interrupt keeps them.
        const uint16_t mod = e.key.keysym.mod;
        uint8_t& flags = pc::keyboard_flags(m);
        flags = uint8_t((flags & 0xF0) | ((mod & KMOD_RSHIFT) ? 1 : 0) | ((mod & KMOD_LSHIFT) ? 2 : 0) |
                        ((mod & KMOD_CTRL) ? 4 : 0) | ((mod & KMOD_ALT) ? 8 : 0));
        if (e.type == SDL_KEYDOWN) {
            key_down(e);
        } else if ((e.key.keysym.scancode == SDL_SCANCODE_LALT ||
                    e.key.keysym.scancode == SDL_SCANCODE_RALT) &&
                   alt_code_ >= 0) {
            if (alt_code_ != 0)
                pc::push_key(m, uint8_t(alt_code_), 0);  // Alt + keypad: the character typed; 0 types none
            alt_code_ = -1;
        }
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        const int b = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1 : -1;
        if (!opt_.mouse) break;
        if (e.type == SDL_MOUSEBUTTONDOWN && !grabbed_) {
            if (b == 0) set_grab(true);  // the click that takes the pointer is not the program's
            break;
        }
        if (grabbed_) pc::mouse::button(m, b, e.type == SDL_MOUSEBUTTONDOWN);
        break;
    }
    case SDL_MOUSEMOTION:
        if (grabbed_) {
            // Window pixels to text cells, at the scale shown.
            const raster::View v = raster::view_of(m);
            const double cell_w = raster::cell_width_of(v) * double(shown_scale_),
                         cell_h = double(raster::height_of(v)) / std::max(1, v.rows) * shown_scale_;
            pc::mouse::move_by(m, e.motion.xrel / cell_w, e.motion.yrel / cell_h);
        }
        break;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) set_grab(false);
        surface_stale_ = true;  // exposed, resized: draw it all again
        break;
    default: break;
    }
}

void WindowHost::pump(int wait_ms) {
    pc::Machine& m = m_;
    if (!window_) return;  // closed: SDL is gone
    const size_t keys = m.keys.size();
    SDL_Event e;
    if (wait_ms != 0 ? sdl.SDL_WaitEventTimeout(&e, wait_ms) == 1 : sdl.SDL_PollEvent(&e) == 1) {
        handle(e);
        while (sdl.SDL_PollEvent(&e) == 1) handle(e);
    }
    if (m.keys.size() > keys) clock_.note(pacing::Kind::Key, clock_.us());
    if (surface_stale_) present();
}

uint64_t WindowHost::next_phase_us(uint64_t now) const {
    if (!shown_valid_ || !shown_blinks_) return 0;
    // A millisecond past the turn, so that a nap ending there sees it.
    return raster::next_turn_us(now) + 1000;
}

void WindowHost::service(uint64_t now) {
    if (now >= next_events_us_) {
        pump(0);
        next_events_us_ = now + kEventsEveryUs;
    }
    clock_.note_stores(m_, now);
}

void WindowHost::pace(pacing::Kind kind, uint64_t now) {
    if (now < pacing::quiet_until_us(clock_.pace)) return;  // the common case while a program draws
    const pacing::Step step = clock_.step(kind, now, next_phase_us(now));
    if (step.show) present();
    if (step.nap_us != 0) nap(step.nap_us);
}

// Any event ends a nap; after it the frame, whose blink phase may have turned.
void WindowHost::nap(uint64_t us) {
    const int ms = host_clock::ms_for(us);
    if (display_fd_ >= 0) {
        pump(0);  // what came in with a reply is not on the connection any more
        if (m_.keys.empty() && !closed_) wait_until(clock_.us() + us);
    } else if (ms > 2) {
        pump(ms);
    } else {
        // Too short for the event wait to honour: sleep, then look at the events.
        host_clock::nap_ms(ms);
        pump(0);
    }
    present();
    next_events_us_ = clock_.us() + kEventsEveryUs;
}

bool WindowHost::poll() {
    if (closed_) return false;
    const uint64_t now_ns = host_clock::mono_ns() - clock_.epoch_ns, now = now_ns / 1000;
    service(now);
    if (m_.keys.empty()) pace(pacing::Kind::KeyTest, now);
    if (closed_) return false;
    if (m_.keys.empty()) shut_gate(now_ns);
    return true;
}

// Till the events are due to be looked at or the pacing has something to do,
// key tests need not come here: the gate is shut for those that surely come
// before, at the pace the last ones came (all it granted, and this one).
void WindowHost::shut_gate(uint64_t now_ns) {
    const uint64_t per_test = (now_ns - gated_at_ns_) / (uint64_t{granted_} + 1);
    const uint64_t until_us = std::min(next_events_us_, pacing::quiet_until_us(clock_.pace));
    granted_ = pc::shut_key_gate(m_, pacing::waivable_tests(now_ns, until_us * 1000, per_test, granted_));
    gated_at_ns_ = now_ns;
}

bool WindowHost::wait_key() {
    if (closed_) return false;
    present();
    while (m_.keys.empty()) {
        const uint64_t now = clock_.us(), phase = next_phase_us(now);
        pump(phase ? host_clock::ms_for(phase - now) : -1);
        if (closed_) return false;
        present();
    }
    return true;
}

uint64_t WindowHost::now_us() {
    const uint64_t now = clock_.us();
    service(now);
    pace(pacing::Kind::ClockRead, now);
    return clock_.us();
}

void WindowHost::sleep_until_us(uint64_t t) {
    const uint64_t start = clock_.us();
    clock_.note(pacing::Kind::Sleep, start);
    // The screen cannot change while the program sleeps, but for a blink
    // phase turning: one frame is enough. A long sleep shows everything first.
    uint64_t show_at = t > start + clock_.pace.frame_us ? start : clock_.pace.next_frame_us;
    for (;;) {
        const uint64_t now = clock_.us();
        service(now);
        if (now >= show_at) {
            present();
            const uint64_t phase = next_phase_us(now);
            show_at = phase ? phase : UINT64_MAX;
        }
        if (now >= t) break;
        wait_until(std::min(t, show_at));
    }
    // It paced itself till now: what it stores next is no sign of idling.
    clock_.note(pacing::Kind::Sleep, clock_.us());
}

// Sleeps till `until` exactly; the window's events are handled meanwhile,
// looked at only when the display has sent some.
void WindowHost::wait_until(uint64_t until) {
    const uint64_t now = clock_.us();
    if (until <= now) return;
    if (display_fd_ < 0) {
        // No connection to watch: the event wait keeps the window alive, the last stretch sleeps exactly.
        if (until - now > 2000) pump(int((until - now) / 1000 - 1));
        else clock_.sleep_until_us(until);
        return;
    }
    const uint64_t us = std::min(until - now, kSleepLookUs);
    pollfd p{display_fd_, POLLIN, 0};
    const timespec ts{time_t(us / 1'000'000), long(us % 1'000'000) * 1000};
    if (::ppoll(&p, 1, &ts, nullptr) != 0) pump(0);
    next_events_us_ = clock_.us() + kEventsEveryUs;  // just looked, or the display sent nothing
}

pc::LocalTime WindowHost::local_time() {
    const uint64_t now = clock_.us();
    service(now);
    pace(pacing::Kind::ClockRead, now);  // a busy wait on the time of day naps too
    return clock_.local_time();
}

void WindowHost::bell() {
    if (window_) sdl.SDL_FlashWindow(window_, SDL_FLASH_BRIEFLY);
}

}  // namespace host

// Last: the X headers' names would clash with the code above.
#include <SDL_syswm.h>

namespace host {
namespace {

int display_fd(SDL_Window* window, unsigned long& x_window) {
    void* lib = ::dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
    const auto get =
        lib ? reinterpret_cast<decltype(&::SDL_GetWindowWMInfo)>(::dlsym(lib, "SDL_GetWindowWMInfo"))
            : nullptr;
    if (lib) ::dlclose(lib);  // only the reference taken here: SDL stays loaded
    SDL_SysWMinfo wm;
    SDL_VERSION(&wm.version);
    if (!get || get(window, &wm) != SDL_TRUE || wm.subsystem != SDL_SYSWM_X11) return -1;
    x_window = wm.info.x11.window;
    return ConnectionNumber(wm.info.x11.display);
}

}  // namespace
}  // namespace host
