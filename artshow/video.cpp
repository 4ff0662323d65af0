#include "artshow/video.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "artshow/data/data.h"

namespace artshow::video {

namespace {

struct ModeEntry {
    uint8_t bios_mode;
    uint8_t columns;
    uint8_t row_limit;
    std::string_view label;
};

constexpr auto kModeTable = std::to_array<ModeEntry>({
    //  BIOS   columns  row limit  label
    {0x03, 80, 26, "CGA(80x25) "},
    {0x4E, 80, 60, "EGA(80x60) "},
    {0x21, 132, 60, "VGA(132x80)"},
    {0x2A, 100, 40, "VGA(100x40)"},
    {0x22, 132, 40, "VGA(132x40)"},
    {0x23, 132, 25, "VGA(132x25)"},
    {0x2C, 80, 26, "VGA(80x25) "},
});
static_assert(kModeTable.size() == kModeCount);

void load_font(Video& v, const pc::Font& font) {
    console::bios::set_display_page(*v.m, 0x00, v.bios_log);
    console::bios::set_mode(*v.m, 0x03, v.bios_log);
    console::bios::load_user_font(*v.m, font, 256, 0, 0, 16, v.bios_log);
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

void init(Video& v, pc::Machine& m, console::TextConsole& con) {
    v.m = &m;
    v.con = &con;
    v.columns = kModeTable[0].columns;
    v.row_limit = kModeTable[0].row_limit;
}

std::string_view mode_label(uint8_t screen_mode) {
    return screen_mode < kModeTable.size() ? kModeTable[screen_mode].label : std::string_view{};
}

uint8_t mode_columns(uint8_t screen_mode) {
    return screen_mode < kModeTable.size() ? kModeTable[screen_mode].columns : 0;
}

uint8_t mode_for_columns(int columns) {
    uint8_t best = 0;
    for (uint8_t i = 1; i < kModeTable.size(); ++i) {
        const int d = std::abs(kModeTable[i].columns - columns), was = std::abs(kModeTable[best].columns - columns);
        if (d < was || (d == was && kModeTable[i].columns < kModeTable[best].columns)) best = i;
    }
    return best;
}

void set_mode(Video& v, uint8_t screen_mode) {
    if (screen_mode >= kModeTable.size()) return;
    const ModeEntry& e = kModeTable[screen_mode];
    v.columns = e.columns;
    v.row_limit = e.row_limit;
    console::bios::set_mode(*v.m, e.bios_mode, v.bios_log);
}

void load_menu_font(Video& v) { load_font(v, data::menu_font()); }
void load_exit_font(Video& v) { load_font(v, data::exit_font()); }

void show_main_screen(Video& v) { show_image(v, data::main_screen()); }
void show_members_screen(Video& v) { show_image(v, data::members_screen()); }
void show_sites_screen(Video& v) { show_image(v, data::sites_screen()); }

void highlight(Video& v, uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2) {
    change_attrs(v, x1, y1, x2, y2, [](uint8_t a) { return uint8_t(a | 0x10); });
}

void unhighlight(Video& v, uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2) {
    change_attrs(v, x1, y1, x2, y2, [](uint8_t a) { return uint8_t(a & 0x8F); });
}

void set_colours(Video& v, uint8_t fg, uint8_t bg) {
    console::set_foreground(*v.con, fg);
    console::set_background(*v.con, bg);
}

void set_foreground(Video& v, uint8_t fg) { console::set_foreground(*v.con, fg); }

void set_cursor_shape(Video& v) { console::bios::set_cursor_shape(*v.m, 9, 10, v.bios_log); }
void hide_cursor(Video& v) { console::bios::set_cursor_shape(*v.m, 1, 0, v.bios_log); }

void scroll_up(Video& v, uint8_t left, uint8_t top, uint8_t right, uint8_t bottom, uint8_t lines) {
    console::bios::scroll_up(*v.m, lines, 0, top, left, bottom, right, v.bios_log);
}

void scroll_window_up(Video& v, uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t lines) {
    scroll_up(v, uint8_t(x1 - 1), uint8_t(y1 - 1), uint8_t(x2 - 1), uint8_t(y2 - 1), lines);
}

uint8_t scroll_at_row_limit(Video& v) {
    if (v.scrolled_off && v.scrolled_off->size() < kScrolledOffStore * 2 * size_t(v.columns)) {
        const uint8_t* top = v.m->video.data();
        v.scrolled_off->insert(v.scrolled_off->end(), top, top + 2 * size_t(v.columns));
    }
    scroll_up(v, 0, 0, v.columns, static_cast<uint8_t>(v.row_limit - 1), 1);
    return static_cast<uint8_t>(v.row_limit - 1);
}

}  // namespace artshow::video
