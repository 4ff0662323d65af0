// The host for a desktop window (SDL2): shows video memory as the VGA did,
// pixel for pixel through the rasterizer, takes keys as BIOS key words and
// feeds the PC's INT 33h mouse driver.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "art/picture.h"
#include "cli/command_line.h"
#include "host/host_clock.h"
#include "host/pacing.h"
#include "host/window/rasterizer.h"
#include "pc/host.h"

struct SDL_Window;
struct SDL_Surface;
struct SDL_Rect;
union SDL_Event;

namespace host {

struct WindowOptions {
    bool window = false;  // --window
    int scale = 0;        // --scale N; 0: the largest that fits the display
    bool mouse = false;   // the program reads the mouse (INT 33h): the window offers the pointer
    std::string shots;    // where Print Screen writes (a directory and '/'); "" the current one
};

// The options that pick the window host, for a program's option table.
inline constexpr auto kWindowOptions = std::to_array<cli::command_line::Option>({
    {"--window", "", "show the PC in a window (VGA pixels) instead of the terminal"},
    {"--scale", "N", "with --window: scale the picture N times (default: the largest that fits)"},
});
static_assert(kWindowOptions.size() == 2);

// What --window and --scale N on the command line ask for. "" or what is wrong.
std::string window_options(const cli::command_line::Result& args, WindowOptions& o);

// Where the window goes when the picture changes size: its top-left corner
// stays unless the window would run off the display, and then it moves just
// enough to fit. A scale of our own choosing steps down while even the whole
// display cannot hold the window; a scale the user gave is kept.
struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};
struct Borders {  // the window manager's frame round the picture
    int top = 0, left = 0, bottom = 0, right = 0;
};
struct Placement {
    int x = 0, y = 0;  // of the picture area, as the window system places windows
    int scale = 1;
};
Placement place_window(const Rect& usable, const Borders& frame, int x, int y, int width, int height,
                       int scale, bool scale_given);

class WindowHost : public pc::Host {
public:
    // Opens the window; null with `error` set when there is no display.
    // `name` is the program's name, for the title and Print Screen files.
    static std::unique_ptr<WindowHost> open(pc::Machine& m, const WindowOptions& o, const std::string& name,
                                            std::string& error);
    ~WindowHost() override;
    WindowHost(const WindowHost&) = delete;
    WindowHost& operator=(const WindowHost&) = delete;

    void close();  // idempotent

    // The art picture the screen shows part of, or null: Print Screen saves
    // the whole of it (at any width, in its font and palette) instead of the screen.
    void show_picture(const art::Picture* p) { picture_ = p; }

    // Host
    bool poll() override;
    bool wait_key() override;
    uint64_t now_us() override;
    void sleep_until_us(uint64_t t) override;
    pc::LocalTime local_time() override;
    void bell() override;
    bool redirected() const override { return false; }

    void present();  // shows the screen now if it changed
    const std::string& title() const { return title_; }

private:
    WindowHost(pc::Machine& m, const WindowOptions& o, const std::string& name);
    bool create(std::string& error);
    void service(uint64_t now);  // events, stores seen
    void pump(int wait_ms);      // handles events, waiting at most wait_ms for one (-1: no limit)
    void handle(const SDL_Event& e);
    void key_down(const SDL_Event& e);
    // Feeds the pacing policy and does what it says.
    void pace(pacing::Kind kind, uint64_t now);
    void nap(uint64_t us);
    void shut_gate(uint64_t now_ns);             // the key-test gate, after a key test found nothing to do
    void wait_until(uint64_t until);             // sleeps till then, handling events meanwhile
    uint64_t next_phase_us(uint64_t now) const;  // just after the blink phase turns; 0: nothing blinks
    // present's steps: what changed since the last frame, the rows the
    // cursor and blink phase touch, the picture's size, drawing the rows
    // changed into the surface, and showing them.
    struct Changes {
        bool any = false;      // a row to draw
        bool content = false;  // the screen changed, not just its blink phase
    };
    Changes changed_rows(const raster::View& v);
    bool phase_rows(const raster::View& v);
    bool size_image(const raster::View& v);
    std::vector<SDL_Rect> draw_rows(const raster::View& v, SDL_Surface* surface);
    int scale_band(const raster::View& v, int row, const uint32_t* band, int w);
    void show_rows(const std::vector<SDL_Rect>& rects);
    void fit_window(int width, int height);
    void set_grab(bool on);
    void update_title();
    void print_screen();

    pc::Machine& m_;
    WindowOptions opt_;
    std::string name_;
    SDL_Window* window_ = nullptr;
    int scale_ = 1;                 // asked for, or the largest that fits
    int shown_scale_ = 1;           // what the window's size gives now
    raster::Image image_;           // the picture as last drawn
    std::vector<uint32_t> scaled_;  // one cell row, scaled
    std::vector<uint8_t> dirty_rows_;
    bool surface_stale_ = true;  // the window needs drawing in full
    std::string notice_;         // shown in the title after a Print Screen
    const art::Picture* picture_ = nullptr;
    std::string title_;

    // What was last shown, to skip frames that would change nothing.
    std::vector<uint8_t> shown_cells_;
    raster::View shown_view_{};
    bool shown_blinks_ = false;  // it has blinking cells or a cursor
    bool shown_valid_ = false;

    HostClock clock_;  // started at open; its frame period is the display's
    uint64_t next_events_us_ = 0;
    uint32_t granted_ = 0;      // key tests the gate was last shut for
    uint64_t gated_at_ns_ = 0;  // when (clock_'s time)
    int display_fd_ = -1;       // the X display's connection, to wait on; -1: none known

    int alt_code_ = -1;  // Alt + keypad digits so far

    bool grabbed_ = false;  // the pointer is the PC's mouse
    bool closed_ = false;   // the user closed the window: no key can come
};

}  // namespace host
