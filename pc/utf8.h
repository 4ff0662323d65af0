// Reading UTF-8: one decoder for every reader of host text (file names,
// terminal input, data sources), so a bad sequence means the same everywhere.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pc {

enum class Utf8Status : uint8_t {
    Ok,
    Malformed,   // not UTF-8: a stray or invalid byte, an overlong form, a surrogate, past U+10FFFF
    Incomplete,  // the start of a character that the bytes end before
};

struct Utf8Char {
    Utf8Status status = Utf8Status::Incomplete;
    char32_t code = 0;   // the code point, when Ok
    uint8_t length = 0;  // bytes of the character when Ok; else 1, the byte to skip
};

// The character at the front of s. A reader that skips a bad byte reads its
// followers anew, so one broken byte never hides the character after it.
constexpr Utf8Char decode_utf8(std::string_view s) {
    if (s.empty()) return {};
    const auto lead = static_cast<unsigned char>(s[0]);
    if (lead < 0x80) return {Utf8Status::Ok, lead, 1};
    const int n = lead >= 0xC2 && lead <= 0xDF   ? 2
                  : lead >= 0xE0 && lead <= 0xEF ? 3
                  : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                 : 0;
    if (n == 0) return {Utf8Status::Malformed, 0, 1};
    // The second byte's range is what shuts out overlong forms (E0, F0),
    // surrogates (ED) and code points past U+10FFFF (F4).
    const unsigned low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    const unsigned high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    char32_t code = lead & (0x7F >> n);
    for (int i = 1; i < n; ++i) {
        if (static_cast<size_t>(i) >= s.size()) return {Utf8Status::Incomplete, 0, 1};
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < (i == 1 ? low : 0x80) || c > (i == 1 ? high : 0xBF)) return {Utf8Status::Malformed, 0, 1};
        code = code << 6 | (c & 0x3F);
    }
    return {Utf8Status::Ok, code, static_cast<uint8_t>(n)};
}

// The code points of s, or nothing when any of it is not UTF-8.
inline std::optional<std::u32string> utf8_code_points(std::string_view s) {
    std::u32string out;
    while (!s.empty()) {
        const Utf8Char c = decode_utf8(s);
        if (c.status != Utf8Status::Ok) return std::nullopt;
        out.push_back(c.code);
        s.remove_prefix(c.length);
    }
    return out;
}

}  // namespace pc
