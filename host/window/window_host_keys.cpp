#include "host/window/window_host_keys.h"

#include <array>

namespace pc::window_keys {
namespace {

// HID usages 04h-63h in order, the keyboard page's letters, digits, main
// block, function keys, grey block and keypad.
constexpr std::optional<PcKey> kNone;
// clang-format off
constexpr auto kFirstUsage = 0x04;
constexpr auto kUsageKeys = std::to_array<std::optional<PcKey>>({
    PcKey::A, PcKey::B, PcKey::C, PcKey::D, PcKey::E, PcKey::F, PcKey::G,   // 04h
    PcKey::H, PcKey::I, PcKey::J, PcKey::K, PcKey::L, PcKey::M, PcKey::N,   // 0Bh
    PcKey::O, PcKey::P, PcKey::Q, PcKey::R, PcKey::S, PcKey::T, PcKey::U,   // 12h
    PcKey::V, PcKey::W, PcKey::X, PcKey::Y, PcKey::Z,                       // 19h
    PcKey::D1, PcKey::D2, PcKey::D3, PcKey::D4, PcKey::D5,                  // 1Eh
    PcKey::D6, PcKey::D7, PcKey::D8, PcKey::D9, PcKey::D0,                  // 23h
    PcKey::Enter, PcKey::Esc, PcKey::Backspace, PcKey::Tab, PcKey::Space,   // 28h
    PcKey::Minus, PcKey::Equals, PcKey::LeftBracket, PcKey::RightBracket,   // 2Dh
    PcKey::Backslash, kNone /* non-US # */, PcKey::Semicolon,               // 31h
    PcKey::Apostrophe, PcKey::Grave, PcKey::Comma, PcKey::Period,           // 34h
    PcKey::Slash, kNone /* Caps Lock */,                                    // 38h
    PcKey::F1, PcKey::F2, PcKey::F3, PcKey::F4, PcKey::F5, PcKey::F6,       // 3Ah
    PcKey::F7, PcKey::F8, PcKey::F9, PcKey::F10, PcKey::F11, PcKey::F12,    // 40h
    kNone /* Print Screen */, kNone /* Scroll Lock */, kNone /* Pause */,   // 46h
    PcKey::Ins, PcKey::Home, PcKey::PgUp, PcKey::Del, PcKey::End,           // 49h
    PcKey::PgDn, PcKey::Right, PcKey::Left, PcKey::Down, PcKey::Up,         // 4Eh
    kNone /* Num Lock */, PcKey::KpSlash, PcKey::KpStar, PcKey::KpMinus,    // 53h
    PcKey::KpPlus, PcKey::KpEnter,                                          // 57h
    PcKey::Kp1, PcKey::Kp2, PcKey::Kp3, PcKey::Kp4, PcKey::Kp5,             // 59h
    PcKey::Kp6, PcKey::Kp7, PcKey::Kp8, PcKey::Kp9, PcKey::Kp0,             // 5Eh
    PcKey::KpPeriod,                                                        // 63h
});
// clang-format on
static_assert(kUsageKeys.size() == 0x63 - kFirstUsage + 1);

}  // namespace

std::optional<PcKey> key_of_usage(int usage) {
    if (usage < kFirstUsage || usage >= kFirstUsage + int(kUsageKeys.size())) return std::nullopt;
    return kUsageKeys[size_t(usage - kFirstUsage)];
}

int keypad_digit(int usage) {
    if (usage >= 0x59 && usage <= 0x61) return usage - 0x58;
    return usage == 0x62 ? 0 : -1;
}

}  // namespace pc::window_keys
