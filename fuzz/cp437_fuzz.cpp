// File names between code page 437 and UTF-8, both ways. Byte 0 picks:
//  odd:  the rest is a DOS name in code page 437; to UTF-8 and back it must
//        come out as it went in (byte 0 shows as a blank, so it comes back as one);
//  even: the rest is a host name, UTF-8 or not; one whose characters all have
//        a glyph must come back from its code page 437 spelling unchanged.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "pc/cp437.h"

namespace {

using fuzz::check;

// Strict UTF-8: shortest forms only, no surrogates, nothing above U+10FFFF.
// Appends the code points; false at the first fault.
bool decode_utf8(std::string_view s, std::u32string& out) {
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        size_t n = c < 0x80 ? 1 : c >= 0xC2 && c < 0xE0 ? 2 : c >= 0xE0 && c < 0xF0 ? 3
                 : c >= 0xF0 && c < 0xF5 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        char32_t u = n == 1 ? c : c & (0x7F >> n);
        for (size_t k = 1; k < n; ++k) {
            const auto t = static_cast<unsigned char>(s[i + k]);
            if ((t & 0xC0) != 0x80) return false;
            u = (u << 6) | (t & 0x3F);
        }
        constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        if (u < kLeast[n] || u > 0x10FFFF || (u >= 0xD800 && u < 0xE000)) return false;
        out.push_back(u);
        i += n;
    }
    return true;
}

void dos_name(std::string_view bytes) {
    const std::string utf8 = pc::cp437_to_utf8(bytes);
    std::u32string points;
    check(decode_utf8(utf8, points));
    check(points.size() == bytes.size());
    std::string expected(bytes);
    for (char& c : expected) if (c == '\0') c = ' ';
    check(pc::cp437_from_utf8(utf8) == expected);
}

void host_name(std::string_view bytes) {
    const std::string dos = pc::cp437_from_utf8(bytes);
    check(dos.size() <= bytes.size());
    std::u32string points;
    if (!decode_utf8(bytes, points)) return;
    check(dos.size() == points.size());
    // Control characters read as their own bytes, which show as glyphs.
    for (char32_t u : points)
        if (u < 0x20 || u == 0x7F || pc::unicode_to_cp437(u) < 0) return;
    check(pc::cp437_to_utf8(dos) == bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] & 1) dos_name(rest);
    else host_name(rest);
    return 0;
}
