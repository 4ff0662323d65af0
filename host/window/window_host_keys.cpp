#include "host/window/window_host_keys.h"

#include <array>

namespace host::window_keys {
namespace {

// HID usages 04h-63h in order, the keyboard page's letters, digits, main
// block, function keys, grey block and keypad.
constexpr std::optional<pc::PcKey> kNone;
// clang-format off
constexpr auto kFirstUsage = 0x04;
constexpr auto kUsageKeys = std::to_array<std::optional<pc::PcKey>>({
    pc::PcKey::A, pc::PcKey::B, pc::PcKey::C, pc::PcKey::D, pc::PcKey::E, pc::PcKey::F, pc::PcKey::G,   // 04h
    pc::PcKey::H, pc::PcKey::I, pc::PcKey::J, pc::PcKey::K, pc::PcKey::L, pc::PcKey::M, pc::PcKey::N,   // 0Bh
    pc::PcKey::O, pc::PcKey::P, pc::PcKey::Q, pc::PcKey::R, pc::PcKey::S, pc::PcKey::T, pc::PcKey::U,   // 12h
    pc::PcKey::V, pc::PcKey::W, pc::PcKey::X, pc::PcKey::Y, pc::PcKey::Z,                       // 19h
    pc::PcKey::D1, pc::PcKey::D2, pc::PcKey::D3, pc::PcKey::D4, pc::PcKey::D5,                  // 1Eh
    pc::PcKey::D6, pc::PcKey::D7, pc::PcKey::D8, pc::PcKey::D9, pc::PcKey::D0,                  // 23h
    pc::PcKey::Enter, pc::PcKey::Esc, pc::PcKey::Backspace, pc::PcKey::Tab, pc::PcKey::Space,   // 28h
    pc::PcKey::Minus, pc::PcKey::Equals, pc::PcKey::LeftBracket, pc::PcKey::RightBracket,   // 2Dh
    pc::PcKey::Backslash, kNone /* non-US # */, pc::PcKey::Semicolon,               // 31h
    pc::PcKey::Apostrophe, pc::PcKey::Grave, pc::PcKey::Comma, pc::PcKey::Period,           // 34h
    pc::PcKey::Slash, kNone /* Caps Lock */,                                    // 38h
    pc::PcKey::F1, pc::PcKey::F2, pc::PcKey::F3, pc::PcKey::F4, pc::PcKey::F5, pc::PcKey::F6,       // 3Ah
    pc::PcKey::F7, pc::PcKey::F8, pc::PcKey::F9, pc::PcKey::F10, pc::PcKey::F11, pc::PcKey::F12,    // 40h
    kNone /* Print Screen */, kNone /* Scroll Lock */, kNone /* Pause */,   // 46h
    pc::PcKey::Ins, pc::PcKey::Home, pc::PcKey::PgUp, pc::PcKey::Del, pc::PcKey::End,           // 49h
    pc::PcKey::PgDn, pc::PcKey::Right, pc::PcKey::Left, pc::PcKey::Down, pc::PcKey::Up,         // 4Eh
    kNone /* Num Lock */, pc::PcKey::KpSlash, pc::PcKey::KpStar, pc::PcKey::KpMinus,    // 53h
    pc::PcKey::KpPlus, pc::PcKey::KpEnter,                                          // 57h
    pc::PcKey::Kp1, pc::PcKey::Kp2, pc::PcKey::Kp3, pc::PcKey::Kp4, pc::PcKey::Kp5,             // 59h
    pc::PcKey::Kp6, pc::PcKey::Kp7, pc::PcKey::Kp8, pc::PcKey::Kp9, pc::PcKey::Kp0,             // 5Eh
    pc::PcKey::KpPeriod,                                                        // 63h
});
// clang-format on
static_assert(kUsageKeys.size() == 0x63 - kFirstUsage + 1);

}  // namespace

std::optional<pc::PcKey> key_of_usage(int usage) {
    if (usage < kFirstUsage || usage >= kFirstUsage + int(kUsageKeys.size())) return std::nullopt;
    return kUsageKeys[size_t(usage - kFirstUsage)];
}

int keypad_digit(int usage) {
    if (usage >= 0x59 && usage <= 0x61) return usage - 0x58;
    return usage == 0x62 ? 0 : -1;
}

}  // namespace host::window_keys
