#include "art/ansi_canvas.h"

#include <algorithm>
#include <array>

#include "pc/colour.h"
#include "pc/dos_file.h"

namespace art {
namespace {

constexpr uint8_t kEsc = 0x1B;
using pc::dos::kEndOfFile;
// A sequence longer than this is no sequence an editor writes: it is dropped.
constexpr size_t kMaxSequence = 64;
constexpr size_t kMaxParameters = 16;
constexpr int kMaxValue = 65535;

// The pen: what the next character is drawn in.
struct Pen {
    uint8_t fg = 7, bg = 0;  // PC colours 0-7
    bool bold = false, blink = false, invert = false;
    uint32_t fg_rgb = kNoRgb, bg_rgb = kNoRgb;
};

struct Canvas {
    Picture& p;
    int columns;
    int column = 0, row = 0;
    int saved_column = 0, saved_row = 0;
    Pen pen;
    std::string error;
};

// The picture's rows down to `row`; false when it may not be so tall.
bool reach(Canvas& c, int row) {
    while (rows(c.p) <= row)
        if (!add_row(c.p)) return false;
    return true;
}

void use_rgb(Picture& p) {
    if (has_rgb(p)) return;
    p.fg_rgb.assign(p.cells.size(), kNoRgb);
    p.bg_rgb.assign(p.cells.size(), kNoRgb);
}

void put(Canvas& c, uint8_t ch) {
    if (!c.error.empty()) return;
    if (!reach(c, c.row)) {
        c.error = "the art is taller than " + std::to_string(rows(c.p)) + " rows of " +
                  std::to_string(c.columns) + " columns";
        return;
    }
    const Pen& pen = c.pen;
    unsigned fg = pen.fg | (pen.bold ? 8u : 0u), bg = pen.bg | (pen.blink ? 8u : 0u);
    uint32_t fg_rgb = pen.fg_rgb, bg_rgb = pen.bg_rgb;
    if (pen.invert) {
        fg = pen.bg | (pen.bold ? 8u : 0u);
        bg = pen.fg | (pen.blink ? 8u : 0u);
        std::swap(fg_rgb, bg_rgb);
    }
    const size_t at = size_t(c.row) * size_t(c.columns) + size_t(c.column);
    c.p.cells[at] = Cell{ch, uint8_t(fg | bg << pc::kBackgroundShift)};
    if (fg_rgb != kNoRgb || bg_rgb != kNoRgb) use_rgb(c.p);
    if (has_rgb(c.p)) {
        c.p.fg_rgb[at] = fg_rgb;
        c.p.bg_rgb[at] = bg_rgb;
    }
    ++c.column;
}

// The colour of xterm's 256-colour index n, 16 and up.
uint32_t rgb_of_index(unsigned n) {
    if (n >= 232) {
        const uint32_t grey = 8 + 10 * (n - 232);
        return grey << 16 | grey << 8 | grey;
    }
    constexpr std::array<uint32_t, 6> kLevel = {0, 95, 135, 175, 215, 255};
    n -= 16;
    return kLevel[n / 36] << 16 | kLevel[n / 6 % 6] << 8 | kLevel[n % 6];
}

struct Parameters {
    std::array<int, kMaxParameters> v{};
    std::array<bool, kMaxParameters> given{};
    size_t count = 1;
    int at(size_t i, int fallback) const { return i < count && given[i] ? v[i] : fallback; }
};

// SGR 38 or 48 from parameter i: 5;N or 2;R;G;B. Returns the parameters used.
size_t extended_colour(Canvas& c, const Parameters& ps, size_t i, bool foreground) {
    Pen& pen = c.pen;
    uint8_t& colour = foreground ? pen.fg : pen.bg;
    uint32_t& rgb = foreground ? pen.fg_rgb : pen.bg_rgb;
    const int kind = ps.at(i + 1, -1);
    if (kind == 5 && i + 2 < ps.count) {
        const unsigned n = unsigned(std::min(ps.at(i + 2, 0), 255));
        if (n < 16) {
            colour = pc::sgr_to_pc(n);
            (foreground ? pen.bold : pen.blink) = n >= 8;
            rgb = kNoRgb;
        } else {
            rgb = rgb_of_index(n);
        }
        return 2;
    }
    if (kind == 2 && i + 4 < ps.count) {
        rgb = 0;
        for (size_t k = 2; k <= 4; ++k) rgb = rgb << 8 | uint32_t(std::min(ps.at(i + k, 0), 255));
        return 4;
    }
    return 0;
}

void select_graphics(Canvas& c, const Parameters& ps) {
    Pen& pen = c.pen;
    for (size_t i = 0; i < ps.count; ++i) {
        if (!ps.given[i]) continue;
        const int v = ps.v[i];
        if (v == 0) pen = Pen{};
        else if (v == 1) {
            pen.bold = true;
            pen.fg_rgb = kNoRgb;
        } else if (v == 5) {
            pen.blink = true;
            pen.bg_rgb = kNoRgb;
        } else if (v == 7) pen.invert = true;
        else if (v == 22) pen.bold = false;
        else if (v == 25) pen.blink = false;
        else if (v == 27) pen.invert = false;
        else if (v >= 30 && v <= 37) {
            pen.fg = pc::sgr_to_pc(unsigned(v - 30));
            pen.fg_rgb = kNoRgb;
        } else if (v == 39) {
            pen.fg = 7;
            pen.fg_rgb = kNoRgb;
        } else if (v >= 40 && v <= 47) {
            pen.bg = pc::sgr_to_pc(unsigned(v - 40));
            pen.bg_rgb = kNoRgb;
        } else if (v == 49) {
            pen.bg = 0;
            pen.bg_rgb = kNoRgb;
        } else if (v == 38 || v == 48) i += extended_colour(c, ps, i, v == 38);
    }
}

void erase_in_line(Canvas& c, int how) {
    if (c.row >= rows(c.p)) return;  // nothing drawn there: black already
    const int from = how == 0 ? std::min(c.column, c.columns) : 0;
    const int to = how == 1 ? std::min(c.column + 1, c.columns) : c.columns;
    Cell* r = row(c.p, c.row);
    for (int x = from; x < to; ++x) {
        r[x] = Cell{' ', 0x00};
        if (has_rgb(c.p)) {
            const size_t at = size_t(c.row) * size_t(c.columns) + size_t(x);
            c.p.fg_rgb[at] = c.p.bg_rgb[at] = kNoRgb;
        }
    }
}

void act(Canvas& c, uint8_t final, const Parameters& ps, bool private_marker) {
    const int n = std::max(ps.at(0, 1), 1);
    switch (final) {
    case 'A': c.row = std::max(c.row - n, 0); break;
    case 'B': c.row = std::min(c.row + n, kMaxRows); break;
    case 'C': c.column = std::min(c.column + n, c.columns); break;  // the last column, then the next row
    case 'D': c.column = std::max(c.column - n, 0); break;
    case 'H':
    case 'f':
        c.row = std::min(std::max(ps.at(0, 1), 1) - 1, kMaxRows);
        c.column = std::min(std::max(ps.at(1, 1), 1) - 1, c.columns - 1);
        break;
    case 'J':
        if (ps.at(0, 0) == 2) {  // a new canvas
            c.p.cells.clear();
            c.p.fg_rgb.clear();
            c.p.bg_rgb.clear();
            c.row = c.column = 0;
        }
        break;
    case 'K': erase_in_line(c, ps.at(0, 0)); break;
    case 'm':
        if (!private_marker) select_graphics(c, ps);
        break;
    case 's':
        c.saved_column = c.column;
        c.saved_row = c.row;
        break;
    case 'u':
        c.column = c.saved_column;
        c.row = c.saved_row;
        break;
    case 't':  // PabloDraw: ESC[0;R;G;Bt the background, ESC[1;R;G;Bt the foreground
        if (ps.count >= 4 && (ps.at(0, -1) == 0 || ps.at(0, -1) == 1)) {
            uint32_t rgb = 0;
            for (size_t k = 1; k <= 3; ++k) rgb = rgb << 8 | uint32_t(std::min(ps.at(k, 0), 255));
            (ps.at(0, 0) == 1 ? c.pen.fg_rgb : c.pen.bg_rgb) = rgb;
        }
        break;
    default: break;  // modes, and what an editor does not write
    }
}

// The control sequence at b[i] (just past ESC [). Returns where the text goes on.
size_t sequence(Canvas& c, std::span<const uint8_t> b, size_t i) {
    Parameters ps;
    bool private_marker = false;
    const size_t start = i;
    for (; i < b.size() && i - start < kMaxSequence; ++i) {
        const uint8_t x = b[i];
        if (x >= '0' && x <= '9') {
            if (ps.count <= kMaxParameters) {
                int& v = ps.v[ps.count - 1];
                v = std::min(v * 10 + (x - '0'), kMaxValue);
                ps.given[ps.count - 1] = true;
            }
        } else if (x == ';') {
            ++ps.count;
        } else if (x >= 0x3C && x <= 0x3F) {
            private_marker = true;
        } else if (x >= 0x40 && x <= 0x7E) {
            ps.count = std::min(ps.count, kMaxParameters);
            act(c, x, ps, private_marker);
            return i + 1;
        } else if (x < 0x20 || x > 0x7E) {
            return i;  // no sequence after all: the byte is text again
        }              // intermediate bytes change nothing here
    }
    return i;
}

}  // namespace

std::string read_ansi_canvas(std::span<const uint8_t> b, int columns, Picture& p) {
    p = Picture{};
    p.columns = std::clamp(columns, 1, kMaxColumns);
    Canvas c{p, p.columns, 0, 0, 0, 0, Pen{}, ""};
    for (size_t i = 0; i < b.size() && c.error.empty();) {
        if (c.column >= c.columns) {  // past the last column: the next row
            c.column = 0;
            c.row = std::min(c.row + 1, kMaxRows);
        }
        const uint8_t x = b[i++];
        if (x == kEndOfFile) break;
        if (x == '\n') {
            c.row = std::min(c.row + 1, kMaxRows);
            c.column = 0;
        } else if (x == '\r') {
            c.column = 0;
        } else if (x == '\t') {
            c.column = std::min((c.column / 8 + 1) * 8, c.columns);
        } else if (x == kEsc) {
            if (i < b.size() && b[i] == '[') i = sequence(c, b, i + 1);
            // An ESC without its bracket is dropped.
        } else {
            put(c, x);
        }
    }
    if (p.cells.empty()) add_row(p);
    return c.error;
}

}  // namespace art
