#include "pc/frame_renderer.h"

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

void append_sgr(std::string& out, const FrameRenderer& r, uint8_t attr) {
    const int fg = attr_fg(attr), bg = attr_bg(attr);
    out += "\x1b[0;";
    if (attr_blinks(attr)) out += "5;";
    if (r.bright_as_bold) {
        if (fg >= 8) out += "1;";
        append_num(out, 30u + pc_to_sgr(fg));
        out += ';';
        append_num(out, 40u + pc_to_sgr(bg));
    } else if (r.truecolor) {
        out += "38;2;";
        append_rgb(out, kVgaPalette[fg]);
        out += ";48;2;";
        append_rgb(out, kVgaPalette[bg]);
    } else {
        append_num(out, unsigned((fg < 8 ? 30 : 90) + pc_to_sgr(fg)));
        out += ';';
        append_num(out, 40u + pc_to_sgr(bg));
    }
    out += 'm';
}

void append_goto(std::string& out, int col, int row) {  // 0-based
    out += "\x1b[";
    append_num(out, unsigned(row + 1));
    out += ';';
    append_num(out, unsigned(col + 1));
    out += 'H';
}

void emit_cell(FrameRenderer& r, std::string& out, int col, int row, char32_t g, uint8_t a) {
    if (r.pen != a) {
        append_sgr(out, r, a);
        r.pen = a;
    }
    append_utf8(out, g);
    size_t i = size_t(row) * size_t(r.cols) + size_t(col);
    r.glyphs[i] = g;
    r.attrs[i] = a;
    // Auto-wrap is off: after the last column the cursor stays put.
    r.at_col = col + 1 < r.cols ? col + 1 : -1;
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

    for (int row = 0; row < rows; ++row) {
        const uint8_t* cells = &m.video[size_t(row) * size_t(cols) * 2];
        const size_t base = size_t(row) * size_t(cols);
        for (int col = 0; col < cols; ++col) {
            const char32_t g = shown_glyph(m, cells[2 * col]);
            const uint8_t a = cells[2 * col + 1];
            if (r.glyphs[base + col] == g && r.attrs[base + col] == a) continue;
            if (r.at_row != row || r.at_col < 0 || r.at_col > col) {
                append_goto(out, col, row);
            } else if (r.at_col < col) {
                // A short run of unchanged cells is cheaper to rewrite than a jump.
                if (col - r.at_col > 3) {
                    append_goto(out, col, row);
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
            append_goto(out, m.cursor_col, m.cursor_row);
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
    for (char c : text)  // our own message; still keep it to plain characters
        out += (c >= 0x20 && c < 0x7F) ? c : '?';
    r.notice = std::string(text);
    r.valid = true;
    r.pen = -1;
    r.at_col = r.at_row = -1;
    r.cursor_shown = 0;
    return true;
}

}  // namespace pc
