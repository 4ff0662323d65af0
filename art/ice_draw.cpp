// iCE Draw (.IDF): a header with the drawing's corners, cells with runs of
// one cell, then the font and the palette at the end. iCE colours always.
#include "art/reading.h"

namespace art {
namespace {

constexpr size_t kHeaderBytes = 12;
constexpr size_t kFontBytes = 256 * 16;
constexpr size_t kPaletteBytes = 16 * 3;

}  // namespace

Reading read_ice_draw(std::span<const uint8_t> b, Picture& p) {
    Reading r;
    if (b.size() < kHeaderBytes + kFontBytes + kPaletteBytes || b[0] != 0x04) {
        r.error =
            b.size() > 0 && b[0] != 0x04 ? "no iCE Draw header" : "cut short: no font and palette at its end";
        return r;
    }
    const int x1 = reading::word_at(b, 4), x2 = reading::word_at(b, 8);
    if (x2 < x1 || x2 - x1 + 1 > kMaxColumns) {
        r.error = "its header gives columns " + std::to_string(x1) + " to " + std::to_string(x2);
        return r;
    }
    p.columns = x2 - x1 + 1;
    p.ice = true;
    const size_t font_at = b.size() - kFontBytes - kPaletteBytes;
    p.font = reading::font_of(b.subspan(font_at, kFontBytes), 16, 256);
    for (size_t i = 0; i < p.palette.size(); ++i)
        p.palette[i] = reading::rgb_of_dac(&b[font_at + kFontBytes + 3 * i]);
    reading::Filler fill{p};
    size_t at = kHeaderBytes;
    while (font_at - at >= 2) {
        size_t count = 1;
        Cell c{b[at], b[at + 1]};
        // 01h 00h, a 16-bit count, the cell: that cell count times.
        if (b[at] == 0x01 && b[at + 1] == 0x00) {
            if (font_at - at < 6) break;
            count = reading::word_at(b, at + 2);
            c = {b[at + 4], b[at + 5]};
            at += 6;
        } else {
            at += 2;
        }
        for (; count > 0; --count)
            if (!fill.put(c)) {
                r.error = reading::too_tall(p.columns);
                return r;
            }
    }
    return r;
}

}  // namespace art
