// The PC's sixteen text colours: what the VGA shows for each, and how they
// map onto the ANSI/SGR colours, which count red and blue the other way round.
#pragma once

#include <array>
#include <cstdint>

namespace pc {

// clang-format off
// PC colour number -> 0xRRGGBB, as the VGA's default text palette shows it.
inline constexpr auto kVgaPalette = std::to_array<uint32_t>({
//  black     blue      green     cyan      red       magenta   brown     light grey
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
//  dark grey light blue l.green  l.cyan    l.red     l.magenta yellow    white
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
});
static_assert(kVgaPalette.size() == 16);

// PC colour (low three bits) -> SGR colour index. The map is its own inverse,
// so it also takes an SGR index (30-37 less 30) to the PC colour.
inline constexpr auto kPcToSgr = std::to_array<uint8_t>({
//  black blue green cyan red magenta brown grey
    0,    4,   2,    6,   1,  5,      3,    7,
});
static_assert(kPcToSgr.size() == 8);
// clang-format on

inline constexpr uint8_t pc_to_sgr(unsigned pc_colour) { return kPcToSgr[pc_colour & 7]; }
inline constexpr uint8_t sgr_to_pc(unsigned sgr_colour) { return kPcToSgr[sgr_colour & 7]; }

// Attribute byte: bits 0-3 foreground, 4-6 background, 7 blink (the adapter
// in its power-on state blinks rather than showing bright backgrounds).
inline constexpr uint8_t kBlinkBit = 0x80;
inline constexpr uint8_t kBrightBit = 0x08;         // of the foreground
inline constexpr uint8_t kForegroundColour = 0x07;  // bits 0-2, without the bright bit
inline constexpr int kBackgroundShift = 4;
inline constexpr uint8_t kBackgroundBits = 0x70;  // bits 4-6
inline constexpr uint8_t kBackgroundBlueBit = 0x10;
inline constexpr uint8_t attr_fg(uint8_t attr) { return attr & (kBrightBit | kForegroundColour); }
inline constexpr uint8_t attr_bg(uint8_t attr) { return (attr & kBackgroundBits) >> kBackgroundShift; }
inline constexpr bool attr_blinks(uint8_t attr) { return (attr & kBlinkBit) != 0; }
// With iCE colours (INT 10h AX=1003h BL=0, Machine::ice) bit 7 is the
// background's bright bit instead, and nothing blinks.
inline constexpr uint8_t kIceBackgroundBits = 0xF0;
inline constexpr uint8_t attr_bg(uint8_t attr, bool ice) {
    return ice ? attr >> kBackgroundShift : attr_bg(attr);
}
inline constexpr bool attr_blinks(uint8_t attr, bool ice) { return !ice && attr_blinks(attr); }
inline constexpr uint8_t background_bits(bool ice) { return ice ? kIceBackgroundBits : kBackgroundBits; }

// The attribute bits of a foreground colour number: 16 and up are the low
// four bits, blinking.
inline constexpr uint8_t foreground_bits(unsigned fg) {
    return static_cast<uint8_t>(fg < 16 ? fg : (fg & (kBrightBit | kForegroundColour)) | kBlinkBit);
}
inline constexpr uint8_t text_attr(unsigned fg, unsigned bg) {
    return static_cast<uint8_t>(foreground_bits(fg) | (bg & 7) << 4);
}

// The colour number whose VGA colour is nearest to 0xRRGGBB (by the sum of
// the squared differences; the lower number of two as near).
inline constexpr uint8_t nearest_colour(uint32_t rgb) {
    uint8_t best = 0;
    uint32_t best_distance = UINT32_MAX;
    for (uint8_t i = 0; i < kVgaPalette.size(); ++i) {
        uint32_t d = 0;
        for (int shift = 0; shift <= 16; shift += 8) {
            const int diff = int(rgb >> shift & 0xFF) - int(kVgaPalette[i] >> shift & 0xFF);
            d += uint32_t(diff * diff);
        }
        if (d < best_distance) {
            best = i;
            best_distance = d;
        }
    }
    return best;
}

}  // namespace pc
