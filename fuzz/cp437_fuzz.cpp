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
#include "pc/utf8.h"

namespace {

using fuzz::check;

void dos_name(std::string_view bytes) {
    const std::string utf8 = pc::cp437_to_utf8(bytes);
    const auto points = pc::utf8_code_points(utf8);
    check(points && points->size() == bytes.size());
    std::string expected(bytes);
    for (char& c : expected)
        if (c == '\0') c = ' ';
    check(pc::cp437_from_utf8(utf8) == expected);
}

void host_name(std::string_view bytes) {
    const std::string dos = pc::cp437_from_utf8(bytes);
    check(dos.size() <= bytes.size());
    const auto points = pc::utf8_code_points(bytes);
    if (!points) return;
    check(dos.size() == points->size());
    // Control characters read as their own bytes, which show as glyphs.
    for (char32_t u : *points)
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
