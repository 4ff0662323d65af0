#include "pc/rom_font.h"

#include <string_view>

#include "pc/font_text.h"

namespace pc {
namespace {

// Glyph blocks as editable text, turned into bitmaps by the compiler.
constexpr std::string_view kSource =
#include "pc/rom_font.inc"
    ;

constexpr FontText kParsed = parse_font_text(kSource);
// On failure the compiler's note shows the line at fault, counted from the
// raw string's first line (the second of rom_font.inc).
static_assert(kParsed.error_line == 0, "rom_font.inc is not a well-formed font text");

}  // namespace

const Font& rom_font() {
    static constexpr Font f = kParsed.font;
    return f;
}

}  // namespace pc
