#include "artshow/viewer.h"

#include <array>

#include "artshow/ansi_renderer.h"
#include "artshow/data/data.h"
#include "artshow/runtime/lock_keys.h"

namespace artshow::viewer {
namespace {

struct SpeedRow {
    uint8_t level;
    std::string_view label;  // exactly 8 characters
};

constexpr auto kSpeeds = std::to_array<SpeedRow>({
    // level  label
    {0, "No DeLaY"},
    {1, "FaSt    "},
    {2, "MeDiuM  "},
    {3, "sLoW    "},
    {4, "SuX!    "},
});
static_assert(kSpeeds.size() == kSpeedLevels);
static_assert(kSpeeds[0].label.size() == 8 && kSpeeds[1].label.size() == 8 && kSpeeds[2].label.size() == 8 &&
              kSpeeds[3].label.size() == 8 && kSpeeds[4].label.size() == 8);

constexpr uint8_t kSlowest = kSpeedLevels - 1;

// Status field places (column, row).
constexpr uint8_t kVersionCol = 45, kVersionRow = 10;
constexpr uint8_t kModeCol = 37, kModeRow = 15;
constexpr uint8_t kSpeedCol = 39, kSpeedRow = 17;
constexpr uint8_t kMaskCol = 35, kMaskRow = 19, kMaskRight = 47;

// Why the key loop gave control back.
enum class Leave { Viewed, Exit, Fatal };

runtime::TextConsole& con(App& a) { return a.con; }

void draw_version_field(App& a) {
    uint8_t x = runtime::where_x(con(a)), y = runtime::where_y(con(a));
    video::set_colours(a.v, 1, 7);
    runtime::go_to(con(a), kVersionCol, kVersionRow);
    for (size_t i = 0; i < data::kVersion.size(); ++i) {
        video::set_colours(a.v, i == 1 ? 9 : 1, 7);
        runtime::write_char(con(a), static_cast<uint8_t>(data::kVersion[i]));
    }
    runtime::go_to(con(a), x, y);
}

void draw_mode_field(App& a) {
    video::set_colours(a.v, 3, 0);
    runtime::go_to(con(a), kModeCol, kModeRow);
    runtime::write(con(a), video::mode_label(a.s.screen_mode));
}

void draw_speed_field(App& a) {
    uint8_t x = runtime::where_x(con(a)), y = runtime::where_y(con(a));
    video::set_colours(a.v, 3, 0);
    runtime::go_to(con(a), kSpeedCol, kSpeedRow);
    runtime::write(con(a), a.s.speed_label);
    runtime::go_to(con(a), x, y);
    video::set_colours(a.v, 0, 0);
}

void draw_mask_field(App& a) {
    video::set_colours(a.v, 3, 0);
    runtime::go_to(con(a), kMaskCol, kMaskRow);
    runtime::write(con(a), a.s.mask);
    runtime::line_break(con(a));
}

// TAB: the next entry of the mode table, after the last the first again.
void next_screen_mode(App& a) {
    a.s.screen_mode = static_cast<uint8_t>((a.s.screen_mode + 1) % video::kModeCount);
    draw_mode_field(a);
}

void set_speed(App& a, uint8_t level) {
    a.s.speed = level;
    a.s.speed_label = speed_label(level);
}

// Reads a new mask straight from the keyboard, with Caps Lock on meanwhile.
void mask_entry(App& a) {
    for (int i = 1; i <= files::kSlots; ++i)
        a.list.artists[static_cast<size_t>(i)].assign(files::kArtistWidth, ' ');
    bool caps = runtime::caps_lock_on(*a.m);
    runtime::set_caps_lock(*a.m, true);
    video::set_colours(a.v, 3, 0);
    runtime::set_window(con(a), kMaskCol, kMaskRow, kMaskRight, kMaskRow);
    runtime::clear_window(con(a));

    std::string buffer;
    for (;;) {
        uint8_t ch = runtime::read_char(con(a));
        if (ch >= 'a' && ch <= 'z') ch = static_cast<uint8_t>(ch - 'a' + 'A');
        if (ch == 13) break;
        if (ch == 8) {
            if (!buffer.empty()) {
                buffer.pop_back();
                runtime::write(con(a), "\b \b");
            }
        } else if (buffer.size() < kMaskWidth) {
            runtime::write_char(con(a), ch);
            buffer.push_back(static_cast<char>(ch));
        }
    }

    runtime::clear_window(con(a));
    runtime::set_window(con(a), 1, 1, 80, 25);
    runtime::set_caps_lock(*a.m, caps);
    a.s.mask = buffer;
}

void new_mask(App& a) {
    mask_entry(a);
    draw_mask_field(a);
    files::scan_and_sort(a.list, a.s.mask);
    files::look_up_artists(a.list);
    files::clear_list_window(a.v);
    files::draw_from_top(a.list, a.v);
}

void info_screen(App& a, uint8_t own_key, void (*show)(video::Video&)) {
    video::hide_cursor(a.v);
    show(a.v);
    for (;;) {
        uint8_t code = keys::read_key(a.keys);
        if (code == keys::kEsc || code == own_key) break;
    }
    video::show_main_screen(a.v);
    draw_version_field(a);
    files::redraw(a.list, a.v);
    draw_mode_field(a);
    draw_speed_field(a);
    draw_mask_field(a);
}

Leave key_loop(App& a, std::string& report, int& code) {
    for (;;) {
        files::draw_artist_field(a.list, a.v);
        // A mouse action alone does not end this wait.
        while (!runtime::key_pressed(con(a))) {
        }
        uint8_t key = keys::read_key(a.keys);
        switch (key) {
        case keys::kSpace: new_mask(a); break;
        case keys::kTab: next_screen_mode(a); break;
        case keys::kLeft: speed_slower(a); break;
        case keys::kRight: speed_faster(a); break;
        case keys::kEsc:
        case keys::kCtrlC:
        case keys::kAltX: return Leave::Exit;
        case keys::kEnter: {
            ansi::RenderResult r =
                ansi::render(a.v, a.list.current_file, a.s.screen_mode, a.s.speed, a.list.dir);
            if (r.dos_error != 0) {
                code = r.dos_error;
                report = r.report;
                return Leave::Fatal;
            }
            return Leave::Viewed;
        }
        case keys::kF1: info_screen(a, keys::kF1, video::show_members_screen); break;
        case keys::kF2: info_screen(a, keys::kF2, video::show_sites_screen); break;
        case keys::kUp:
        case keys::kPgUp:
            if (a.list.index > 1) files::step_up(a.list, a.v);
            break;
        case keys::kDown:
        case keys::kPgDn:
            if (a.list.index < a.list.count) files::step_down(a.list, a.v);
            break;
        default: break;
        }
    }
}

}  // namespace

int exit_program(App& a) {
    video::set_colours(a.v, 7, 0);
    video::set_cursor_shape(a.v);
    runtime::set_num_lock(*a.m, a.s.saved_num);
    runtime::set_caps_lock(*a.m, a.s.saved_caps);
    runtime::set_scroll_lock(*a.m, a.s.saved_scroll);
    video::load_exit_font(a.v);
    runtime::clear_window(con(a));
    video::set_foreground(a.v, 9);
    runtime::write(con(a), kCredit);
    runtime::line_break(con(a));
    return 0;
}

std::string_view speed_label(uint8_t speed) {
    for (const SpeedRow& r : kSpeeds)
        if (r.level == speed) return r.label;
    return {};
}

void speed_slower(App& a) {
    if (a.s.speed < kSlowest) set_speed(a, static_cast<uint8_t>(a.s.speed + 1));
    draw_speed_field(a);
}

void speed_faster(App& a) {
    if (a.s.speed > 0) set_speed(a, static_cast<uint8_t>(a.s.speed - 1));
    draw_speed_field(a);
}

void start_up(App& a, pc::Machine& m) {
    a.m = &m;
    runtime::init(a.con, m);
    video::init(a.v, m, a.con);
    keys::start_up(a.keys, m, a.con);

    a.s = Settings{};
    video::hide_cursor(a.v);
    a.s.saved_num = runtime::num_lock_on(m);
    a.s.saved_caps = runtime::caps_lock_on(m);
    a.s.saved_scroll = runtime::scroll_lock_on(m);
    a.s.screen_mode = 0;
    set_speed(a, 1);
    a.s.mask = std::string(kDefaultMask);
}

int main_loop(App& a, std::string& report) {
    for (;;) {
        video::hide_cursor(a.v);
        video::set_mode(a.v, 0);  // the main screen is always drawn in entry 0
        video::load_menu_font(a.v);
        // The mode set brings the BIOS cursor back; the main screen has none.
        video::hide_cursor(a.v);
        video::show_main_screen(a.v);
        draw_version_field(a);
        draw_mode_field(a);
        draw_speed_field(a);
        draw_mask_field(a);
        if (a.s.first_pass) {
            files::scan_and_sort(a.list, a.s.mask);
            files::look_up_artists(a.list);
            files::draw_from_top(a.list, a.v);
        } else {
            files::redraw(a.list, a.v);
        }
        int code = 0;
        switch (key_loop(a, report, code)) {
        case Leave::Exit: return exit_program(a);
        case Leave::Fatal: return code;
        case Leave::Viewed: a.s.first_pass = false; break;
        }
    }
}

int run(App& a, pc::Machine& m, std::string& report, std::string_view mask) {
    start_up(a, m);
    a.s.mask = mask.substr(0, kMaskWidth);
    return main_loop(a, report);
}

int run(pc::Machine& m, std::string& report, std::string_view mask) {
    App a;
    return run(a, m, report, mask);
}

}  // namespace artshow::viewer
