#include "cli/quote.h"

#include <cstdint>
#include <cstring>

#include <locale.h>
#include <wctype.h>

namespace cli::quote {
namespace {

// One character of `s` from `at`: how many bytes it takes, and whether a
// terminal prints it (as glibc's C.UTF-8 locale has it).
struct Char {
    size_t len;
    bool printable;
};

bool printable_code_point(char32_t cp) {
    // Without that locale every character beyond ASCII is escaped.
    static const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
    return utf8 && ::iswprint_l(wint_t(cp), utf8) != 0;
}

Char char_at(std::string_view s, size_t at) {
    const auto byte = [&](size_t i) { return uint8_t(s[i]); };
    const uint8_t c = byte(at);
    if (c < 0x80) return {1, c >= 0x20 && c < 0x7F};
    size_t len = 0;
    char32_t cp = 0;
    uint8_t lo = 0x80, hi = 0xBF;  // the second byte's range
    if (c >= 0xC2 && c <= 0xDF) len = 2, cp = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF)
        len = 3, cp = c & 0x0F, lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
    else if (c >= 0xF0 && c <= 0xF4)
        len = 4, cp = c & 0x07, lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
    else return {1, false};
    for (size_t k = 1; k < len; ++k) {
        // Cut short by the end of the name: all that is left is escaped.
        if (at + k == s.size()) return {s.size() - at, false};
        const uint8_t b = byte(at + k);
        if (k == 1 ? b < lo || b > hi : (b & 0xC0) != 0x80) return {1, false};
        cp = cp << 6 | (b & 0x3F);
    }
    return {len, printable_code_point(cp)};
}

// Letters of the escapes $'...' has for control bytes; others are octal.
char escape_letter(uint8_t c) {
    switch (c) {
    case '\a': return 'a';
    case '\b': return 'b';
    case '\f': return 'f';
    case '\n': return 'n';
    case '\r': return 'r';
    case '\t': return 't';
    case '\v': return 'v';
    default: return 0;
    }
}

// Printable ASCII that a shell takes as more than a letter of a word.
bool shell_special(char c, size_t at, size_t size) {
    if (c == '#' || c == '~') return at == 0;
    if (c == '{' || c == '}') return size == 1;
    return std::strchr(" !\"$&'()*;<=>?[\\^`|", c) != nullptr;
}

// Printable ASCII that stays as it is inside "..." (a name with an
// apostrophe is longer than a lone { or }).
bool double_quotable(char c, size_t at) {
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
    if (c == '#' || c == '~') return at == 0;
    return std::strchr("%+,-./:]_@ '", c) != nullptr;
}

bool needs_quotes(std::string_view s) {
    if (s.empty()) return true;
    for (size_t i = 0; i < s.size();) {
        const Char ch = char_at(s, i);
        if (!ch.printable || (ch.len == 1 && shell_special(s[i], i, s.size()))) return true;
        i += ch.len;
    }
    return false;
}

}  // namespace

std::string name(std::string_view s, Style style) {
    if (style == Style::when_needed && !needs_quotes(s)) return std::string(s);
    std::string out = "'";
    bool in_dollar = false;  // within a $'...' of escapes
    bool apostrophe = false, all_double_quotable = true;
    const auto escape = [&] {
        if (!in_dollar) out += "'$'";
        in_dollar = true;
        out += '\\';
    };
    const auto plain = [&](char c) {
        if (in_dollar) out += "''";
        in_dollar = false;
        out += c;
    };
    for (size_t i = 0; i < s.size();) {
        const Char ch = char_at(s, i);
        const char c = s[i];
        if (ch.len == 1 && ch.printable) {
            if (c == '\'') {
                apostrophe = true;
                out += "'\\''";
                in_dollar = false;
            } else {
                plain(c);
            }
            all_double_quotable = all_double_quotable && double_quotable(c, i);
        } else if (ch.printable) {
            for (size_t k = 0; k < ch.len; ++k) plain(s[i + k]);
        } else if (const char letter = escape_letter(uint8_t(c)); letter != 0) {
            escape();
            out += letter;
            all_double_quotable = false;
        } else {
            for (size_t k = 0; k < ch.len; ++k) {
                const uint8_t b = uint8_t(s[i + k]);
                escape();
                out += char('0' + (b >> 6));
                out += char('0' + ((b >> 3) & 7));
                out += char('0' + (b & 7));
            }
            all_double_quotable = false;
        }
        i += ch.len;
    }
    // An apostrophe among letters reads better inside double quotes.
    if (apostrophe && all_double_quotable) return "\"" + std::string(s) + "\"";
    return out + "'";
}

}  // namespace cli::quote
