#include "artshow/video.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "artshow/data/data.h"
#include "pc/bios_video.h"
#include "pc/colour.h"

namespace artshow::video {

namespace {

// The viewer's seven screen modes: the adapter's mode each one sets, and its
// label. The 80x25 modes draw on all 25 rows and scroll on the 26th, just past
// the page; the others scroll on their last row.
struct ScreenMode {
    uint8_t bios_mode;
    bool scroll_row_past_page;
    std::string_view label;
};

constexpr auto kScreenModes = std::to_array<ScreenMode>({
    //  BIOS  scroll row past page  label
    {0x03, true, "CGA(80x25) "},
    {0x4E, false, "EGA(80x60) "},
    {0x21, false, "VGA(132x80)"},
    {0x2A, false, "VGA(100x40)"},
    {0x22, false, "VGA(132x40)"},
    {0x23, false, "VGA(132x25)"},
    {0x2C, true, "VGA(80x25) "},
});
static_assert(kScreenModes.size() == kModeCount);
// A number comparison, not a pointer test: a sanitized build cannot fold those.
static_assert(std::ranges::all_of(kScreenModes,
                                  [](const ScreenMode& e) { return pc::bios::has_mode(e.bios_mode); }),
              "every screen mode is one the adapter has");

constexpr const pc::bios::VideoMode& video_mode(const ScreenMode& e) {
    return *pc::bios::find_mode(e.bios_mode);
}
constexpr uint8_t row_limit(const ScreenMode& e) {
    return static_cast<uint8_t>(video_mode(e).rows + (e.scroll_row_past_page ? 1 : 0));
}

void load_font(Video& v, const pc::Font& font) {
    pc::bios::set_display_page(*v.m, 0x00);
    pc::bios::set_mode(*v.m, 0x03);
    pc::bios::load_user_font(*v.m, font, 256, 0, 0, 16);
}

void show_image(Video& v, const data::ScreenImage& img) {
    std::copy(img.begin(), img.end(), pc::video_to_store(*v.m));
}

template <typename Op>
void change_attrs(Video& v, uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, Op op) {
    uint8_t* const mem = pc::video_to_store(*v.m);
    for (int y = y1; y <= y2; ++y) {
        for (int x = x1; x <= x2; ++x) {
            uint8_t& a = mem[cell_offset(v, uint8_t(x), uint8_t(y)) + 1u];
            a = op(a);
        }
    }
}

}  // namespace

void init(Video& v, pc::Machine& m, runtime::TextConsole& con) {
    v.m = &m;
    v.con = &con;
    v.row_limit = row_limit(kScreenModes[0]);
}

std::string_view mode_label(uint8_t screen_mode) {
    return screen_mode < kScreenModes.size() ? kScreenModes[screen_mode].label : std::string_view{};
}

uint8_t mode_columns(uint8_t screen_mode) {
    return screen_mode < kScreenModes.size() ? video_mode(kScreenModes[screen_mode]).columns : 0;
}

uint8_t mode_for_columns(int columns) {
    // The narrowest mode the art fits in: a line of 81 columns wraps in 80,
    // not in 100. Wider than every mode: the widest, the first of those.
    uint8_t best = 0;
    bool fits = false;
    for (uint8_t i = 0; i < kScreenModes.size(); ++i) {
        const int have = mode_columns(i), had = mode_columns(best);
        if (have >= columns ? !fits || have < had : !fits && have > had) best = i;
        fits = fits || have >= columns;
    }
    return best;
}

void set_mode(Video& v, uint8_t screen_mode) {
    if (screen_mode >= kScreenModes.size()) return;
    const ScreenMode& e = kScreenModes[screen_mode];
    v.row_limit = row_limit(e);
    pc::bios::set_mode(*v.m, e.bios_mode);
}

void load_menu_font(Video& v) { load_font(v, data::menu_font()); }
void load_exit_font(Video& v) { load_font(v, data::exit_font()); }

void show_main_screen(Video& v) { show_image(v, data::main_screen()); }
void show_members_screen(Video& v) { show_image(v, data::members_screen()); }
void show_sites_screen(Video& v) { show_image(v, data::sites_screen()); }

void highlight(Video& v, uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2) {
    change_attrs(v, x1, y1, x2, y2, [](uint8_t a) { return uint8_t(a | pc::kBackgroundBlueBit); });
}

void unhighlight(Video& v, uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2) {
    change_attrs(v, x1, y1, x2, y2, [](uint8_t a) { return uint8_t(a & ~pc::kBackgroundBits); });
}

void set_colours(Video& v, uint8_t fg, uint8_t bg) {
    runtime::set_foreground(*v.con, fg);
    runtime::set_background(*v.con, bg);
}

void set_foreground(Video& v, uint8_t fg) { runtime::set_foreground(*v.con, fg); }

void set_cursor_shape(Video& v) { pc::bios::set_cursor_shape(*v.m, 9, 10); }
void hide_cursor(Video& v) { pc::bios::set_cursor_shape(*v.m, 1, 0); }

uint8_t scroll_at_row_limit(Video& v) {
    const uint8_t columns = v.m->columns;
    if (v.scrolled_off && v.keep_rows) {
        if (v.scrolled_off->size() < kScrolledOffStore * 2 * size_t(columns)) {
            const uint8_t* top = v.m->video.data();
            v.scrolled_off->insert(v.scrolled_off->end(), top, top + 2 * size_t(columns));
        } else {
            v.too_tall = true;
        }
    }
    pc::scroll_up(*v.m, 1, 0, 0, 0, static_cast<uint8_t>(v.row_limit - 1), columns);
    return static_cast<uint8_t>(v.row_limit - 1);
}

}  // namespace artshow::video
