#include "artshow/console/bios_video.h"

#include <array>
#include <cstdint>

namespace artshow::console::bios {

namespace {

// Mode 21h is given the 60 rows that its drawing uses, like the other
// extended modes whose last row is the scroll row.
constexpr auto kModes = std::to_array<Geometry>({
    //  mode  columns rows
    {0x03, 80, 25},
    {0x4E, 80, 60},
    {0x21, 132, 60},
    {0x2A, 100, 40},
    {0x22, 132, 40},
    {0x23, 132, 25},
    {0x2C, 80, 25},
});
static_assert(kModes.size() == 7);

void record(CallLog* log, const Call& c) {
    if (log) log->push_back(c);
}

}  // namespace

bool mode_geometry(uint8_t mode, Geometry& out) {
    for (const Geometry& g : kModes) {
        if (g.mode == mode) {
            out = g;
            return true;
        }
    }
    return false;
}

void set_mode(pc::Machine& m, uint8_t al, CallLog* log) {
    record(log, {.ah = 0x00, .al = al});
    Geometry g{};
    if (!mode_geometry(al & 0x7F, g)) return;
    pc::set_video_mode(m, g.mode, g.columns, g.rows, (al & 0x80) != 0);
}

void set_cursor_shape(pc::Machine& m, uint8_t ch, uint8_t cl, CallLog* log) {
    record(log, {.ah = 0x01, .ch = ch, .cl = cl, .cx = uint16_t(ch << 8 | cl)});
    m.cursor_start = ch;
    m.cursor_end = cl;
}

void set_display_page(pc::Machine& m, uint8_t al, CallLog* log) {
    record(log, {.ah = 0x05, .al = al});
    m.page = al;
}

void scroll_up(pc::Machine& m, uint8_t al, uint8_t bh, uint8_t ch, uint8_t cl, uint8_t dh,
               uint8_t dl, CallLog* log) {
    record(log, {.ah = 0x06, .al = al, .bh = bh, .ch = ch, .cl = cl, .dh = dh, .dl = dl,
                 .cx = uint16_t(ch << 8 | cl), .dx = uint16_t(dh << 8 | dl)});
    pc::scroll_up(m, al, bh, ch, cl, dh, dl);
}

void load_user_font(pc::Machine& m, const pc::Font& font, uint16_t cx, uint16_t dx, uint8_t bl,
                    uint8_t bh, CallLog* log) {
    record(log, {.ah = 0x11, .al = 0x10, .bh = bh, .bl = bl, .cx = cx, .dx = dx, .font = &font});
    // The host shows one whole font at a time; a partial load or another
    // block is beyond what it can show.
    if (cx != 256 || dx != 0 || bl != 0 || bh == 0) return;
    m.font = &font;
    m.rows = static_cast<uint8_t>(400 / bh);
}

}  // namespace artshow::console::bios
