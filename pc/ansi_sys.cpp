#include "pc/ansi_sys.h"

#include <algorithm>

#include "pc/bios_video.h"
#include "pc/colour.h"  // SGR colours count red and blue the other way round

namespace pc::ansi_sys {

namespace {

constexpr int kMaxParamValue = 9999;

// One write's view of the driver: the cursor in locals, from 1, stored back
// into the machine when the write ends.
struct Driver {
    Machine& m;
    State& s;
    int row, col;
    int rows() const { return m.rows; }
    int columns() const { return m.columns; }
};

void line_feed(Driver& d) {
    if (d.row < d.rows()) {
        ++d.row;
        return;
    }
    State& s = d.s;
    const size_t row_bytes = 2 * size_t(d.columns());
    if (s.scrolled_off && s.scrolled_off->size() < s.scrolled_off_rows * row_bytes) {
        const uint8_t* top = d.m.video.data();
        s.scrolled_off->insert(s.scrolled_off->end(), top, top + row_bytes);
    } else if (s.scrolled_off) {
        s.store_full = true;
    }
    scroll_up(d.m, 1, s.attr, 0, 0, uint8_t(d.rows() - 1), uint8_t(d.columns() - 1));
}

// The driver wraps as soon as the last column is written, as the BIOS teletype
// does; with the wrap off the last column takes every character after it.
void glyph(Driver& d, uint8_t ch) {
    put_cell(d.m, d.col, d.row, ch, d.s.attr);
    if (d.col < d.columns()) ++d.col;
    else if (d.s.wrap) {
        d.col = 1;
        line_feed(d);
    }
}

int param(const State& s, int i, int fallback) {
    return i < std::min(s.count, State::kMaxParams) ? s.params[i] : fallback;
}

// Counts and positions: a missing or zero parameter means 1.
int amount(const State& s, int i) {
    int v = param(s, i, 1);
    return v == 0 ? 1 : v;
}

// Reverse, underline and concealed set fixed colours, as the driver did, not
// the swaps of a terminal: bright and blink stay.
void select_graphic_rendition(State& s, int p) {
    uint8_t& a = s.attr;
    constexpr uint8_t kKeepForReverse = kBlinkBit | kBackgroundBits | kBrightBit;
    if (p == 0) a = kStartAttr;
    else if (p == 1) a |= kBrightBit;
    else if (p == 4) a = uint8_t((a & kKeepForReverse) | 0x01);  // blue on the background
    else if (p == 5) a |= kBlinkBit;
    else if (p == 7) a = uint8_t((a & kKeepForReverse) | kBackgroundBits);  // black on light grey
    else if (p == 8) a &= kBlinkBit | kBrightBit;                           // black on black
    else if (p >= 30 && p <= 37) a = uint8_t((a & ~kForegroundColour) | sgr_to_pc(unsigned(p - 30)));
    else if (p >= 40 && p <= 47)
        a = uint8_t((a & ~kBackgroundBits) | sgr_to_pc(unsigned(p - 40)) << kBackgroundShift);
}

// The driver knew one erase of each kind, whatever the parameter: the whole
// screen (the cursor home) and the rest of the line.
void erase_screen(Driver& d) {
    fill_range(d.m, 1, 1, d.columns(), d.rows(), ' ', d.s.attr);
    d.row = d.col = 1;
}

void erase_line(Driver& d) { fill_range(d.m, d.col, d.row, d.columns(), d.row, ' ', d.s.attr); }

// ESC[=Nh and ESC[=Nl: 7 is the wrap; ESC[=Nh with one of the driver's mode
// numbers (0-6, 13-19) sets that BIOS mode where the adapter has it. Other
// numbers are other terminals' private modes (ESC[?33h, ESC[?25l), no mode.
void set_mode(Driver& d, bool on) {
    const int n = param(d.s, 0, 0);
    if (n == 7) {
        d.s.wrap = on;
        return;
    }
    const bool driver_mode = (n >= 0 && n <= 6) || (n >= 13 && n <= 19);
    if (!on || !driver_mode || !bios::has_mode(uint8_t(n))) return;
    bios::set_mode(d.m, uint8_t(n));
    d.row = d.col = 1;
}

void execute(Driver& d, uint8_t final) {
    State& s = d.s;
    switch (final) {
    case 'H':
    case 'f': {
        // A row past the page's last is ignored; a column is kept on the page.
        const int row = amount(s, 0);
        if (row > d.rows()) break;
        d.row = row;
        d.col = std::clamp(amount(s, 1), 1, d.columns());
        break;
    }
    case 'A': d.row = std::max(d.row - amount(s, 0), 1); break;
    case 'B': d.row = std::min(d.row + amount(s, 0), d.rows()); break;
    case 'C': d.col = std::min(d.col + amount(s, 0), d.columns()); break;
    case 'D': d.col = std::max(d.col - amount(s, 0), 1); break;
    case 'J': erase_screen(d); break;
    case 'K': erase_line(d); break;
    case 'm':
        if (s.count == 0) select_graphic_rendition(s, 0);
        for (int i = 0; i < std::min(s.count, State::kMaxParams); ++i)
            select_graphic_rendition(s, s.params[i]);
        break;
    case 's':
        s.saved_row = d.row;
        s.saved_col = d.col;
        break;
    case 'u':
        // Saved under another mode, a position may lie off this page.
        d.row = std::clamp(s.saved_row, 1, d.rows());
        d.col = std::clamp(s.saved_col, 1, d.columns());
        break;
    case 'h':
    case 'l': set_mode(d, final == 'h'); break;
    // Known to the driver and given no effect here: the status report would
    // type its answer as keys, and key reassignment lets a file retype the
    // keyboard. The 24-bit colour of a later editor (ESC[...t) is dropped too,
    // where the driver would have shown its t.
    case 'n':
    case 'p':
    case 't': break;
    default: glyph(d, final); break;  // unknown: the driver shows the final byte
    }
}

void text_byte(Driver& d, uint8_t b) {
    switch (b) {
    case 27: d.s.parse = State::Parse::Escape; break;
    case 7: bell(d.m); break;
    case 8:
        if (d.col > 1) --d.col;
        break;
    case 9:
        // Blanks to the next stop of 8; with the wrap off the last column is
        // the last stop, which the cursor cannot pass.
        for (bool last = false; !last;) {
            last = d.col == d.columns() && !d.s.wrap;
            glyph(d, ' ');
            last = last || (d.col - 1) % 8 == 0;
        }
        break;
    case 10: line_feed(d); break;
    case 13: d.col = 1; break;
    default: glyph(d, b); break;
    }
}

void param_byte(Driver& d, uint8_t b) {
    State& s = d.s;
    constexpr int kCap = State::kMaxParams;
    if (b >= '0' && b <= '9') {
        if (s.count == 0) s.count = 1;
        if (s.count <= kCap) {
            int& p = s.params[s.count - 1];
            p = std::min(p * 10 + (b - '0'), kMaxParamValue);
        }
    } else if (b == ';') {
        if (s.count == 0) s.count = 1;
        if (s.count <= kCap) ++s.count;  // one past the cap: later ones are dropped
    } else if (b >= 0x20 && b <= 0x3F) {
        // private markers ("=", "?") and intermediates: ESC[=7l and ESC[7l are one
    } else if (b >= 0x40 && b <= 0x7E) {
        s.parse = State::Parse::Text;
        execute(d, b);
    } else {
        // Not part of a sequence: the sequence is dropped and the byte counts as text.
        s.parse = State::Parse::Text;
        text_byte(d, b);
    }
}

void put_byte(Driver& d, uint8_t b) {
    State& s = d.s;
    switch (s.parse) {
    case State::Parse::Text: text_byte(d, b); break;
    case State::Parse::Escape:
        if (b == '[') {
            s.parse = State::Parse::Params;
            s.params.fill(0);
            s.count = 0;
        } else {
            // ESC without [ is swallowed: the byte after it shows as its glyph.
            s.parse = State::Parse::Text;
            glyph(d, b);
        }
        break;
    case State::Parse::Params: param_byte(d, b); break;
    }
}

Driver begin(Machine& m, State& s) {
    // A cursor the BIOS left off the page (another mode's) starts at its edge.
    return {m, s, std::clamp(cursor_row(m), 1, int(m.rows)), std::clamp(cursor_col(m), 1, int(m.columns))};
}

void end(Driver& d) {
    d.m.cursor_row = uint8_t(d.row - 1);
    d.m.cursor_col = uint8_t(d.col - 1);
}

}  // namespace

void write_byte(Machine& m, State& s, uint8_t b) {
    write(m, s, std::string_view(reinterpret_cast<const char*>(&b), 1));
}

void write(Machine& m, State& s, std::string_view bytes) {
    if (m.rows == 0 || m.columns == 0) return;
    Driver d = begin(m, s);
    for (char c : bytes) put_byte(d, static_cast<uint8_t>(c));
    end(d);
}

}  // namespace pc::ansi_sys
