#include "pc/key_decoder.h"

#include <array>

#include "pc/cp437.h"

namespace pc {
namespace {

constexpr uint8_t kEsc = 0x1B;

// Scan code of the US-keyboard key that types each printable ASCII character.
// clang-format off
constexpr std::array<uint8_t, 95> kAsciiScan = {
//  sp    !     "     #     $     %     &     '     (     )     *     +     ,     -     .     /
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, 0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,
//  0     1     2     3     4     5     6     7     8     9     :     ;     <     =     >     ?
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,
//  @     A     B     C     D     E     F     G     H     I     J     K     L     M     N     O
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,
//  P     Q     R     S     T     U     V     W     X     Y     Z     [     \     ]     ^     _
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,
//  `     a     b     c     d     e     f     g     h     i     j     k     l     m     n     o
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,
//  p     q     r     s     t     u     v     w     x     y     z     {     |     }     ~
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,
};
static_assert(kAsciiScan.size() == 0x7F - 0x20);

// Key words of the control bytes 00h-1Fh (1Bh, Esc, is decided by the decoder).
constexpr std::array<uint16_t, 32> kControlKeys = {
//  ^@      ^A      ^B      ^C      ^D      ^E      ^F      ^G
    0x0300, 0x1E01, 0x3002, 0x2E03, 0x2004, 0x1205, 0x2106, 0x2207,
//  BS      Tab     ^J      ^K      ^L      CR      ^N      ^O
    0x0E08, 0x0F09, 0x240A, 0x250B, 0x260C, 0x1C0D, 0x310E, 0x180F,
//  ^P      ^Q      ^R      ^S      ^T      ^U      ^V      ^W
    0x1910, 0x1011, 0x1312, 0x1F13, 0x1414, 0x1615, 0x2F16, 0x1117,
//  ^X      ^Y      ^Z      Esc     ^\      ^]      ^^      ^_
    0x2D18, 0x1519, 0x2C1A, 0x011B, 0x2B1C, 0x1B1D, 0x071E, 0x0C1F,
};
static_assert(kControlKeys.size() == 32);

// Extended keys: the final byte of their CSI / SS3 form, their number in the
// "CSI n ~" form, and the scan codes the BIOS gives alone and with modifiers.
struct ExtKey {
    char final;     // 0: only a "~" form
    uint8_t tilde;  // 0: no "~" form
    uint8_t plain, shift, ctrl, alt;
};
constexpr std::array<ExtKey, 24> kExtKeys = {{
//   final tilde plain shift ctrl  alt
    {'A',  0,    0x48, 0x48, 0x8D, 0x98},  // Up
    {'B',  0,    0x50, 0x50, 0x91, 0xA0},  // Down
    {'C',  0,    0x4D, 0x4D, 0x74, 0x9D},  // Right
    {'D',  0,    0x4B, 0x4B, 0x73, 0x9B},  // Left
    {'H',  1,    0x47, 0x47, 0x77, 0x97},  // Home
    {'F',  4,    0x4F, 0x4F, 0x75, 0x9F},  // End
    {0,    7,    0x47, 0x47, 0x77, 0x97},  // Home (rxvt)
    {0,    8,    0x4F, 0x4F, 0x75, 0x9F},  // End (rxvt)
    {0,    2,    0x52, 0x52, 0x92, 0xA2},  // Ins
    {0,    3,    0x53, 0x53, 0x93, 0xA3},  // Del
    {0,    5,    0x49, 0x49, 0x84, 0x99},  // PgUp
    {0,    6,    0x51, 0x51, 0x76, 0xA1},  // PgDn
    {'P',  11,   0x3B, 0x54, 0x5E, 0x68},  // F1
    {'Q',  12,   0x3C, 0x55, 0x5F, 0x69},  // F2
    {'R',  13,   0x3D, 0x56, 0x60, 0x6A},  // F3
    {'S',  14,   0x3E, 0x57, 0x61, 0x6B},  // F4
    {0,    15,   0x3F, 0x58, 0x62, 0x6C},  // F5
    {0,    17,   0x40, 0x59, 0x63, 0x6D},  // F6
    {0,    18,   0x41, 0x5A, 0x64, 0x6E},  // F7
    {0,    19,   0x42, 0x5B, 0x65, 0x6F},  // F8
    {0,    20,   0x43, 0x5C, 0x66, 0x70},  // F9
    {0,    21,   0x44, 0x5D, 0x67, 0x71},  // F10
    {0,    23,   0x85, 0x87, 0x89, 0x8B},  // F11
    {0,    24,   0x86, 0x88, 0x8A, 0x8C},  // F12
}};
static_assert(kExtKeys.size() == 24);

// The Linux console's "ESC [ [ A" .. "ESC [ [ E" are F1-F5.
constexpr std::array<uint8_t, 5> kLinuxFKeys = {0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
// clang-format on

constexpr uint8_t kModShift = 1, kModAlt = 2, kModCtrl = 4;

uint16_t ext_word(const ExtKey& k, unsigned mods) {
    uint8_t scan = (mods & kModCtrl) ? k.ctrl : (mods & kModAlt) ? k.alt
                 : (mods & kModShift) ? k.shift : k.plain;
    return static_cast<uint16_t>(scan << 8);
}

uint16_t plain_word(uint8_t b) {
    if (b < 0x20) return kControlKeys[b];
    if (b == 0x7F) return 0x0E08;  // most terminals send DEL for Backspace
    return static_cast<uint16_t>(kAsciiScan[b - 0x20] << 8 | b);
}

// Alt held with the key that sends b (the terminal prefixed it with Esc).
// 0 when the BIOS has no Alt code for it.
uint16_t alt_word(uint8_t b) {
    if (b == '\r') return 0x1C00;
    if (b == 0x08 || b == 0x7F) return 0x0E00;
    if (b == '\t') return 0xA500;
    if (b < 0x20 || b > 0x7E) return 0;
    if (b == ' ') return 0x3920;
    uint8_t scan = kAsciiScan[b - 0x20];
    if (scan >= 0x02 && scan <= 0x0D) scan = static_cast<uint8_t>(scan + 0x76);  // top row: 78h..83h
    return static_cast<uint16_t>(scan << 8);
}

// Parameters of a CSI/SS3 body: "n;m" -> number n (default 1), modifier bits.
void parse_params(std::string_view p, unsigned& number, unsigned& mods) {
    unsigned vals[2] = {0, 0};
    bool seen[2] = {false, false};
    size_t idx = 0;
    for (char c : p) {
        if (c == ';') {
            if (++idx >= 2) break;
        } else if (c >= '0' && c <= '9') {
            if (vals[idx] < 1000) vals[idx] = vals[idx] * 10 + unsigned(c - '0');
            seen[idx] = true;
        }
    }
    number = seen[0] ? vals[0] : 1;
    unsigned m = seen[1] ? vals[1] : 1;
    mods = m >= 2 && m <= 16 ? (m - 1) & 7u : 0;
}

// Key word of a complete sequence, 0 for one we do not know (then dropped).
uint16_t sequence_word(std::string_view params, char final) {
    if (!params.empty() && (params[0] < '0' || params[0] > ';')) return 0;  // private forms
    unsigned number = 1, mods = 0;
    parse_params(params, number, mods);
    if (final == 'Z') return 0x0F00;  // Shift-Tab
    if (final == 'M' && params.empty()) return 0x1C0D;  // keypad Enter
    for (const ExtKey& k : kExtKeys) {
        if (final == '~' ? k.tilde == number : (k.final != 0 && k.final == final))
            return ext_word(k, mods);
    }
    return 0;
}

size_t utf8_length(uint8_t lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// Decodes the keys at the front of b. Returns the bytes used, 0 when b is the
// start of a sequence that needs more bytes. When quiet, nothing more is
// coming, so something is always used.
size_t step(std::string_view b, bool quiet, std::vector<uint16_t>& out) {
    const auto at = [&](size_t i) { return static_cast<uint8_t>(b[i]); };
    const uint8_t first = at(0);

    if (first >= 0x80) {
        size_t len = utf8_length(first);
        if (len == 0) return 1;  // stray byte
        for (size_t i = 1; i < len; ++i) {
            if (i >= b.size()) return quiet ? 1 : 0;
            if ((at(i) & 0xC0) != 0x80) return 1;
        }
        char32_t u = first & (0x7F >> len);
        for (size_t i = 1; i < len; ++i) u = u << 6 | (at(i) & 0x3F);
        int cp = unicode_to_cp437(u);
        if (cp >= 0x20) out.push_back(static_cast<uint16_t>(cp));  // no key of a control glyph
        return len;
    }
    if (first != kEsc) {
        out.push_back(plain_word(first));
        return 1;
    }

    if (b.size() < 2) {
        if (!quiet) return 0;
        out.push_back(0x011B);
        return 1;
    }
    const uint8_t second = at(1);
    if (second == '[' || second == 'O') {
        size_t j = 2;
        if (second == '[' && b.size() > 2 && at(2) == '[') {  // Linux console F1-F5
            if (b.size() < 4) {
                if (!quiet) return 0;
                out.push_back(0x011B);
                return 1;
            }
            uint8_t f = at(3);
            if (f >= 'A' && f <= 'E') out.push_back(static_cast<uint16_t>(kLinuxFKeys[f - 'A'] << 8));
            return 4;
        }
        while (j < b.size() && j < 40 && at(j) >= 0x20 && at(j) <= 0x3F) ++j;
        if (j >= 40) return j;  // absurdly long: drop it
        if (j == b.size()) {
            if (!quiet) return 0;
            if (b.size() == 2) {  // Alt-[ or Alt-O typed alone
                out.push_back(alt_word(second));
                return 2;
            }
            out.push_back(0x011B);
            return 1;
        }
        uint8_t final = at(j);
        if (final < 0x40 || final > 0x7E) return j;  // broken off: drop what came, keep the byte
        uint16_t w = sequence_word(b.substr(2, j - 2), static_cast<char>(final));
        if (w != 0) out.push_back(w);
        return j + 1;
    }
    if (uint16_t w = alt_word(second); w != 0) {
        out.push_back(w);
        return 2;
    }
    out.push_back(0x011B);  // Esc, then the next byte on its own
    return 1;
}

void drain(KeyDecoder& d, bool quiet, std::vector<uint16_t>& out) {
    size_t used = 0;
    while (used < d.pending.size()) {
        size_t n = step(std::string_view(d.pending).substr(used), quiet, out);
        if (n == 0) break;
        used += n;
    }
    d.pending.erase(0, used);
}

}  // namespace

void decode_keys(KeyDecoder& d, std::string_view bytes, uint64_t now_us,
                 std::vector<uint16_t>& out) {
    if (bytes.empty()) return;
    d.pending.append(bytes);
    d.last_byte_us = now_us;
    drain(d, false, out);
}

void decode_idle(KeyDecoder& d, uint64_t now_us, std::vector<uint16_t>& out) {
    if (d.pending.empty() || now_us - d.last_byte_us < kEscQuietUs) return;
    drain(d, true, out);
}

}  // namespace pc
