#include "host/terminal/key_decoder.h"

#include <array>

#include "pc/bios_keys.h"
#include "pc/cp437.h"
#include "pc/utf8.h"

namespace host {
namespace {

constexpr uint8_t kEsc = 0x1B;

// Extended keys: the final byte of their CSI / SS3 form, their number in the
// "CSI n ~" form, and a modifier the form itself implies.
struct ExtKey {
    char final;     // 0: only a "~" form
    uint8_t tilde;  // 0: no "~" form
    pc::PcKey key;
    uint8_t mods = 0;
};
// clang-format off
constexpr auto kExtKeys = std::to_array<ExtKey>({
//   final tilde key
    {'A',  0,    pc::PcKey::Up},
    {'B',  0,    pc::PcKey::Down},
    {'C',  0,    pc::PcKey::Right},
    {'D',  0,    pc::PcKey::Left},
    {'E',  0,    pc::PcKey::Kp5},   // xterm: keypad 5 without Num Lock
    {'G',  0,    pc::PcKey::Kp5},   // Linux console
    {'H',  1,    pc::PcKey::Home},
    {'F',  4,    pc::PcKey::End},
    {0,    7,    pc::PcKey::Home},  // rxvt
    {0,    8,    pc::PcKey::End},   // rxvt
    {0,    2,    pc::PcKey::Ins},
    {0,    3,    pc::PcKey::Del},
    {0,    5,    pc::PcKey::PgUp},
    {0,    6,    pc::PcKey::PgDn},
    {'P',  11,   pc::PcKey::F1},
    {'Q',  12,   pc::PcKey::F2},
    {'R',  13,   pc::PcKey::F3},
    {'S',  14,   pc::PcKey::F4},
    {0,    15,   pc::PcKey::F5},
    {0,    17,   pc::PcKey::F6},
    {0,    18,   pc::PcKey::F7},
    {0,    19,   pc::PcKey::F8},
    {0,    20,   pc::PcKey::F9},
    {0,    21,   pc::PcKey::F10},
    {0,    23,   pc::PcKey::F11},
    {0,    24,   pc::PcKey::F12},
    // the Linux console's F13-F20, which its keymaps put on Shift-F1 .. Shift-F8
    {0,    25,   pc::PcKey::F1,     pc::kModShift},
    {0,    26,   pc::PcKey::F2,     pc::kModShift},
    {0,    28,   pc::PcKey::F3,     pc::kModShift},
    {0,    29,   pc::PcKey::F4,     pc::kModShift},
    {0,    31,   pc::PcKey::F5,     pc::kModShift},
    {0,    32,   pc::PcKey::F6,     pc::kModShift},
    {0,    33,   pc::PcKey::F7,     pc::kModShift},
    {0,    34,   pc::PcKey::F8,     pc::kModShift},
});
static_assert(kExtKeys.size() == 34);

// The Linux console's "ESC [ [ A" .. "ESC [ [ E" are F1-F5.
constexpr auto kLinuxFKeys = std::to_array<pc::PcKey>({pc::PcKey::F1, pc::PcKey::F2, pc::PcKey::F3, pc::PcKey::F4, pc::PcKey::F5});
static_assert(kLinuxFKeys.size() == 'E' - 'A' + 1);
// clang-format on

uint16_t plain_word(uint8_t b) {
    if (b == 0x7F) return pc::key_word(pc::PcKey::Backspace);  // most terminals send DEL for it
    std::optional<pc::KeyPress> k = pc::key_of_char(b);
    return k ? pc::key_word(k->key, k->mods) : 0;
}

// Alt held with the key that sends b (the terminal prefixed it with Esc).
// 0 when the BIOS has no Alt code for it.
uint16_t alt_word(uint8_t b) {
    if (b == 0x7F) return pc::key_word(pc::PcKey::Backspace, pc::kModAlt);
    if (b == '\t')
        return pc::key_word(pc::PcKey::Tab, pc::kModShift);  // how the Linux console sends Shift-Tab
    std::optional<pc::KeyPress> k = pc::key_of_char(b);
    // No Alt with a Ctrl key; a doubled Esc is Esc pressed twice.
    if (!k || (k->mods & pc::kModCtrl) || k->key == pc::PcKey::Esc) return 0;
    return pc::key_word(k->key, pc::kModAlt);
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
    if (final == 'Z') return pc::key_word(pc::PcKey::Tab, pc::kModShift);
    if (final == 'M' && params.empty()) return pc::key_word(pc::PcKey::KpEnter);
    for (const ExtKey& k : kExtKeys) {
        if (final == '~' ? k.tilde == number : (k.final != 0 && k.final == final))
            return pc::key_word(k.key, static_cast<uint8_t>(mods | k.mods));
    }
    return 0;
}

// Decodes the keys at the front of b. Returns the bytes used, 0 when b is the
// start of a sequence that needs more bytes. When quiet, nothing more is
// coming, so something is always used.
size_t step(std::string_view b, bool quiet, std::vector<uint16_t>& out) {
    const auto at = [&](size_t i) { return static_cast<uint8_t>(b[i]); };
    const uint8_t first = at(0);

    if (first >= 0x80) {
        const pc::Utf8Char c = pc::decode_utf8(b);
        if (c.status == pc::Utf8Status::Incomplete && !quiet) return 0;
        if (c.status == pc::Utf8Status::Ok) {
            int cp = pc::unicode_to_cp437(c.code);
            if (cp >= 0x20) out.push_back(static_cast<uint16_t>(cp));  // no key of a control glyph
        }
        return c.length;  // a bad byte is dropped alone
    }
    if (first != kEsc) {
        if (uint16_t w = plain_word(first); w != 0) out.push_back(w);
        return 1;
    }

    if (b.size() < 2) {
        if (!quiet) return 0;
        out.push_back(pc::key_word(pc::PcKey::Esc));
        return 1;
    }
    const uint8_t second = at(1);
    if (second == '[' || second == 'O') {
        size_t j = 2;
        if (second == '[' && b.size() > 2 && at(2) == '[') {  // Linux console F1-F5
            if (b.size() < 4) {
                if (!quiet) return 0;
                out.push_back(pc::key_word(pc::PcKey::Esc));
                return 1;
            }
            uint8_t f = at(3);
            if (f >= 'A' && f <= 'E') out.push_back(pc::key_word(kLinuxFKeys[f - 'A']));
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
            out.push_back(pc::key_word(pc::PcKey::Esc));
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
    out.push_back(pc::key_word(pc::PcKey::Esc));  // Esc, then the next byte on its own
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

void decode_keys(KeyDecoder& d, std::string_view bytes, uint64_t now_us, std::vector<uint16_t>& out) {
    if (bytes.empty()) return;
    d.pending.append(bytes);
    d.last_byte_us = now_us;
    drain(d, false, out);
}

void decode_idle(KeyDecoder& d, uint64_t now_us, std::vector<uint16_t>& out) {
    if (d.pending.empty() || now_us - d.last_byte_us < kEscQuietUs) return;
    drain(d, true, out);
}

}  // namespace host
