#include "artshow/console/bios_video.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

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
    const int cols = m.columns;
    if (cols == 0) return;
    // Rows are bounded by video memory, not by the visible page: the
    // 25-row modes scroll a 26th row that lies just past it.
    const int max_row = int(pc::Machine::kVideoBytes / (2u * cols)) - 1;
    const int left = cl, top = ch;
    const int right = std::min<int>(dl, cols - 1), bottom = std::min<int>(dh, max_row);
    if (left > right || top > bottom) return;
    const int height = bottom - top + 1;
    const int lines = (al == 0 || al >= height) ? height : al;
    const size_t width = size_t(right - left + 1) * 2;
    auto at = [&](int row) { return m.video.data() + 2 * (size_t(row) * cols + left); };
    if (width == size_t(cols) * 2) {
        // Full rows lie back to back: one move for the whole block.
        if (top + lines <= bottom)
            std::memmove(at(top), at(top + lines), width * size_t(bottom - top - lines + 1));
    } else {
        for (int r = top; r + lines <= bottom; ++r) std::copy_n(at(r + lines), width, at(r));
    }
    for (int r = bottom - lines + 1; r <= bottom; ++r) {
        uint8_t* p = at(r);
        for (size_t i = 0; i < width; i += 2) {
            p[i] = ' ';
            p[i + 1] = bh;
        }
    }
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
