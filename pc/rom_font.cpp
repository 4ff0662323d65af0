#include "pc/rom_font.h"

#include <string_view>

#include "pc/font_text.h"

namespace pc {
namespace {

// Glyph blocks as text, derived from the outlines of IBM's ROM fonts by
// tools/fonts/rom_faces.py, turned into bitmaps by the compiler.
constexpr std::string_view kVga16 =
#include "pc/rom_font_16.inc"
    ;
constexpr std::string_view kEga14 =
#include "pc/rom_font_14.inc"
    ;
constexpr std::string_view kBios8 =
#include "pc/rom_font_8.inc"
    ;

constexpr FontText kParsed16 = parse_font_text(kVga16, 16);
constexpr FontText kParsed14 = parse_font_text(kEga14, 14);
constexpr FontText kParsed8 = parse_font_text(kBios8, 8);
// On failure the compiler's note shows the line at fault, counted from the
// raw string's first line (the second of the .inc file).
static_assert(kParsed16.error_line == 0, "rom_font_16.inc is not a well-formed font text");
static_assert(kParsed14.error_line == 0, "rom_font_14.inc is not a well-formed font text");
static_assert(kParsed8.error_line == 0, "rom_font_8.inc is not a well-formed font text");

}  // namespace

const Font& rom_font(int height) {
    static constexpr Font f16 = kParsed16.font, f14 = kParsed14.font, f8 = kParsed8.font;
    return height >= 16 ? f16 : height >= 14 ? f14 : f8;
}

}  // namespace pc
