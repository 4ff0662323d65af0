/*
 * Pure text work on names: these functions keep no state and touch no files. A host name that
 * passes fits_8_3 is upper-cased and packed by dos_form into the 11 bytes that listings sort and
 * compare; another goes through alias_stem and make_alias, and dos_form packs the result. Since
 * those bytes are compared exactly, letters must be upper-cased before dos_form, whereas fcb_form
 * does it itself. Names typed by a program are checked or cut by valid_name, short_form and
 * device_name, and wildcard_match compares two fcb_form templates.
 */
#include "pc/dos_internal.h"

#include <array>
#include <string>

// Names: 8.3 forms, ~N alias stems, devices and wildcards.
namespace pc::dos {

namespace {

// Characters a short name may hold besides letters and digits.
constexpr std::string_view kShortNamePunct = "!#$%&'()-@^_`{}~";

bool short_name_char(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           kShortNamePunct.find(char(c)) != std::string_view::npos;
}

// The letters an alias keeps of one part of a long name: short-name characters
// upper-cased, blanks and dots dropped, anything else (one UTF-8 sequence
// counting as one) as '_'.
std::string alias_part(std::string_view s) {
    std::string r;
    for (char ch : s) {
        auto c = static_cast<unsigned char>(ch);
        // Of a UTF-8 sequence only the lead byte reaches '_', as the continuation bytes 0x80 to
        // 0xBF are skipped: "my é.b" gives "MY_B".
        if (short_name_char(c)) r += upper(ch);
        else if (c == ' ' || c == '.' || (c >= 0x80 && c < 0xC0)) continue;
        else r += '_';
    }
    return r;
}

struct DeviceName {
    std::string_view name;
};
constexpr auto kDevices = std::to_array<DeviceName>({
    {"CON"},
    {"NUL"},
    {"PRN"},
    {"AUX"},
    {"COM1"},
    {"COM2"},
    {"COM3"},
    {"COM4"},
    {"LPT1"},
    {"LPT2"},
    {"LPT3"},
});
static_assert(kDevices.size() == 11);

}  // namespace

namespace detail {

// ASCII only and independent of the locale, so the bytes of UTF-8 names pass through unchanged.
char upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

std::string upper(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = upper(c);
    return r;
}

bool iequal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i])) return false;
    return true;
}

bool is_sep(char c) { return c == '\\' || c == '/'; }

// Does a host name already have an 8.3 form, as itself upper-cased?
bool fits_8_3(std::string_view h) {
    size_t dot = h.find('.');
    std::string_view base = h.substr(0, dot);
    std::string_view ext = dot == std::string_view::npos ? std::string_view{} : h.substr(dot + 1);
    if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
    // The split is at the first dot, so "A.B.C" fails by the dot left in its extension and "A." by
    // its empty one.
    if (dot != std::string_view::npos && (ext.empty() || ext.find('.') != std::string_view::npos))
        return false;
    for (char c : base)
        if (!short_name_char(static_cast<unsigned char>(c))) return false;
    for (char c : ext)
        if (!short_name_char(static_cast<unsigned char>(c))) return false;
    return true;
}

// Splits at the last dot, after leading dots are gone: ".my.long file.html" gives "MYLONGFILE" and
// "HTM". The base stays uncut because its room depends on the width given to make_alias.
AliasStem alias_stem(std::string_view host) {
    while (!host.empty() && host.front() == '.') host.remove_prefix(1);
    size_t dot = host.rfind('.');
    AliasStem st{alias_part(host.substr(0, dot)), {}};
    if (dot != std::string_view::npos) st.ext = alias_part(host.substr(dot + 1));
    if (st.ext.size() > 3) st.ext.resize(3);
    // A base of nothing but blanks and dots cleans to nothing; an alias still needs a letter
    // before its '~'.
    if (st.base.empty()) st.base.push_back('_');
    return st;
}

// `width` is the number of digits in `n`, 1 to 7, so letters, '~' and digits fill at most 8
// places: "MYLONGFILE" with 12 and width 2 gives "MYLON~12". Above 7 the subtraction would wrap.
std::string make_alias(const AliasStem& st, unsigned n, size_t width) {
    std::string name = st.base.substr(0, 7 - width);
    name += '~';
    name += std::to_string(n);
    if (!st.ext.empty()) {
        name += '.';
        name += st.ext;
    }
    return name;
}

// "NAME.EXT" as the 11 blank-padded bytes of a directory entry; false for what
// no DOS name looks like (so it matches no entry).
bool dos_form(std::string_view n, DosForm& out) {
    // `out` is overwritten even when the result is false.
    out.fill(' ');
    size_t dot = n.find('.');
    std::string_view base = n.substr(0, dot);
    std::string_view ext = dot == std::string_view::npos ? std::string_view{} : n.substr(dot + 1);
    if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
    if (dot != std::string_view::npos && (ext.empty() || ext.find('.') != std::string_view::npos))
        return false;
    // A blank in the name could not be told from the padding.
    if (n.find(' ') != std::string_view::npos) return false;
    std::copy(base.begin(), base.end(), out.begin());
    std::copy(ext.begin(), ext.end(), out.begin() + 8);
    return true;
}

// Splits a DOS name into the 11 bytes of a directory entry as find-first's
// template: blank-padded name and extension, '*' as '?' to the end of its part.
std::array<char, 11> fcb_form(std::string_view s) {
    std::array<char, 11> r;
    r.fill(' ');
    size_t dot = s.find('.');
    std::string_view parts[2] = {s.substr(0, dot),
                                 dot == std::string_view::npos ? std::string_view{} : s.substr(dot + 1)};
    size_t widths[2] = {8, 3}, at[2] = {0, 8};
    for (int p = 0; p < 2; ++p) {
        for (size_t i = 0; i < parts[p].size() && i < widths[p]; ++i) {
            if (parts[p][i] == '*') {
                for (size_t j = i; j < widths[p]; ++j) r[at[p] + j] = '?';
                break;
            }
            r[at[p] + i] = upper(parts[p][i]);
        }
    }
    return r;
}

std::string_view trim_trailing_blanks(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

}  // namespace detail

std::string_view device_name(std::string_view component) {
    // The extension and blanks before it don't count, so "con .txt" is still CON.
    std::string_view base = trim_trailing_blanks(component.substr(0, component.find('.')));
    for (const DeviceName& d : kDevices)
        if (iequal(base, d.name)) return d.name;
    return {};
}

bool valid_name(std::string_view component) {
    constexpr std::string_view kRefused = "\"*+,/:;<=>?[\\]|";
    if (trim_trailing_blanks(component).empty()) return false;
    for (char ch : component) {
        // As a signed char, a byte from 0x80 up would be negative and be refused as a control
        // character.
        auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F || kRefused.find(ch) != std::string_view::npos) return false;
    }
    return true;
}

// Cuts overlong parts instead of refusing them, keeping the case: "longfilename.html" becomes
// "longfile.htm".
bool short_form(std::string_view part, std::string& out) {
    out.assign(part);
    if (part == "." || part == "..") return true;
    size_t dot = part.find('.');
    std::string_view base = trim_trailing_blanks(part.substr(0, dot));
    std::string_view ext = dot == std::string_view::npos ? std::string_view{} : part.substr(dot + 1);
    if (base.empty() || ext.find('.') != std::string_view::npos) return false;
    out.assign(base.substr(0, 8));
    // Trimmed after the cut, so that "T  X" leaves "T" without trailing blanks.
    ext = trim_trailing_blanks(ext.substr(0, 3));
    if (!ext.empty()) {
        out += '.';
        out += ext;
    }
    return true;
}

// '?' also matches padding: "A?.TXT" finds "A.TXT" and "*.*" finds "README", but "*" alone finds
// only names without an extension.
bool wildcard_match(std::string_view mask, std::string_view dos_name) {
    std::array<char, 11> m = fcb_form(mask), n = fcb_form(dos_name);
    for (size_t i = 0; i < 11; ++i)
        if (m[i] != '?' && m[i] != n[i]) return false;
    return true;
}

}  // namespace pc::dos
