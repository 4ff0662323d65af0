#include "art/picture_text.h"

#include "pc/colour.h"
#include "pc/cp437.h"

namespace art {
namespace {

// One cell's colours as the SGR sequence gives them.
struct Look {
    uint32_t fg, bg;  // colour numbers 0-15, or 0xRRGGBB with truecolor
    bool blink;
    bool operator==(const Look&) const = default;
};

Look look_of(const Picture& p, size_t at, bool truecolor) {
    const Cell c = p.cells[at];
    const uint32_t fg_rgb = has_rgb(p) ? p.fg_rgb[at] : kNoRgb;
    const uint32_t bg_rgb = has_rgb(p) ? p.bg_rgb[at] : kNoRgb;
    const unsigned fg = pc::attr_fg(c.attr), bg = background_of(p, c);
    if (truecolor)
        return {fg_rgb != kNoRgb ? fg_rgb : p.palette[fg], bg_rgb != kNoRgb ? bg_rgb : p.palette[bg],
                blinks(p, c)};
    return {fg_rgb != kNoRgb ? pc::nearest_colour(fg_rgb) : fg,
            bg_rgb != kNoRgb ? pc::nearest_colour(bg_rgb) : bg, blinks(p, c)};
}

void add_colour(std::string& s, uint32_t colour, bool background, bool truecolor) {
    if (truecolor) {
        s += background ? ";48;2;" : ";38;2;";
        s += std::to_string(colour >> 16 & 0xFF) + ";" + std::to_string(colour >> 8 & 0xFF) + ";" +
             std::to_string(colour & 0xFF);
        return;
    }
    const unsigned base = (colour & pc::kBrightBit ? 90 : 30) + (background ? 10 : 0);
    s += ";" + std::to_string(base + pc::pc_to_sgr(colour));
}

}  // namespace

std::string picture_text(const Picture& p, bool truecolor) {
    std::string s;
    for (int r = 0, n = rows(p); r < n; ++r) {
        const size_t first = size_t(r) * size_t(p.columns);
        Look last{};
        for (size_t at = first; at < first + size_t(p.columns); ++at) {
            const Look l = look_of(p, at, truecolor);
            if (at == first || !(l == last)) {
                s += "\x1b[0";
                add_colour(s, l.fg, false, truecolor);
                add_colour(s, l.bg, true, truecolor);
                if (l.blink) s += ";5";
                s += 'm';
                last = l;
            }
            pc::append_utf8(s, pc::cp437_to_unicode(p.cells[at].ch));
        }
        s += "\x1b[0m\n";
    }
    return s;
}

}  // namespace art
