// TundraDraw (.TND): a stream of characters on rows of a fixed width, with
// commands for a position and for 24-bit colours. The colours are kept as
// they are for PNG and GIF; the attributes hold the nearest VGA colours for
// the screens (with bright backgrounds: the format has no blinking).
#include <algorithm>
#include <string_view>

#include "art/reading.h"
#include "pc/colour.h"

namespace art {
namespace {

constexpr size_t kHeaderBytes = 9;  // 24, "TUNDRA24"
enum Command : uint8_t { kPosition = 1, kForeground = 2, kBackground = 4, kBoth = 6 };

uint32_t big_endian(std::span<const uint8_t> b, size_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}
// A colour as the file keeps it: a byte not used, then red, green, blue.
uint32_t colour_at(std::span<const uint8_t> b, size_t at) { return big_endian(b, at) & 0xFF'FFFF; }

}  // namespace

Reading read_tundra(std::span<const uint8_t> b, const sauce::Record* rec, Picture& p) {
    Reading r;
    constexpr std::string_view kHeader = "\x18TUNDRA24";
    if (b.size() < kHeaderBytes || !std::equal(kHeader.begin(), kHeader.end(), b.begin(),
                                               [](char c, uint8_t u) { return uint8_t(c) == u; })) {
        r.error = "it has no TUNDRA24 header";
        return r;
    }
    p.columns = rec && sauce::width(*rec) > 0 ? std::min(sauce::width(*rec), kMaxColumns) : 80;
    p.ice = true;
    p.fg_rgb.clear();
    p.bg_rgb.clear();
    uint32_t fg = 0, bg = 0;  // the format starts on black
    size_t column = 0, row = 0;
    for (size_t i = kHeaderBytes; i < b.size(); ++i) {
        if (column == size_t(p.columns)) {
            column = 0;
            ++row;
        }
        uint8_t ch = b[i];
        const size_t left = b.size() - i - 1;  // bytes after the command's
        const bool cut = (ch == kPosition && left < 8) ||
                         ((ch == kForeground || ch == kBackground) && left < 5) || (ch == kBoth && left < 9);
        if (cut) {
            r.notes.push_back("its last command is cut short, left out");
            break;
        }
        if (ch == kPosition) {
            row = big_endian(b, i + 1);
            column = std::min<size_t>(big_endian(b, i + 5), size_t(p.columns) - 1);
            i += 8;
            continue;
        }
        if (ch == kForeground || ch == kBackground) {
            (ch == kForeground ? fg : bg) = colour_at(b, i + 2);
            ch = b[i + 1];
            i += 5;
        } else if (ch == kBoth) {
            fg = colour_at(b, i + 2);
            bg = colour_at(b, i + 6);
            ch = b[i + 1];
            i += 9;
        }
        if (row >= size_t(row_limit(p.columns))) {
            r.error = reading::too_tall(p.columns);
            return r;
        }
        while (size_t(rows(p)) <= row) add_row(p);
        if (!has_rgb(p)) {
            p.fg_rgb.assign(p.cells.size(), kNoRgb);
            p.bg_rgb.assign(p.cells.size(), kNoRgb);
        }
        const size_t at = row * size_t(p.columns) + column;
        p.cells[at] =
            Cell{ch, uint8_t(pc::nearest_colour(fg) | pc::nearest_colour(bg) << pc::kBackgroundShift)};
        p.fg_rgb[at] = fg;
        p.bg_rgb[at] = bg;
        ++column;
    }
    return r;
}

}  // namespace art
