#include "pc/frame_renderer.h"

#include <algorithm>
#include <array>

#include "pc/colour.h"
#include "pc/cp437.h"

namespace pc {
namespace {

void append_num(std::string& out, unsigned v) {
    char buf[12];
    int n = 0;
    do {
        buf[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    while (n > 0) out += buf[--n];
}

void append_rgb(std::string& out, uint32_t rgb) {
    append_num(out, rgb >> 16 & 0xFF);
    out += ';';
    append_num(out, rgb >> 8 & 0xFF);
    out += ';';
    append_num(out, rgb & 0xFF);
}

void append_colour(std::string& out, const FrameRenderer& r, bool background, int colour) {
    if (r.truecolor) {
        out += background ? "48;2;" : "38;2;";
        append_rgb(out, kVgaPalette[colour]);
    } else if (background) {
        append_num(out, 40u + pc_to_sgr(colour));
    } else if (r.bright_as_bold) {
        append_num(out, 30u + pc_to_sgr(colour));   // the bright bit goes by bold
    } else {
        append_num(out, unsigned((colour < 8 ? 30 : 90) + pc_to_sgr(colour)));
    }
}

// From pen `from` (-1: unknown) to attribute `to`: only what differs, or a
// reset and everything when the terminal's state is unknown.
void append_sgr(std::string& out, const FrameRenderer& r, int from, uint8_t to) {
    out += "\x1b[";
    const size_t start = out.size();
    const auto sep = [&] {
        if (out.size() != start) out += ';';
    };
    const bool known = from >= 0;
    const auto was = static_cast<uint8_t>(known ? from : 0);
    if (!known) out += '0';
    if (attr_blinks(to) != (known && attr_blinks(was))) {
        sep();
        out += attr_blinks(to) ? "5" : "25";
    }
    // Bright text as bold: the bold state is part of the colour.
    const uint8_t colour_bits = r.bright_as_bold ? 0x07 : 0x0F;
    if (r.bright_as_bold && (attr_fg(to) >= 8) != (known && attr_fg(was) >= 8)) {
        sep();
        out += attr_fg(to) >= 8 ? "1" : "22";
    }
    if (!known || (attr_fg(to) & colour_bits) != (attr_fg(was) & colour_bits)) {
        sep();
        append_colour(out, r, false, attr_fg(to));
    }
    if (!known || attr_bg(to) != attr_bg(was)) {
        sep();
        append_colour(out, r, true, attr_bg(to));
    }
    out += 'm';
}

void append_goto(std::string& out, int col, int row) {  // 0-based; 1 is the default
    out += "\x1b[";
    if (row > 0 || col > 0) append_num(out, unsigned(row + 1));
    if (col > 0) {
        out += ';';
        append_num(out, unsigned(col + 1));
    }
    out += 'H';
}

// Moves the terminal's cursor to (col, row) the shortest way it knows: a
// jump, a step right, or carriage return and line feed (never on the last
// row, so nothing scrolls).
void append_move(FrameRenderer& r, std::string& out, int col, int row) {
    std::string jump;
    append_goto(jump, col, row);
    std::string step;
    if (r.at_row == row && r.at_col >= 0 && col > r.at_col) {
        step = "\x1b[";
        if (col - r.at_col > 1) append_num(step, unsigned(col - r.at_col));
        step += 'C';
    } else if (col == 0 && r.at_row == row) {
        step = "\r";
    } else if (col == 0 && r.at_row >= 0 && row == r.at_row + 1) {
        step = "\r\n";
    }
    out += !step.empty() && step.size() < jump.size() ? step : jump;
}

// A blank shows its background only: its foreground and blink change nothing
// (unless the renderer is exact).
bool looks_same(const FrameRenderer& r, char32_t g1, uint8_t a1, char32_t g2, uint8_t a2) {
    return g1 == g2 && (a1 == a2 || (!r.exact && g1 == U' ' && attr_bg(a1) == attr_bg(a2)));
}

void emit_cell(FrameRenderer& r, std::string& out, int col, int row, char32_t g, uint8_t a) {
    if (!r.exact && g == U' ' && r.pen >= 0 && attr_bg(uint8_t(r.pen)) == attr_bg(a)) a = uint8_t(r.pen);
    if (r.pen != a) {
        append_sgr(out, r, r.pen, a);
        r.pen = a;
    }
    append_utf8(out, g);
    size_t i = size_t(row) * size_t(r.cols) + size_t(col);
    r.glyphs[i] = g;
    r.attrs[i] = a;
    // Auto-wrap is off: after the last column the cursor stays put.
    r.at_col = col + 1 < r.cols ? col + 1 : -1;
}

// One number per row of cells, to find rows that moved.
uint64_t row_hash(const char32_t* glyphs, const uint8_t* attrs, int cols) {
    uint64_t h = 1469598103934665603ull;
    for (int c = 0; c < cols; ++c) {
        const uint8_t a = glyphs[c] == U' ' ? attrs[c] & 0x70 : attrs[c];  // as looks_same sees it
        h = (h ^ (uint64_t(glyphs[c]) << 8 | a)) * 1099511628211ull;
    }
    return h;
}

// When the machine's screen is what the terminal shows moved up by some rows
// (art that scrolls), one terminal scroll and the new rows cost less than
// sending every row again. Rows are the unit of that estimate.
void scroll_if_shorter(FrameRenderer& r, std::string& out) {
    const int cols = r.cols, rows = r.rows;
    if (rows < 2) return;
    std::vector<uint64_t> now(static_cast<size_t>(rows)), was(static_cast<size_t>(rows));
    int changed = 0;
    for (int row = 0; row < rows; ++row) {
        const size_t at = size_t(row) * size_t(cols);
        now[size_t(row)] = row_hash(&r.next_glyphs[at], &r.next_attrs[at], cols);
        was[size_t(row)] = row_hash(&r.glyphs[at], &r.attrs[at], cols);
        changed += now[size_t(row)] != was[size_t(row)];
    }
    if (changed < 2) return;
    int best_k = 0, best_cost = changed - 1;  // a scroll must save a row at least
    for (int k = 1; k < rows; ++k) {
        int cost = k;  // the rows that come in at the bottom
        for (int row = 0; row + k < rows; ++row) cost += now[size_t(row)] != was[size_t(row + k)];
        if (cost < best_cost) best_cost = cost, best_k = k;
    }
    if (best_k == 0) return;
    const size_t moved = size_t(rows - best_k) * size_t(cols), by = size_t(best_k) * size_t(cols);
    // Blanks scrolled in take the pen's background (as every terminal with
    // back-colour erase does): with the pen of a blank among the rows that
    // come in, those rows need only what differs from such blanks drawn.
    size_t blank = moved;
    while (blank < r.next_glyphs.size() && r.next_glyphs[blank] != U' ') ++blank;
    const bool blank_in = blank < r.next_glyphs.size();
    const uint8_t blank_attr = blank_in ? r.next_attrs[blank] : 0;
    if (blank_in) {
        if (r.pen != blank_attr) append_sgr(out, r, r.pen, blank_attr);
        r.pen = blank_attr;
        out += "\x1b[";
    } else {
        out += "\x1b[0m\x1b[";
        r.pen = -1;
    }
    append_num(out, unsigned(best_k));
    out += 'S';
    std::copy(r.glyphs.begin() + std::ptrdiff_t(by), r.glyphs.end(), r.glyphs.begin());
    std::copy(r.attrs.begin() + std::ptrdiff_t(by), r.attrs.end(), r.attrs.begin());
    // Else unknown: U+0000 is never a shown glyph.
    std::fill(r.glyphs.begin() + std::ptrdiff_t(moved), r.glyphs.end(), blank_in ? U' ' : U'\0');
    std::fill(r.attrs.begin() + std::ptrdiff_t(moved), r.attrs.end(), blank_in ? blank_attr : uint8_t{0});
}

}  // namespace

void choose_colours(FrameRenderer& r, const char* term, const char* colorterm) {
    const std::string_view t = term ? term : "", ct = colorterm ? colorterm : "";
    r.bright_as_bold = t == "linux" || t.starts_with("linux-");
    r.truecolor = !r.bright_as_bold && (ct == "truecolor" || ct == "24bit");
}

int visible_rows(const Machine& m) {
    if (m.columns == 0) return 0;
    int fit = int(Machine::kVideoBytes / (2u * m.columns));
    return m.rows < fit ? m.rows : fit;
}


char32_t shown_glyph(const Machine& m, uint8_t ch) {
    char32_t u = m.font ? m.font->unicode[ch] : cp437_to_unicode(ch);
    if (u == 0) return U' ';
    if (u < 0x20 || (u >= 0x7F && u < 0xA0) || (u >= 0xD800 && u < 0xE000) || u > 0x10FFFF)
        return U'?';
    return u;
}

bool render_frame(FrameRenderer& r, const Machine& m, std::string& out) {
    const size_t start = out.size();
    const int cols = m.columns, rows = visible_rows(m);

    if (!r.valid || !r.notice.empty() || r.cols != cols || r.rows != rows) {
        // Unknown content: clear, then every cell counts as changed.
        out += "\x1b[?7l\x1b[0m\x1b[H\x1b[2J";
        r.cols = cols;
        r.rows = rows;
        r.glyphs.assign(size_t(cols) * size_t(rows), U'\0');  // never a shown glyph
        r.attrs.assign(size_t(cols) * size_t(rows), 0);
        r.pen = -1;  // the reset gives the terminal's defaults, not a PC colour
        r.at_col = r.at_row = 0;
        r.notice.clear();
        r.valid = true;
    }

    const size_t cells_shown = size_t(cols) * size_t(rows);
    r.next_glyphs.resize(cells_shown);
    r.next_attrs.resize(cells_shown);
    for (size_t i = 0; i < cells_shown; ++i) {
        r.next_glyphs[i] = shown_glyph(m, m.video[2 * i]);
        r.next_attrs[i] = m.video[2 * i + 1];
    }
    scroll_if_shorter(r, out);

    for (int row = 0; row < rows; ++row) {
        const size_t base = size_t(row) * size_t(cols);
        for (int col = 0; col < cols; ++col) {
            const char32_t g = r.next_glyphs[base + col];
            const uint8_t a = r.next_attrs[base + col];
            if (looks_same(r, r.glyphs[base + col], r.attrs[base + col], g, a)) continue;
            if (r.at_row != row || r.at_col < 0 || r.at_col > col) {
                append_move(r, out, col, row);
            } else if (r.at_col < col) {
                // A short run of unchanged cells is cheaper to rewrite than a move.
                if (col - r.at_col > 3) {
                    append_move(r, out, col, row);
                } else {
                    for (int k = r.at_col; k < col; ++k)
                        emit_cell(r, out, k, row, r.glyphs[base + k], r.attrs[base + k]);
                }
            }
            r.at_row = row;
            emit_cell(r, out, col, row, g, a);
        }
    }

    const bool visible = m.cursor_start <= m.cursor_end && m.cursor_col < cols && m.cursor_row < rows;
    if (visible) {
        if (r.at_col != m.cursor_col || r.at_row != m.cursor_row) {
            append_move(r, out, m.cursor_col, m.cursor_row);
            r.at_col = m.cursor_col;
            r.at_row = m.cursor_row;
        }
        if (r.cursor_shown != 1) out += "\x1b[?25h";
        r.cursor_shown = 1;
    } else {
        if (r.cursor_shown != 0) out += "\x1b[?25l";
        r.cursor_shown = 0;
    }
    return out.size() != start;
}

bool render_notice(FrameRenderer& r, std::string_view text, std::string& out) {
    if (r.valid && r.notice == text) return false;
    out += "\x1b[?25l\x1b[0m\x1b[H\x1b[2J";
    int row = 0;
    for (char c : text) {  // our own message; still keep it to plain characters
        if (c == '\n') append_goto(out, 0, ++row);
        else out += (c >= 0x20 && c < 0x7F) ? c : '?';
    }
    r.notice = std::string(text);
    r.valid = true;
    r.pen = -1;
    r.at_col = r.at_row = -1;
    r.cursor_shown = 0;
    return true;
}

}  // namespace pc
