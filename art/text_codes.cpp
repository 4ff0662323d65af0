// PCBoard's @-codes and Avatar's control codes, turned into the ANSI text
// they stand for, so that the renderer draws them as it draws any art.
#include <array>
#include <string>

#include "art/formats.h"

namespace art {
namespace {

// The SGR sequence that gives attribute `attr` whatever came before.
std::string sgr_of(uint8_t attr) {
    std::string s = "\x1b[0";
    if (attr & pc::kBrightBit) s += ";1";
    if (pc::attr_blinks(attr)) s += ";5";
    s += ";3" + std::to_string(pc::pc_to_sgr(attr & pc::kForegroundColour));
    s += ";4" + std::to_string(pc::pc_to_sgr(pc::attr_bg(attr))) + "m";
    return s;
}

int hex_digit(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool macro_char(uint8_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ':' || c == '_';
}

// The longest @MACRO@ name taken as one: a longer run between two @ is text.
constexpr size_t kMaxMacro = 20;

}  // namespace

std::string pcboard_to_ansi(std::span<const uint8_t> b) {
    std::string out;
    out.reserve(b.size());
    for (size_t i = 0; i < b.size(); ++i) {
        const uint8_t c = b[i];
        if (c != '@') {
            out += char(c);
            continue;
        }
        if (i + 3 < b.size() && (b[i + 1] == 'X' || b[i + 1] == 'x') && hex_digit(b[i + 2]) >= 0 &&
            hex_digit(b[i + 3]) >= 0) {
            out += sgr_of(uint8_t(hex_digit(b[i + 2]) << 4 | hex_digit(b[i + 3])));
            i += 3;
            continue;
        }
        if (i + 1 < b.size() && b[i + 1] == '@') {
            out += '@';
            ++i;
            continue;
        }
        size_t end = i + 1;
        while (end < b.size() && end - i <= kMaxMacro && macro_char(b[end])) ++end;
        if (end < b.size() && b[end] == '@' && end > i + 1) {
            const std::string_view name(reinterpret_cast<const char*>(&b[i + 1]), end - i - 1);
            if (name == "CLS" || name == "cls") out += "\x1b[2J\x1b[H";
            i = end;  // other macros (the caller's name, the time) draw nothing
            continue;
        }
        out += '@';
    }
    return out;
}

std::string avatar_to_ansi(std::span<const uint8_t> b) {
    std::string out;
    out.reserve(b.size());
    uint8_t attr = 0x03;
    for (size_t i = 0; i < b.size(); ++i) {
        const uint8_t c = b[i];
        const size_t left = b.size() - i - 1;  // bytes after this one
        if (c == 0x0C) {                       // ^L: clear the screen in cyan, cursor home
            attr = 0x03;
            out += sgr_of(attr) + "\x1b[2J\x1b[H";
        } else if (c == 0x19) {  // ^Y c n: c, n times
            if (left < 2) break;
            out.append(b[i + 2], char(b[i + 1]));
            i += 2;
        } else if (c == 0x16) {  // ^V and a command
            if (left < 1) break;
            const uint8_t cmd = b[i + 1];
            ++i;
            switch (cmd) {
            case 0x01:  // ^V^A a: the attribute, without blinking
                if (left < 2) return out;
                attr = b[++i] & 0x7F;
                out += sgr_of(attr);
                break;
            case 0x02:  // ^V^B: blinking on
                attr |= pc::kBlinkBit;
                out += sgr_of(attr);
                break;
            case 0x03: out += "\x1b[A"; break;
            case 0x04: out += "\x1b[B"; break;
            case 0x05: out += "\x1b[D"; break;
            case 0x06: out += "\x1b[C"; break;
            case 0x07: out += "\x1b[K"; break;  // ^V^G: clear to the end of the line
            case 0x08:                          // ^V^H row col: the cursor there, from 1
                if (left < 3) return out;
                out += "\x1b[" + std::to_string(b[i + 1]) + ";" + std::to_string(b[i + 2]) + "H";
                i += 2;
                break;
            default: break;  // the AVT/0+ editing codes draw nothing here
            }
        } else {
            out += char(c);
        }
    }
    return out;
}

}  // namespace art
