#include "pc/rom_font.h"

#include <string_view>

#include "pc/cp437.h"

namespace pc {
namespace {

// Glyph blocks as editable text, turned into bitmaps by the compiler.
constexpr std::string_view kSource =
#include "pc/rom_font.inc"
    ;

struct Parsed {
    std::array<uint8_t, 4096> glyphs{};
    int bad_line = 0;   // 0: well formed; else the first line that is not
};

constexpr int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "glyph NN ..." then 16 rows of eight '#' or '.'; '#' lines and blank lines
// between blocks are comments. Every glyph must appear once, in order.
consteval Parsed parse(std::string_view s) {
    Parsed p;
    int line_no = 0, next = 0, row = 16;
    while (!s.empty()) {
        const size_t nl = s.find('\n');
        const std::string_view line = s.substr(0, nl);
        s = nl == std::string_view::npos ? std::string_view{} : s.substr(nl + 1);
        ++line_no;
        if (row < 16) {
            if (line.size() != 8) return p.bad_line = line_no, p;
            uint8_t bits = 0;
            for (char c : line) {
                if (c != '#' && c != '.') return p.bad_line = line_no, p;
                bits = uint8_t(bits << 1 | (c == '#'));
            }
            p.glyphs[16 * (next - 1) + row++] = bits;
        } else if (line.starts_with("glyph ")) {
            if (line.size() < 8 || hex_digit(line[6]) < 0 || hex_digit(line[7]) < 0 ||
                hex_digit(line[6]) * 16 + hex_digit(line[7]) != next)
                return p.bad_line = line_no, p;
            ++next;
            row = 0;
        } else if (!line.empty() && line[0] != '#') {
            return p.bad_line = line_no, p;
        }
    }
    if (next != 256 || row != 16) p.bad_line = line_no;
    return p;
}

constexpr Parsed kParsed = parse(kSource);
static_assert(kParsed.bad_line == 0, "rom_font.inc: malformed glyph block (see Parsed::bad_line)");

}  // namespace

const Font& rom_font() {
    static const Font f = [] {
        Font r;
        r.glyphs = kParsed.glyphs;
        r.unicode = kCp437;
        return r;
    }();
    return f;
}

}  // namespace pc
