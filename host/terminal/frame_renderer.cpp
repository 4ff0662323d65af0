#include "host/terminal/frame_renderer.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "pc/colour.h"
#include "pc/cp437.h"

namespace host {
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

uint8_t bg_of(const FrameRenderer& r, uint8_t attr) { return pc::attr_bg(attr, r.ice); }
bool blinks(const FrameRenderer& r, uint8_t attr) { return pc::attr_blinks(attr, r.ice); }
uint8_t bg_bits(const FrameRenderer& r) { return pc::background_bits(r.ice); }

void append_colour(std::string& out, const FrameRenderer& r, bool background, int colour) {
    if (r.truecolor) {
        out += background ? "48;2;" : "38;2;";
        append_rgb(out, pc::kVgaPalette[colour]);
    } else if (background) {
        // The Linux console has no bright backgrounds: the dark one keeps the
        // text readable, where blink would make it flash.
        if (colour >= 8 && r.bright_as_bold) colour -= 8;
        append_num(out, unsigned((colour < 8 ? 40 : 100) + pc::pc_to_sgr(colour & 7)));
    } else if (r.bright_as_bold) {
        append_num(out, 30u + pc::pc_to_sgr(colour));  // the bright bit goes by bold
    } else {
        append_num(out, unsigned((colour < 8 ? 30 : 90) + pc::pc_to_sgr(colour)));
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
    if (blinks(r, to) != (known && blinks(r, was))) {
        sep();
        out += blinks(r, to) ? "5" : "25";
    }
    // Bright text as bold: the bold state is part of the colour.
    const uint8_t colour_bits =
        r.bright_as_bold ? pc::kForegroundColour : uint8_t(pc::kBrightBit | pc::kForegroundColour);
    if (r.bright_as_bold && (pc::attr_fg(to) >= 8) != (known && pc::attr_fg(was) >= 8)) {
        sep();
        out += pc::attr_fg(to) >= 8 ? "1" : "22";
    }
    if (!known || (pc::attr_fg(to) & colour_bits) != (pc::attr_fg(was) & colour_bits)) {
        sep();
        append_colour(out, r, false, pc::attr_fg(to));
    }
    if (!known || bg_of(r, to) != bg_of(r, was)) {
        sep();
        append_colour(out, r, true, bg_of(r, to));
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

void append_csi(std::string& out, unsigned n, char final) {  // n of 1 is the default
    out += "\x1b[";
    if (n != 1) append_num(out, n);
    out += final;
}

// Moves the terminal's cursor to (col, row) the shortest way it knows: a
// jump, or steps from where it is (carriage return, line feed, relative
// moves). A line feed only from a row with one below, so nothing scrolls.
// From (at_col, at_row), either -1 when unknown.
std::string shortest_move(int at_col, int at_row, int col, int row) {
    std::string best;
    append_goto(best, col, row);
    const auto consider = [&](const std::string& s) {
        if (s.size() < best.size()) best = s;
    };
    if (at_row >= 0) {
        std::string down;  // to the row, column unchanged
        if (row > at_row) append_csi(down, unsigned(row - at_row), 'B');
        else if (row < at_row) append_csi(down, unsigned(at_row - row), 'A');
        std::string across = "\r";
        if (col > 0) append_csi(across, unsigned(col), 'C');
        consider(down + across);
        if (row == at_row + 1) consider("\r\n" + across.substr(1));
        if (at_col >= 0 && col != at_col) {
            std::string step = down;
            if (col > at_col) append_csi(step, unsigned(col - at_col), 'C');
            else append_csi(step, unsigned(at_col - col), 'D');
            consider(step);
        } else if (at_col == col) {
            consider(down);
        }
    }
    return best;
}

void append_move(FrameRenderer& r, std::string& out, int col, int row) {
    std::string move = shortest_move(r.at_col, r.at_row, col, row);
    if (r.saved_row == row && r.saved_col == col && move.size() > 2) {
        move =
            "\x1b"
            "8";  // restores the pen too
        r.pen = r.saved_pen;
    }
    out += move;
    r.at_col = col;
    r.at_row = row;
}

// A blank shows its background only: its foreground and blink change nothing
// (unless the renderer is exact).
bool looks_same(const FrameRenderer& r, char32_t g1, uint8_t a1, char32_t g2, uint8_t a2) {
    return g1 == g2 && (a1 == a2 || (!r.exact && g1 == U' ' && bg_of(r, a1) == bg_of(r, a2)));
}

void emit_cell(FrameRenderer& r, std::string& out, int col, int row, char32_t g, uint8_t a) {
    if (!r.exact && g == U' ' && r.pen >= 0 && bg_of(r, uint8_t(r.pen)) == bg_of(r, a)) a = uint8_t(r.pen);
    if (r.pen != a) {
        append_sgr(out, r, r.pen, a);
        r.pen = a;
    }
    pc::append_utf8(out, g);
    size_t i = size_t(row) * size_t(r.cols) + size_t(col);
    r.glyphs[i] = g;
    r.attrs[i] = a;
    // Auto-wrap is off: after the last column the cursor stays put.
    r.at_col = col + 1 < r.cols ? col + 1 : -1;
}

// One number per row of cells, to find rows that moved.
uint64_t row_hash(const FrameRenderer& r, const char32_t* glyphs, const uint8_t* attrs, int cols) {
    uint64_t h = 1469598103934665603ull;
    for (int c = 0; c < cols; ++c) {
        const uint8_t a = glyphs[c] == U' ' ? attrs[c] & bg_bits(r) : attrs[c];  // as looks_same sees it
        h = (h ^ (uint64_t(glyphs[c]) << 8 | a)) * 1099511628211ull;
    }
    return h;
}

// Whether erasing (and scrolling) the terminal's rows or screen reaches no
// cell beyond those of the machine's screen.
bool fills_rows(const FrameRenderer& r) { return r.term_cols == 0 || r.term_cols == r.cols; }
bool fills_screen(const FrameRenderer& r) {
    return fills_rows(r) && (r.term_rows == 0 || r.term_rows == r.rows);
}

// Blanks erased or scrolled in take the pen's background (as every terminal
// with back-colour erase does). Sets the pen to one with background `bg`,
// changing no more than that when it is known.
void pen_for_blanks(FrameRenderer& r, std::string& out, uint8_t blank_attr) {
    if (r.pen >= 0 && bg_of(r, uint8_t(r.pen)) == bg_of(r, blank_attr)) return;
    const uint8_t bits = bg_bits(r);
    const uint8_t to = r.pen >= 0 ? uint8_t((r.pen & ~bits) | (blank_attr & bits)) : blank_attr;
    append_sgr(out, r, r.pen, to);
    r.pen = to;
}

// When the machine's screen is what the terminal shows moved up or down by
// some rows (art that scrolls, a viewport that moved), one terminal scroll and
// the new rows cost less than sending every row again. Rows are the unit of
// that estimate.
void scroll_if_shorter(FrameRenderer& r, std::string& out, size_t erase_cost) {
    const int cols = r.cols, rows = r.rows;
    if (rows < 2 || !fills_screen(r)) return;
    std::vector<uint64_t> now(static_cast<size_t>(rows)), was(static_cast<size_t>(rows));
    int changed = 0;
    for (int row = 0; row < rows; ++row) {
        const size_t at = size_t(row) * size_t(cols);
        now[size_t(row)] = row_hash(r, &r.next_glyphs[at], &r.next_attrs[at], cols);
        was[size_t(row)] = row_hash(r, &r.glyphs[at], &r.attrs[at], cols);
        changed += now[size_t(row)] != was[size_t(row)];
    }
    if (changed < 2) return;
    int hash_k = 0, hash_cost = changed - 1;  // a scroll must save a row at least
    for (int k = 1 - rows; k < rows; ++k) {   // k > 0: content moved up by k
        if (k == 0) continue;
        int cost = k > 0 ? k : -k;  // the rows that come in
        for (int row = std::max(0, -k); row < rows && row + k < rows; ++row)
            cost += now[size_t(row)] != was[size_t(row + k)];
        if (cost < hash_cost) hash_cost = cost, hash_k = k;
    }
    // Rows that match only in part (a row drawn on since) count by their
    // cells: a short scroll, or the best whole-row one, against none.
    const auto cells_after = [&](int k) {
        size_t cost = 0;
        for (int row = 0; row < rows; ++row) {
            const size_t at = size_t(row) * size_t(cols);
            const bool comes_in = row + k < 0 || row + k >= rows;
            const size_t was_at = size_t(row + k) * size_t(cols);
            for (int c = 0; c < cols; ++c) {
                const char32_t g = r.next_glyphs[at + size_t(c)];
                const uint8_t a = r.next_attrs[at + size_t(c)];
                cost += comes_in
                            ? g != U' '
                            : !looks_same(r, r.glyphs[was_at + size_t(c)], r.attrs[was_at + size_t(c)], g, a);
            }
        }
        return cost + (k != 0 ? 4 : 0);
    };
    int best_k = 0;
    size_t best_cost = std::min(cells_after(0), erase_cost);  // an erase of the screen may beat both
    for (int k : {hash_k, 1, -1, 2, -2}) {
        if (k == 0 || k >= rows || -k >= rows) continue;
        const size_t cost = cells_after(k);
        if (cost < best_cost) best_cost = cost, best_k = k;
    }
    if (best_k == 0) return;
    const int n = best_k > 0 ? best_k : -best_k;
    const size_t kept = size_t(rows - n) * size_t(cols), by = size_t(n) * size_t(cols);
    // The rows that come in: at the bottom after a scroll up, at the top after one down.
    const size_t in_from = best_k > 0 ? kept : 0, in_to = in_from + by;
    // Drawing most likely goes on where it stopped, now n rows up: from the
    // saved place a step up gets there, cheaper than a jump after the scroll.
    if (best_k > 0 && r.saved_row >= n) {
        out +=
            "\x1b"
            "8";
        r.at_col = r.saved_col, r.at_row = r.saved_row, r.pen = r.saved_pen;
    }
    r.saved_row = -1;  // the place saved no longer holds what it did
    // With the pen of a blank among the rows that come in, those rows need
    // only what differs from such blanks drawn.
    size_t blank = in_from;
    while (blank < in_to && r.next_glyphs[blank] != U' ') ++blank;
    const bool blank_in = blank < in_to;
    if (blank_in) {
        pen_for_blanks(r, out, r.next_attrs[blank]);
    } else {
        out += "\x1b[0m";
        r.pen = -1;
    }
    append_csi(out, unsigned(n), best_k > 0 ? 'S' : 'T');
    const auto g = r.glyphs.begin();
    const auto a = r.attrs.begin();
    if (best_k > 0) {
        std::copy(g + std::ptrdiff_t(by), r.glyphs.end(), g);
        std::copy(a + std::ptrdiff_t(by), r.attrs.end(), a);
    } else {
        std::copy_backward(g, g + std::ptrdiff_t(kept), r.glyphs.end());
        std::copy_backward(a, a + std::ptrdiff_t(kept), r.attrs.end());
    }
    // Else unknown: U+0000 is never a shown glyph.
    std::fill(g + std::ptrdiff_t(in_from), g + std::ptrdiff_t(in_to), blank_in ? U' ' : U'\0');
    std::fill(a + std::ptrdiff_t(in_from), a + std::ptrdiff_t(in_to), blank_in ? uint8_t(r.pen) : uint8_t{0});
}

// What drawing the screen costs after erasing it, in cells; unbounded where
// an erase is not to be used. The background the erase takes goes to `bg`.
size_t erase_cost(const FrameRenderer& r, uint8_t& bg) {
    if (r.exact || !fills_screen(r)) return SIZE_MAX;
    std::array<size_t, 16> blanks{};  // target blanks by background
    for (size_t i = 0; i < r.next_glyphs.size(); ++i)
        if (r.next_glyphs[i] == U' ') ++blanks[bg_of(r, r.next_attrs[i])];
    const auto most = std::max_element(blanks.begin(), blanks.end());
    bg = uint8_t(most - blanks.begin());
    return r.next_glyphs.size() - *most + 16;  // the cells left to draw, and the erase
}

// When most of what changed becomes blanks of one background, erasing the
// screen and drawing the rest costs less than drawing every changed cell.
void erase_if_shorter(FrameRenderer& r, std::string& out) {
    uint8_t bg = 0;
    const size_t cost = erase_cost(r, bg);
    if (cost == SIZE_MAX) return;
    size_t changed = 0;
    for (size_t i = 0; i < r.next_glyphs.size() && changed <= cost; ++i)
        changed += !looks_same(r, r.glyphs[i], r.attrs[i], r.next_glyphs[i], r.next_attrs[i]);
    if (cost >= changed) return;
    pen_for_blanks(r, out, uint8_t(bg << 4));
    out += "\x1b[2J";  // the cursor stays
    std::fill(r.glyphs.begin(), r.glyphs.end(), U' ');
    std::fill(r.attrs.begin(), r.attrs.end(), uint8_t(r.pen));
}

// At a changed blank at (col, row): when the run of blanks of its background
// from there holds enough changed cells, erases the run (to the end of the row,
// or so many cells) instead of drawing them. The cursor stays. Returns the
// column after the run, or col when it drew nothing.
int erase_run(FrameRenderer& r, std::string& out, int col, int row) {
    if (r.exact) return col;
    const size_t base = size_t(row) * size_t(r.cols);
    const uint8_t bg = bg_of(r, r.next_attrs[base + size_t(col)]);
    int end = col, last_changed = col;
    for (; end < r.cols && r.next_glyphs[base + size_t(end)] == U' ' &&
           bg_of(r, r.next_attrs[base + size_t(end)]) == bg;
         ++end)
        if (!looks_same(r, r.glyphs[base + size_t(end)], r.attrs[base + size_t(end)], U' ',
                        r.next_attrs[base + size_t(end)]))
            last_changed = end;
    std::string erase;
    if (end == r.cols && fills_rows(r)) erase = "\x1b[K";
    else append_csi(erase, unsigned(end - col), 'X');
    // Drawn instead: a blank for every cell up to the last changed one.
    if (int(erase.size()) >= last_changed - col + 1) return col;
    pen_for_blanks(r, out, uint8_t(bg << 4));
    out += erase;
    std::fill(r.glyphs.begin() + std::ptrdiff_t(base + size_t(col)),
              r.glyphs.begin() + std::ptrdiff_t(base + size_t(end)), U' ');
    std::fill(r.attrs.begin() + std::ptrdiff_t(base + size_t(col)),
              r.attrs.begin() + std::ptrdiff_t(base + size_t(end)), uint8_t(r.pen));
    return end;
}

// The bytes that rewrite the unchanged cells from the cursor up to `col` on
// its row, or -1 when a colour change would be needed on the way.
int gap_cost(const FrameRenderer& r, int col) {
    const size_t base = size_t(r.at_row) * size_t(r.cols);
    int cost = 0;
    for (int k = r.at_col; k < col; ++k) {
        const char32_t g = r.glyphs[base + size_t(k)];
        const uint8_t a = r.attrs[base + size_t(k)];
        if (g == U'\0' || r.pen < 0 || !looks_same(r, g, a, g, uint8_t(r.pen))) return -1;
        cost += g < 0x80 ? 1 : g < 0x800 ? 2 : g < 0x10000 ? 3 : 4;
    }
    return cost;
}

}  // namespace

void choose_colours(FrameRenderer& r, const char* term, const char* colorterm) {
    const std::string_view t = term ? term : "", ct = colorterm ? colorterm : "";
    r.bright_as_bold = t == "linux" || t.starts_with("linux-");
    r.truecolor = !r.bright_as_bold && (ct == "truecolor" || ct == "24bit");
}

int visible_rows(const pc::Machine& m) {
    if (m.columns == 0) return 0;
    int fit = int(pc::Machine::kVideoBytes / (2u * m.columns));
    return m.rows < fit ? m.rows : fit;
}

char32_t shown_glyph(const pc::Machine& m, uint8_t ch) {
    char32_t u = m.font ? m.font->unicode[ch] : pc::cp437_to_unicode(ch);
    if (u == 0) return U' ';
    if (u < 0x20 || (u >= 0x7F && u < 0xA0) || (u >= 0xD800 && u < 0xE000) || u > 0x10FFFF) return U'?';
    return u;
}

int shown_rows(const FrameRenderer& r, const pc::Machine& m) {
    const int rows = visible_rows(m);
    return r.term_rows > 0 && r.term_rows < rows ? r.term_rows : rows;
}

bool render_frame(FrameRenderer& r, const pc::Machine& m, std::string& out) {
    const size_t start = out.size();
    const int cols = m.columns, rows = shown_rows(r, m);
    r.top = std::clamp(r.top, 0, visible_rows(m) - rows);
    const size_t from = size_t(r.top) * size_t(cols);

    if (!r.valid || !r.notice.empty() || r.cols != cols || r.rows != rows || r.ice != m.ice) {
        r.ice = m.ice;  // the attributes shown mean other colours now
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
        r.next_glyphs[i] = shown_glyph(m, m.video[2 * (from + i)]);
        r.next_attrs[i] = m.video[2 * (from + i) + 1];
    }
    uint8_t erase_bg = 0;
    scroll_if_shorter(r, out, erase_cost(r, erase_bg));
    erase_if_shorter(r, out);

    for (int row = 0; row < rows; ++row) {
        const size_t base = size_t(row) * size_t(cols);
        for (int col = 0; col < cols; ++col) {
            const char32_t g = r.next_glyphs[base + col];
            const uint8_t a = r.next_attrs[base + col];
            if (looks_same(r, r.glyphs[base + col], r.attrs[base + col], g, a)) continue;
            if (r.at_row == row && r.at_col >= 0 && r.at_col < col) {
                // A short run of unchanged cells is cheaper to rewrite than a move.
                const std::string move = shortest_move(r.at_col, r.at_row, col, row);
                const int gap = gap_cost(r, col);
                if (gap >= 0 && gap <= int(move.size())) {
                    for (int k = r.at_col; k < col; ++k)
                        emit_cell(r, out, k, row, r.glyphs[base + k], r.attrs[base + k]);
                } else {
                    out += move;
                    r.at_col = col;
                }
            } else if (r.at_row != row || r.at_col != col) {
                append_move(r, out, col, row);
            }
            r.at_row = row;
            if (g == U' ') {
                const int end = erase_run(r, out, col, row);
                if (end != col) {
                    col = end - 1;
                    continue;
                }
            }
            emit_cell(r, out, col, row, g, a);
        }
    }

    const int cursor_row = m.cursor_row - r.top;
    const bool visible =
        m.cursor_start <= m.cursor_end && m.cursor_col < cols && cursor_row >= 0 && cursor_row < rows;
    if (visible) {
        if (r.at_col != m.cursor_col || r.at_row != cursor_row) {
            // Drawing goes on where it stopped, most likely: two bytes keep
            // that place for the way back.
            if (out.size() != start && r.at_row >= 0 && r.at_col >= 0 &&
                shortest_move(m.cursor_col, cursor_row, r.at_col, r.at_row).size() > 2) {
                out +=
                    "\x1b"
                    "7";
                r.saved_col = r.at_col, r.saved_row = r.at_row, r.saved_pen = r.pen;
            }
            append_move(r, out, m.cursor_col, cursor_row);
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

}  // namespace host
