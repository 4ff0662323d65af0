// The video services of the emulated adapter declared in machine.h.
#include <algorithm>
#include <cstring>

#include "pc/machine.h"

namespace pc {

void fill_cells(Machine& m, uint32_t at, uint32_t count, uint8_t ch, uint8_t attr) {
    if (at >= Machine::kVideoBytes) return;
    count = std::min(count, (Machine::kVideoBytes - at) / 2);
    uint8_t* p = video_to_store(m) + at;
    // Four cells a store: the viewer blanks all of video memory before every
    // file it shows.
    const uint8_t four[8] = {ch, attr, ch, attr, ch, attr, ch, attr};
    uint32_t i = 0;
    for (; i + 4 <= count; i += 4, p += sizeof four) std::memcpy(p, four, sizeof four);
    for (; i < count; ++i, p += 2) {
        p[0] = ch;
        p[1] = attr;
    }
}

namespace {

// INT 10h functions 06h and 07h: the rectangle's rows move `lines` up or down
// and the rows they leave come in blank.
void scroll(Machine& m, bool up, uint8_t lines, uint8_t attr, uint8_t top, uint8_t left, uint8_t bottom,
            uint8_t right) {
    const int cols = m.columns;
    if (cols == 0) return;
    // The 25-row modes scroll a 26th row that lies just past the page.
    const int max_row = int(Machine::kVideoBytes / (2u * cols)) - 1;
    const int r = std::min<int>(right, cols - 1), b = std::min<int>(bottom, max_row);
    if (left > r || top > b) return;
    const int height = b - top + 1;
    const int n = (lines == 0 || lines >= height) ? height : lines;
    const uint32_t width = uint32_t(r - left + 1);
    auto at = [&](int row) { return 2 * cell_index(cols, left + 1u, row + 1u); };
    const int kept = height - n;  // rows that move
    const int from = up ? top + n : top, to = up ? top : top + n;
    if (width == uint32_t(cols)) {
        // Full rows lie back to back: one move for the whole block.
        if (kept > 0) std::memmove(&m.video[at(to)], &m.video[at(from)], 2 * width * uint32_t(kept));
    } else if (up) {
        for (int i = 0; i < kept; ++i) std::memmove(&m.video[at(to + i)], &m.video[at(from + i)], 2 * width);
    } else {
        for (int i = kept - 1; i >= 0; --i)
            std::memmove(&m.video[at(to + i)], &m.video[at(from + i)], 2 * width);
    }
    const int blank = up ? b - n + 1 : top;
    for (int row = blank; row < blank + n; ++row) fill_cells(m, at(row), width, ' ', attr);
}

}  // namespace

void scroll_up(Machine& m, uint8_t lines, uint8_t attr, uint8_t top, uint8_t left, uint8_t bottom,
               uint8_t right) {
    scroll(m, true, lines, attr, top, left, bottom, right);
}

void scroll_down(Machine& m, uint8_t lines, uint8_t attr, uint8_t top, uint8_t left, uint8_t bottom,
                 uint8_t right) {
    scroll(m, false, lines, attr, top, left, bottom, right);
}

}  // namespace pc
