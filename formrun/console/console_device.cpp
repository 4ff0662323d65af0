/*
 * Interprets a byte stream as text and ANSI escape sequences and draws the result on the machine's
 * screen. open_device takes over the screen console's cursor, write feeds each byte through a
 * three-state parser, and close gives the cursor back. The parser state stays in the device
 * between calls, so a sequence may be split over several writes. Colour and the saved cursor
 * position live in the Screen instead and are not reset by opening the device.
 */
#include "formrun/console/console_device.h"

#include <algorithm>

#include "pc/colour.h"  // SGR colours count red and blue the other way round

namespace formrun::console {

namespace {

// Keeps long digit strings from overflowing an int: "12345" reaches 1234, then stops at 9999.
constexpr int kMaxParamValue = 9999;

uint8_t& attr(ConsoleDevice& d) { return d.screen->dos.attr; }

// The device counts rows and columns from 1, the machine from 0.
void show_cursor(ConsoleDevice& d) {
    d.screen->m->cursor_row = static_cast<uint8_t>(d.row - 1);
    d.screen->m->cursor_col = static_cast<uint8_t>(d.col - 1);
}

// The column stays as it is. On row 25 the screen scrolls and the row stays too.
void line_feed(ConsoleDevice& d) {
    if (d.row < kDosRows) ++d.row;
    else pc::scroll_up(*d.screen->m, 1, attr(d), 0, 0, kDosRows - 1, kColumns - 1);
}

// The driver wraps as soon as column 80 is written, as the BIOS teletype does.
void glyph(ConsoleDevice& d, uint8_t ch) {
    pc::put_cell(*d.screen->m, d.col, d.row, ch, attr(d));
    if (++d.col > kColumns) {
        d.col = 1;
        line_feed(d);
    }
}

// count can be one more than the array holds, hence the min before indexing.
int param(const ConsoleDevice& d, int i, int fallback) {
    return i < std::min(d.count, ConsoleDevice::kMaxParams) ? d.params[i] : fallback;
}

// Counts and positions: a missing or zero parameter means 1.
int amount(const ConsoleDevice& d, int i) {
    int v = param(d, i, 1);
    return v == 0 ? 1 : v;
}

// The attribute holds the foreground in bits 0 to 2, intensity in bit 3, the background in bits 4
// to 6 and blink in bit 7. Code 7 swaps the two colours and keeps the other bits, so 1Eh becomes
// 69h; code 8 makes the text colour equal the background, so 1Eh becomes 11h.
void select_graphic_rendition(ConsoleDevice& d, int p) {
    uint8_t& a = attr(d);
    if (p == 0) a = 0x07;
    else if (p == 1) a |= 0x08;
    else if (p == 5) a |= pc::kBlinkBit;
    else if (p == 7) a = static_cast<uint8_t>((a & 0x88) | (a & 0x07) << 4 | (a & 0x70) >> 4);
    else if (p == 8) a = static_cast<uint8_t>((a & 0xF0) | (a & 0x70) >> 4);
    else if (p >= 30 && p <= 37) a = static_cast<uint8_t>((a & ~0x07) | pc::sgr_to_pc(unsigned(p - 30)));
    else if (p >= 40 && p <= 47) a = static_cast<uint8_t>((a & ~0x70) | pc::sgr_to_pc(unsigned(p - 40)) << 4);
}

// For a single line, first and last are both the cursor's row, so the same three fills serve J and
// K. An unknown mode erases nothing.
void erase(ConsoleDevice& d, int mode, bool whole_screen) {
    pc::Machine& m = *d.screen->m;
    const int first = whole_screen ? 1 : d.row;
    const int last = whole_screen ? kDosRows : d.row;
    if (mode == 0) pc::fill_range(m, d.col, d.row, kColumns, last, ' ', attr(d));
    else if (mode == 1) pc::fill_range(m, 1, first, d.col, d.row, ' ', attr(d));
    else if (mode == 2) pc::fill_range(m, 1, first, kColumns, last, ' ', attr(d));
    if (whole_screen && mode == 2) d.row = d.col = 1;
}

void execute(ConsoleDevice& d, uint8_t final) {
    DosConsoleState& saved = d.screen->dos;
    switch (final) {
        case 'H':
        case 'f':
            // Out-of-range positions are pulled to the edge: "99;0" gives row 25, column 1.
            d.row = std::clamp(amount(d, 0), 1, kDosRows);
            d.col = std::clamp(amount(d, 1), 1, kColumns);
            break;
        case 'A': d.row = std::max(d.row - amount(d, 0), 1); break;
        case 'B': d.row = std::min(d.row + amount(d, 0), kDosRows); break;
        case 'C': d.col = std::min(d.col + amount(d, 0), kColumns); break;
        case 'D': d.col = std::max(d.col - amount(d, 0), 1); break;
        case 'J': erase(d, param(d, 0, 0), true); break;
        case 'K': erase(d, param(d, 0, 0), false); break;
        case 'm':
            // A bare "m" means reset, the same as "0m".
            if (d.count == 0) select_graphic_rendition(d, 0);
            for (int i = 0; i < std::min(d.count, ConsoleDevice::kMaxParams); ++i)
                select_graphic_rendition(d, d.params[i]);
            break;
        case 's':
            saved.saved_row = d.row;
            saved.saved_col = d.col;
            break;
        case 'u':
            d.row = saved.saved_row;
            d.col = saved.saved_col;
            break;
        default: break;   // modes (h, l) and everything else: consumed, no effect
    }
}

void text_byte(ConsoleDevice& d, uint8_t b) {
    switch (b) {
        case 27: d.parse = ConsoleDevice::Parse::Escape; break;
        case 7: pc::bell(*d.screen->m); break;
        case 8:
            // Only moves the cursor; the character there is not erased.
            if (d.col > 1) --d.col;
            break;
        case 9:
            // Writes at least one space, up to the next stop: from column 3 it fills 3 to 8 and
            // ends on 9. From column 80 the wrap to column 1 ends it.
            do glyph(d, ' ');
            while ((d.col - 1) % 8 != 0);
            break;
        case 10: line_feed(d); break;
        case 13: d.col = 1; break;
        default: glyph(d, b); break;
    }
}

void param_byte(ConsoleDevice& d, uint8_t b) {
    constexpr int kCap = ConsoleDevice::kMaxParams;
    if (b >= '0' && b <= '9') {
        if (d.count == 0) d.count = 1;
        if (d.count <= kCap) {
            int& p = d.params[d.count - 1];
            p = std::min(p * 10 + (b - '0'), kMaxParamValue);
        }
    } else if (b == ';') {
        // A leading ";" also begins the first parameter, which stays 0: ";5H" goes to row 1,
        // column 5.
        if (d.count == 0) d.count = 1;
        if (d.count <= kCap) ++d.count;   // one past the cap: later ones are dropped
    } else if (b >= 0x20 && b <= 0x3F) {
        // private markers ("?", "=") and intermediates: no meaning here
    } else if (b >= 0x40 && b <= 0x7E) {
        d.parse = ConsoleDevice::Parse::Text;
        execute(d, b);
    } else {
        // Not part of a sequence: the sequence is dropped and the byte counts as text.
        d.parse = ConsoleDevice::Parse::Text;
        // Must come after the return to Text: if the byte is ESC, text_byte sets Escape and a new
        // sequence starts.
        text_byte(d, b);
    }
}

}  // namespace

Error open_device(std::string_view name, Screen& s, ConsoleDevice& dev) {
    const size_t colon = name.find(':');
    // Also guarantees that the four characters compared below exist. Whatever follows the colon is
    // ignored.
    if (colon != 4) return Error::BadFileName;
    std::string_view want = "CONS";
    for (size_t i = 0; i < 4; ++i) {
        char c = name[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        if (c != want[i]) return Error::BadFileName;
    }
    dev = ConsoleDevice{};
    dev.screen = &s;
    dev.open = true;
    // A cursor past the end of a row stands at the start of the next one.
    dev.row = s.col > kColumns ? s.row + 1 : s.row;
    dev.col = s.col > kColumns ? 1 : s.col;
    show_cursor(dev);
    return Error::None;
}

void write_byte(ConsoleDevice& dev, uint8_t b) {
    // FFh is dropped even inside a sequence, which then continues undisturbed.
    if (!dev.open || b == 0xFF) return;
    switch (dev.parse) {
        case ConsoleDevice::Parse::Text: text_byte(dev, b); break;
        case ConsoleDevice::Parse::Escape:
            if (b == '[') {
                dev.parse = ConsoleDevice::Parse::Params;
                // Digits are added onto the old value, so leftovers from the last sequence must
                // go.
                dev.params.fill(0);
                dev.count = 0;
            } else {
                // A lone ESC shows as its glyph, and the byte after it as itself.
                dev.parse = ConsoleDevice::Parse::Text;
                // Drawn directly, as text_byte would take it for a new ESC. The next byte does go
                // through text_byte, so after ESC ESC "[" the first ESC shows and the second opens
                // a sequence.
                glyph(dev, 27);
                text_byte(dev, b);
            }
            break;
        case ConsoleDevice::Parse::Params: param_byte(dev, b); break;
    }
}

void write(ConsoleDevice& dev, std::string_view bytes) {
    if (!dev.open) return;
    for (char c : bytes) write_byte(dev, static_cast<uint8_t>(c));
    show_cursor(dev);
}

void close(ConsoleDevice& dev) {
    // A second close must not overwrite a cursor the screen console has moved since.
    if (!dev.open) return;
    Screen& s = *dev.screen;
    // The screen console's window ends at row 24.
    s.row = std::min(dev.row, kRows);
    s.col = dev.col;
    sync_cursor(s);
    dev.open = false;
}

}  // namespace formrun::console
