// The text form in which fonts are kept (the ROM faces, the viewer's fonts):
// editable by hand, readable in a diff, read by one set of rules, at compile
// time as well as by the build's generator.
//
//   glyph 41 U+0041 A   the glyph number, two upper-case hex digits; the code
//                       point a terminal shows for the glyph, 4 to 6 upper-case
//                       hex digits; optionally that character itself
//   ...#....            then `height` rows of 8 pixels (16 unless told),
//                       '#' set and '.' clear
//
// Glyphs 00 to FF, each once and in order. Between blocks, blank lines and
// lines that start with '#' are comments. Lines end in LF alone.
#pragma once

#include <cstdint>
#include <string_view>

#include "pc/machine.h"
#include "pc/utf8.h"

namespace pc {

struct FontText {
    Font font;
    int error_line = 0;           // 0: well formed; else the first line at fault, from 1
    const char* error = nullptr;  // what is wrong there
};

namespace font_text_detail {

// The value of a run of upper-case hex digits, -1 if it is empty or holds anything else.
constexpr long hex_value(std::string_view digits) {
    if (digits.empty()) return -1;
    long v = 0;
    for (char c : digits) {
        if (c >= '0' && c <= '9') v = v * 16 + (c - '0');
        else if (c >= 'A' && c <= 'F') v = v * 16 + (c - 'A' + 10);
        else return -1;
    }
    return v;
}

}  // namespace font_text_detail

constexpr FontText parse_font_text(std::string_view text, int height = 16) {
    using font_text_detail::hex_value;
    constexpr auto npos = std::string_view::npos;
    FontText r;
    if (height < 1 || height > 16) {
        r.error_line = 1;
        r.error = "a font's glyphs are 1 to 16 rows high";
        return r;
    }
    r.font.height = static_cast<uint8_t>(height);
    int line_no = 0, next = 0, row = height;  // row == height: between blocks
    constexpr const char* kBadRow = "a pixel row is 8 of '#' and '.'";
    constexpr const char* kCutShort = "glyph cut short: it has fewer rows of pixels than the font's height";
    const auto fail = [&](const char* what) {
        r.error_line = line_no;
        r.error = what;
        return r;
    };
    // Plain index walks rather than string_view searches: the ROM font is read
    // at compile time, where every step counts against the compiler's limit.
    const char* const p = text.data();
    const size_t size = text.size();
    for (size_t at = 0; at < size;) {
        size_t stop = at;
        while (stop < size && p[stop] != '\n') ++stop;
        const std::string_view line(p + at, stop - at);
        at = stop + 1;
        ++line_no;
        if (row < height && line.size() == 8) {
            uint8_t bits = 0;
            for (const char* c = line.data(); c != line.data() + 8; ++c) {
                if (*c != '#' && *c != '.') return fail(kBadRow);
                bits = static_cast<uint8_t>(bits << 1 | (*c == '#'));
            }
            r.font.glyphs[16 * (next - 1) + row++] = bits;
            continue;
        }
        if (line.ends_with('\r')) return fail("lines end in LF alone, not CR LF");
        if (row < height) return fail(line.starts_with("glyph ") ? kCutShort : kBadRow);
        if (line.empty() || line[0] == '#') continue;

        const bool framed = line.size() >= 11 && line.starts_with("glyph ") && line.substr(8, 3) == " U+";
        const long glyph = framed ? hex_value(line.substr(6, 2)) : -1;
        const size_t end = framed ? line.find(' ', 11) : npos;
        const std::string_view digits = framed ? line.substr(11, end - 11) : std::string_view{};
        if (glyph < 0 || digits.size() < 4 || digits.size() > 6 || hex_value(digits) < 0)
            return fail("expected \"glyph NN U+XXXX\"");
        if (glyph < next) return fail("glyph defined twice");
        if (glyph > next) return fail("a glyph is missing before this one");
        const long code = hex_value(digits);
        if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return fail("not a Unicode code point");
        if (end != npos) {
            const std::string_view shown = line.substr(end + 1);
            const Utf8Char c = decode_utf8(shown);
            if (c.status != Utf8Status::Ok || c.length != shown.size() || c.code != char32_t(code))
                return fail("the character after U+XXXX is not the one it names");
        }
        r.font.unicode[next++] = static_cast<char32_t>(code);
        row = 0;
    }
    if (row < height) return fail(kCutShort);
    if (next < 256) return fail("the font ends before glyph FF");
    return r;
}

}  // namespace pc
