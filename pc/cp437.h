// Code page 437, the PC's character set, and its Unicode look-alikes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace pc {

// The glyph of each byte as a Unicode code point. Byte 0 shows as a blank.
extern const std::array<char32_t, 256> kCp437;

inline char32_t cp437_to_unicode(uint8_t b) { return kCp437[b]; }
// The byte whose glyph is u, or -1 when code page 437 has none.
int unicode_to_cp437(char32_t u);

void append_utf8(std::string& out, char32_t u);
// Decodes UTF-8 text to code page 437 bytes; a character without a glyph, and
// each byte that is not UTF-8, becomes '?'.
std::string cp437_from_utf8(std::string_view utf8);
// Encodes code page 437 bytes as UTF-8 for showing.
std::string cp437_to_utf8(std::string_view bytes);

}  // namespace pc
