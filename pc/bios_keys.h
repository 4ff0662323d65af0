// The BIOS keyboard's key words (scan << 8 | character) for the keys of a US
// enhanced keyboard, alone and with Shift, Ctrl or Alt. Shared by every host:
// the terminal's key decoder turns bytes into keys, a window host gets keys
// from its toolkit; both ask here what the BIOS would have queued.
//
// Words are as INT 16h function 00h gives them: the grey cursor block and the
// keypad's Enter and "/" carry the character of their plain counterparts, not
// the enhanced keyboard's E0h marker.
#pragma once

#include <cstdint>
#include <optional>

namespace pc {

// One value per key, in the order of their scan codes.
enum class PcKey : uint8_t {
    Esc,
    D1,
    D2,
    D3,
    D4,
    D5,
    D6,
    D7,
    D8,
    D9,
    D0,
    Minus,
    Equals,
    Backspace,
    Tab,
    Q,
    W,
    E,
    R,
    T,
    Y,
    U,
    I,
    O,
    P,
    LeftBracket,
    RightBracket,
    Enter,
    A,
    S,
    D,
    F,
    G,
    H,
    J,
    K,
    L,
    Semicolon,
    Apostrophe,
    Grave,
    Backslash,
    Z,
    X,
    C,
    V,
    B,
    N,
    M,
    Comma,
    Period,
    Slash,
    KpStar,
    Space,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    Kp7,
    Kp8,
    Kp9,
    KpMinus,
    Kp4,
    Kp5,
    Kp6,
    KpPlus,
    Kp1,
    Kp2,
    Kp3,
    Kp0,
    KpPeriod,
    F11,
    F12,
    Home,
    Up,
    PgUp,
    Left,
    Right,
    End,
    Down,
    PgDn,
    Ins,
    Del,  // the grey block
    KpSlash,
    KpEnter,
};
inline constexpr int kPcKeyCount = static_cast<int>(PcKey::KpEnter) + 1;

// Modifier bits (the first three as in the terminals' "CSI 1;m" forms, m - 1).
// With more than one of Shift, Ctrl and Alt, Alt wins, then Ctrl, as in the
// BIOS. Num Lock swaps Shift for the keypad's digits. Caps Lock is no
// modifier here: push_key applies it to letters as keys arrive, from the
// keyboard flags, as the BIOS's keyboard interrupt did.
inline constexpr uint8_t kModShift = 1, kModAlt = 2, kModCtrl = 4, kModNumLock = 16;

// The key word the BIOS queues for `key` under `mods`; 0 when it queues
// nothing (Ctrl-1, Alt with a keypad digit, which enters a code instead).
uint16_t key_word(PcKey key, uint8_t mods = 0);

// The BIOS scan code of `key`.
uint8_t scan_code(PcKey key);

// The key, and Shift or Ctrl (never Alt), that types the ASCII byte `ch`
// (00h-7Eh) on the main block of a US keyboard; nothing for 7Fh and above. A
// control byte comes from Ctrl with its letter (0Ah is Ctrl-J, not Ctrl-Enter)
// unless a key of its own sends it (08h Backspace, 09h Tab, 0Dh Enter, 1Bh Esc).
struct KeyPress {
    PcKey key;
    uint8_t mods;
};
std::optional<KeyPress> key_of_char(uint8_t ch);

}  // namespace pc
