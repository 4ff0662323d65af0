/*
 * Walks a text once from left to right, printing plain characters and acting on the codes that
 * start with '|', '~' or '@'. Numbers come from fixed two-character fields, which are parsed and
 * then rounded before they become colours or positions. A SET code prints its variable by calling
 * the same routine again with the same State, so colours changed inside it stay in force
 * afterwards. The first error from the console ends the walk and passes up through the nested
 * calls.
 */
#include "formrun/display_codes.h"

#include <cmath>
#include <cstdint>

namespace formrun {

namespace {

namespace con = runtime;

constexpr int64_t kDayHundredths = 24LL * 60 * 60 * 100;

uint8_t upper(uint8_t c) { return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 32) : c; }

// Gives -1 for a character that is no digit in this base: '9' is 9 in base 16 but -1 in base 8.
int digit_value(uint8_t c, int base) {
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (upper(c) >= 'A' && upper(c) <= 'F') d = upper(c) - 'A' + 10;
    return d < base ? d : -1;
}

// The two field characters after position i (fewer when the text ends).
std::string_view field_at(std::string_view text, size_t i) {
    // substr throws when its start lies past the end, which a code cut off by the end of the text
    // would cause.
    if (i >= text.size()) return {};
    return text.substr(i, 2);
}

// Busy wait on the time of day, as the program does; the wrap at midnight
// adds a day so the wait still ends after d/100 seconds.
void delay(con::Screen& scr, double d) {
    if (!(d > 0)) return;
    // Rounding back to whole hundredths removes the floating-point error of the seconds value, so
    // the differences below are exact.
    auto hundredths = [&] { return std::llround(con::time_of_day(scr) * 100.0); };
    const int64_t t0 = hundredths();
    for (;;) {
        int64_t diff = hundredths() - t0;
        // Started at 8639990 and read again at 5, the difference is -8639985, and adding 8640000
        // gives the true 15.
        if (diff < 0) diff += kDayHundredths;
        if (static_cast<double>(diff) >= d) return;
    }
}

}  // namespace

double number_field(std::string_view f) {
    size_t i = 0;
    while (i < f.size() && (f[i] == ' ' || f[i] == '\t' || f[i] == '\n')) ++i;
    if (i < f.size() && f[i] == '&') {
        ++i;
        // A bare "&" is octal, so "&7" is 7 and "&8" stops at once with 0. In a two-character
        // field "&H" has no room for digits and gives 0.
        int base = 8;
        if (i < f.size() && (upper(f[i]) == 'H' || upper(f[i]) == 'O')) {
            base = upper(f[i]) == 'H' ? 16 : 8;
            ++i;
        }
        double v = 0;
        for (; i < f.size(); ++i) {
            int d = digit_value(static_cast<uint8_t>(f[i]), base);
            if (d < 0) break;
            v = v * base + d;
        }
        return v;
    }
    double sign = 1;
    if (i < f.size() && (f[i] == '+' || f[i] == '-')) {
        if (f[i] == '-') sign = -1;
        ++i;
    }
    double v = 0, scale = 1;
    bool fraction = false;
    for (; i < f.size(); ++i) {
        const char c = f[i];
        if (c >= '0' && c <= '9') {
            if (fraction) {
                scale /= 10;
                v += (c - '0') * scale;
            } else {
                v = v * 10 + (c - '0');
            }
        } else if (c == '.' && !fraction) {
            fraction = true;
        } else {
            break;  // an exponent letter needs digits that two places never hold
        }
    }
    return sign * v;
}

int round_even(double v) {
    const double fl = std::floor(v);
    const double diff = v - fl;
    // 2.5 has floor 2, which is even, so it stays 2; 3.5 has floor 3 and goes up to 4.
    double r = fl;
    if (diff > 0.5) r = fl + 1;
    else if (diff == 0.5) r = std::fmod(fl, 2.0) == 0 ? fl : fl + 1;
    return static_cast<int>(r);
}

Error display_text(State& s, std::string_view text) {
    con::Screen& scr = *s.screen;
    const size_t n = text.size();
    // Only the outermost call starts a new count; nested calls add to the same one, which is what
    // makes the limit cover the whole text.
    if (s.depth == 0) s.set_prints = 0;
    size_t i = 0;
    while (i < n) {
        const uint8_t c = static_cast<uint8_t>(text[i]);
        if (c == '|') {
            const int v = round_even(number_field(field_at(text, i + 1)));
            // "20" sets background 4 and "07" sets foreground 7. Other values, such as 24 or a
            // negative one, leave both remembered colours alone.
            if (v >= 16 && v <= 23) s.bg = v - 16;
            else if (v >= 0 && v <= 15) s.fg = v;
            con::set_colors(scr, s.fg, s.bg);
            i += 3;
        } else if (c == '~') {
            const uint8_t letter = i + 1 < n ? upper(static_cast<uint8_t>(text[i + 1])) : 0;
            const std::string_view f = field_at(text, i + 2);
            if (letter == 'R') {
                // "30" gives row 5 and "25" gives 0, which moves nothing. "-3" stays -3, which
                // locate refuses, ending the text.
                const int r = round_even(number_field(f)) % 25;  // remainder keeps the sign
                if (r != 0) {
                    if (Error e = con::locate(scr, r, 0); e != Error::None) return e;
                }
            } else if (letter == 'C') {
                const int v = round_even(number_field(f));
                // This changes the console but not s.fg, so the next '|' code brings the
                // remembered foreground back. It happens even when the column is out of range.
                con::set_foreground(scr, 15);
                if (v >= 1 && v <= 80) {
                    if (Error e = con::locate(scr, 0, v); e != Error::None) return e;
                }
            } else if (letter == 'D') {
                delay(scr, number_field(f));
            } else {
                // An unknown letter is dropped with its tilde, but the two characters after it are
                // not a field here and go through the loop as ordinary text.
                i += 2;
                continue;
            }
            i += 4;
        } else if (c == '@') {
            const uint8_t code = i + 1 < n ? upper(static_cast<uint8_t>(text[i + 1])) : 0;
            if (code == 'M') {
                con::line_break(scr);
            } else if (code == 'C') {
                con::clear(scr);
            } else if (code == 'B') {
                const int row = con::cursor_row(scr);
                const int k = con::cursor_col(scr);
                // Column 0 is a refused position, not "keep the column".
                if (k - 1 < 1) return Error::IllegalFunctionCall;
                if (Error e = con::locate(scr, row, k - 1); e != Error::None) return e;
                con::put_char(scr, ' ');
                // Printing the blank moved the cursor on, so it has to be put back: from column 10
                // the blank goes to column 9 and the cursor ends there.
                if (Error e = con::locate(scr, row, k - 1); e != Error::None) return e;
            } else if (code >= '1' && code <= '9') {
                // Past either limit the code is skipped without an error, and the rest of the text
                // still prints.
                if (s.depth < kMaxSetDepth && s.set_prints < kMaxSetPrints) {
                    ++s.set_prints;
                    ++s.depth;
                    const Error e = display_text(s, s.set[code - '1']);
                    // Restored before the error test, so a failed text cannot leave the depth
                    // raised for later calls.
                    --s.depth;
                    if (e != Error::None) return e;
                }
            }
            i += 2;
        } else {
            con::put_char(scr, c);
            ++i;
        }
    }
    return Error::None;
}

}  // namespace formrun
